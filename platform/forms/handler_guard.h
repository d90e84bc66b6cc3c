#pragma once
// What the platform does with failures it cannot hand back to anyone: an
// exception that escapes an event handler, and an error that stops start-up.

#include <functional>
#include <string_view>

namespace forms {

// Writes "<program>: <message>" to stderr as one line.
void ReportError(std::string_view message);

// Runs an event handler. An exception that escapes it is reported with
// ReportError and swallowed, so the event loop goes on; a BackendError passes
// on, since the loop cannot go on without its window system.
void RunGuarded(const std::function<void()>& handler);

// Reports message and ends the process with status 1.
[[noreturn]] void FailStartup(std::string_view message);

} // namespace forms
