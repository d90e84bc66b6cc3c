#pragma once
// A shipped window design checked value by value: one row per stored value,
// read back from the window that the program builds from it.

#include "forms/canvas.h"
#include "gdi/gdi.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace design_rows {

template <class Form> struct Row {
    std::string field; // as the design names it: "Font.Height", "Button1.Left"
    std::string expected;
    std::function<std::string(Form&)> read;
};

template <class Form> void PrintTo(const Row<Form>& row, std::ostream* out) {
    *out << row.field;
}

// A test name from the field: "Button1.Left" becomes "Button1_Left".
template <class Form> std::string RowName(const testing::TestParamInfo<Row<Form>>& info) {
    std::string name = info.param.field;
    for (char& c : name) {
        if (c == '.') {
            c = '_';
        }
    }
    return name;
}

// The font the canvas draws with, as the graphics interface describes it.
inline LOGFONTA FontOnCanvas(TCanvas& canvas) {
    LOGFONTA lf{};
    if (GetObjectA(canvas.GetFont()->GetHandle(), sizeof lf, &lf) != sizeof lf) {
        ADD_FAILURE() << "the canvas font cannot be read";
    }
    return lf;
}

inline std::string StyleOf(const LOGFONTA& lf) {
    return "weight " + std::to_string(lf.lfWeight) + ", italic " + std::to_string(lf.lfItalic) +
           ", underline " + std::to_string(lf.lfUnderline) + ", strike-out " +
           std::to_string(lf.lfStrikeOut);
}

inline std::string Text(bool value) {
    return value ? "true" : "false";
}

} // namespace design_rows
