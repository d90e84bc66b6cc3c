#include "forms/handler_guard.h"

#include "forms/backend.h"
#include "runtime/visible_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace forms {

void ReportError(std::string_view message) {
    // Messages carry outside text (DISPLAY, SWIVLET_BACKEND, what a server
    // said) and the name the program was started by: their control
    // characters are written out, which also keeps the message one line.
    std::fprintf(stderr, "%s: %s\n", runtime::VisibleText(program_invocation_short_name).c_str(),
                 runtime::VisibleText(message).c_str());
    std::fflush(stderr);
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const BackendError&) {
        throw;
    } catch (const std::exception& error) {
        ReportError(error.what());
    } catch (...) {
        ReportError("an event handler failed with an exception of unknown type");
    }
}

void FailStartup(std::string_view message) {
    ReportError(message);
    std::exit(1);
}

} // namespace forms
