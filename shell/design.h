#pragma once
// The design record: what a window looks like, which children it has and
// which of its events run which handler. The fields stand in the order in
// which building a window applies them; a field left empty keeps the
// platform's default. Colours and character sets are held by name
// ("clBtnFace", "DEFAULT_CHARSET") and mapped when the window is built.
// Every field has an initializer, so a design names only what it sets.

#include "forms/font.h"
#include "runtime/text.h"

#include <optional>
#include <string>
#include <vector>

namespace shell {

// The window font, as Font.Charset, Font.Color, Font.Height, Font.Name and
// Font.Style of a window design.
struct FontDesign {
    std::optional<std::string> Charset{}; // a character set name
    std::optional<std::string> Color{};   // a colour name
    // < 0: character height in pixels without internal leading; > 0: cell height.
    std::optional<int> Height{};
    std::optional<AnsiString> Name{};
    std::optional<TFontStyles> Style{};
};

// One child control, a direct child of the window.
struct ControlDesign {
    std::string Name{};        // also the window class's reference that receives it
    std::string ClassName{};   // a control class the shell knows ("TButton")
    std::optional<int> Left{}; // in the window's client area
    std::optional<int> Top{};
    std::optional<int> Width{};
    std::optional<int> Height{};
    std::optional<AnsiString> Hint{};
    std::optional<AnsiString> Caption{};
    std::optional<int> TabOrder{};
};

// One window.
struct FormDesign {
    std::string Name{};        // object name of the window
    std::string ClassName{};   // the window class to build
    std::optional<int> Left{}; // outer frame on the screen
    std::optional<int> Top{};
    std::optional<int> Width{};
    std::optional<int> Height{};
    std::optional<AnsiString> Caption{};
    std::optional<std::string> Color{}; // a colour name
    FontDesign Font{};
    std::optional<bool> OldCreateOrder{};
    std::optional<bool> ShowHint{};
    std::optional<std::string> OnMouseDown{}; // a mouse handler's name
    std::optional<std::string> OnCreate{};    // a notify handler's name
    std::optional<int> PixelsPerInch{};       // the screen the design was made on
    std::optional<int> TextHeight{};
    std::vector<ControlDesign> Children{}; // in creation order
};

} // namespace shell
