#include "core/RunLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace m2quom {

void CancelToken::throwCancelled() { throw RunCancelled(); }

int RunLog::printf(const char* format, ...) {
    if (cancel_)
        cancel_->check();
    if (quiet)
        return -1;
    if (!on && !force) {
        if (dotEvery != 0 && sink_ && ++dotCount >= dotEvery) {
            dotCount = 0;
            sink_->dot();
        }
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int length = show(format, args);
    va_end(args);
    return length;
}

int RunLog::show(const char* format, va_list args) {
    // The breaks at either end are the sink's; the text between them is
    // formatted straight from the format, one byte kept for the trailing
    // break, so that no copy of the format is made.
    const bool leadingBreak = format[0] == '\n';
    const char* body = format + (leadingBreak ? 1 : 0);
    const std::size_t bodyLength = std::strlen(body);
    const bool trailingBreak = bodyLength > 0 && body[bodyLength - 1] == '\n';

    char buffer[257];
    int length = std::vsnprintf(buffer, sizeof buffer, body, args);
    if (length < 0) {
        buffer[0] = '\0';
        length = 0;
    } else {
        if (trailingBreak)
            --length;
        if (length > 255)
            length = 255;
    }

    if (sink_) {
        if (leadingBreak)
            sink_->newLine();
        if (length > 0)
            sink_->text(std::string_view(buffer, static_cast<size_t>(length)));
        if (trailingBreak)
            sink_->newLine();
        if (length > 0 || leadingBreak || trailingBreak)
            atLineStart_ = trailingBreak || length == 0;
    }
    if (force > 0)
        --force;
    return length;
}

void RunLog::fatal(const std::string& text) {
    // The error shows also where the run goes over ground it has logged.
    quiet = 0;
    force = 1;
    if (text.empty() || text.front() != ' ')
        printf("Error: %s\n", text.c_str());
    throw RunFatal(text);
}

void RunLog::fatal(const std::string& text, const std::string& reason) {
    quiet = 0;
    force = 1;
    if (text.empty() || text.front() != ' ')
        printf("Error: %s\n", text.c_str());
    if (!reason.empty()) {
        force = 1;
        printf("%s\n", reason.c_str());
    }
    throw RunFatal(text);
}

} // namespace m2quom
