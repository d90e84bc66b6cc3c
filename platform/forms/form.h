#pragma once
// TForm: the form class that window classes derive from.

#include "forms/custom_form.h"

class TForm : public TCustomForm {
public:
    static constexpr const char* kClassName = "TForm";

    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};
