/*
 * Formats a message, prints it to stderr and, when one is set, passes it to the host's function.
 * That function sits in an atomic, so any thread may set or read it.
 */
#include "common/DriverMessages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quom::drivers {
namespace {

std::atomic<DriverMessageFunction> hostFunction{nullptr};

}  // namespace

void SetMessageFunction(DriverMessageFunction function) { hostFunction.store(function); }

void TellUser(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 511 characters and stays terminated.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", text);
    if (const DriverMessageFunction function = hostFunction.load(); function != nullptr) {
        function(text);
    }
}

}  // namespace quom::drivers
