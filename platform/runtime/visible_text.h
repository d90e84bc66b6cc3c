#pragma once
// Text from outside the program (environment variables, what a
// server or a library says) on its way into a message for the terminal: a
// control character in it would act on the terminal instead of being read.

#include <string>
#include <string_view>

namespace runtime {

// text with every control character written out: C0 controls (line breaks
// and tabs included) and DEL as "\x1b", C1 controls as "\u009b", each byte
// that is not part of well-formed UTF-8 as "\xff", and the backslash itself
// as "\\", so that what is shown reads back unambiguously. The rest of the
// UTF-8 text is kept as it is.
std::string VisibleText(std::string_view text);

} // namespace runtime
