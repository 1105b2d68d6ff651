#include "core/RunLog.h"

#include <cstdarg>
#include <cstdio>

namespace m2quom {

int RunLog::printf(const char* format, ...) {
    if (cancel_)
        cancel_->check();
    if (!on && !force) {
        if (dotEvery != 0 && sink_ && ++dotCount >= dotEvery) {
            dotCount = 0;
            sink_->dot();
        }
        return -1;
    }

    std::string_view fmt(format);
    const bool leadingBreak = !fmt.empty() && fmt.front() == '\n';
    if (leadingBreak)
        fmt.remove_prefix(1);
    const bool trailingBreak = !fmt.empty() && fmt.back() == '\n';
    if (trailingBreak)
        fmt.remove_suffix(1);
    const std::string middle(fmt);

    char buffer[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, middle.c_str(), args);
    va_end(args);
    if (length < 0) {
        buffer[0] = '\0';
        length = 0;
    } else if (length > 255) {
        length = 255;
    }

    if (sink_) {
        if (leadingBreak)
            sink_->newLine();
        if (length > 0)
            sink_->text(std::string_view(buffer, static_cast<size_t>(length)));
        if (trailingBreak)
            sink_->newLine();
    }
    if (force > 0)
        --force;
    return length;
}

void RunLog::fatal(const std::string& text) {
    force = 1;
    if (text.empty() || text.front() != ' ')
        printf("Error: %s\n", text.c_str());
    throw RunFatal(text);
}

} // namespace m2quom
