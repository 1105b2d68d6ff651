// A log sink that keeps what the log drew as text: "\n" for each new line,
// "." for each progress dot.
#pragma once

#include "core/RunLog.h"

#include <string>

struct TextLog : m2quom::LogSink {
    std::string drawn;
    void newLine() override { drawn += '\n'; }
    void text(std::string_view t) override { drawn += t; }
    void dot() override { drawn += '.'; }
};
