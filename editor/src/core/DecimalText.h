// Decimal numbers typed or stored as text, read the way the C library's
// atoi reads them (blanks, a sign, digits up to the first other character),
// but without its undefined overflow: a number beyond int's range reads as
// the nearest end of it.
#pragma once

#include <cstddef>
#include <string_view>

struct DecimalRead {
    bool read = false;  // at least one digit
    bool saturated = false;
    int value = 0;      // 0 when nothing was read
    size_t end = 0;     // the first character after the number
};

DecimalRead ReadDecimal(std::string_view text, size_t from = 0);
