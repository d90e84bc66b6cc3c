#pragma once
// The class library in one include, for window modules and programs.

#include "forms/application.h"
#include "forms/brush.h"
#include "forms/button.h"
#include "forms/canvas.h"
#include "forms/charsets.h"
#include "forms/colors.h"
#include "forms/component.h"
#include "forms/control.h"
#include "forms/custom_form.h"
#include "forms/events.h"
#include "forms/flags.h"
#include "forms/font.h"
#include "forms/form.h"
#include "forms/form_class.h"
#include "forms/pen.h"
#include "forms/win_control.h"
