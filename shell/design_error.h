#pragma once
// DesignError: a design that does not match its window class or names a
// value the toolkit does not know. The message names the design, the field
// and the name that is missing, e.g.
//   design Form1: OnMouseDown names handler "FormMouseDwn", which TForm1 does not list

#include <stdexcept>

namespace shell {

class DesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace shell
