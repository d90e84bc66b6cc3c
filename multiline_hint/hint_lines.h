#pragma once
// The rule that turns the "@" line-end markers of a design's hint text into
// the carriage returns at which a tooltip starts a new line.

#include "runtime/text.h"

#include <string_view>

// A copy of text with every byte 0x40 ('@') replaced by 0x0D; all other bytes,
// and the length, stay as they were. There is no escape for a visible '@'.
AnsiString BreakHintLines(std::string_view text);
