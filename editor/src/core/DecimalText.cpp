/*
 * Skips blanks, takes an optional sign, then reads decimal digits from position from. While digits
 * keep coming, the value is clamped into int's range.
 */
#include "core/DecimalText.h"

#include <climits>

DecimalRead ReadDecimal(std::string_view text, size_t from)
{
    DecimalRead result;
    size_t at = from;
    // Blanks are space and the characters tab through carriage return.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    // A negative number may reach one further than a positive one. "-2147483648" reads exactly,
    // and "-9999999999" saturates to INT_MIN. The running clamp keeps value * 10 far inside long
    // long.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > limit) {
            value = limit;
            result.saturated = true;
        }
    }
    if (at == digits) {
        // With no digit, end stays at from even when blanks or a sign were skipped, so " -x" reads
        // and consumes nothing.
        result.end = from;
        return result;
    }
    result.read = true;
    result.value = static_cast<int>(negative ? -value : value);
    result.end = at;
    return result;
}
