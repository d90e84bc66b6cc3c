#include "forms/handler_guard.h"

#include "forms/backend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace forms {

namespace {

// One line: line breaks inside the message would split it.
std::string OneLine(std::string_view message) {
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

} // namespace

void ReportError(std::string_view message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(message).c_str());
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
