/*
 * Reads ints, floats and words from a string view, moving a position past what was read,
 * independent of the locale. A failed number read puts the position back where it was, so a caller
 * can try another reading at the same spot.
 */
#include "core/TextScan.h"

#include <charconv>
#include <cmath>

namespace m2quom {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

void TextScan::skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_]))
        ++pos_;
}

std::optional<int> TextScan::readInt() {
    const std::size_t start = pos_;
    // The start is saved before the blanks are skipped, so a failure also gives back the skipped
    // blanks.
    skipSpace();
    std::size_t p = pos_;
    // from_chars takes no '+', so the sign is stepped over here.
    if (p < text_.size() && text_[p] == '+')
        ++p;
    const char* first = text_.data() + p;
    const char* last = text_.data() + text_.size();
    // A '+' followed by '-' is refused, so "+-5" reads nothing rather than -5.
    if (p < text_.size() && text_[p] == '-' && text_[pos_] == '+') {
        pos_ = start;
        return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // No digits, or a value outside int's range, leaves the position untouched.
    if (ec != std::errc()) {
        pos_ = start;
        return std::nullopt;
    }
    pos_ = static_cast<std::size_t>(end - text_.data());
    return value;
}

std::optional<float> TextScan::readFloat() {
    const std::size_t start = pos_;
    skipSpace();
    std::size_t p = pos_;
    if (p < text_.size() && text_[p] == '+')
        ++p;
    // Only a digit, point or minus may start the number, so "inf" and "nan", which from_chars
    // would accept, are refused.
    if (p >= text_.size() || !(isDigit(text_[p]) || text_[p] == '.' || text_[p] == '-')) {
        pos_ = start;
        return std::nullopt;
    }
    float value = 0;
    auto [end, ec] = std::from_chars(text_.data() + p, text_.data() + text_.size(), value,
                                     std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(value)) {
        pos_ = start;
        return std::nullopt;
    }
    pos_ = static_cast<std::size_t>(end - text_.data());
    return value;
}

std::optional<std::string> TextScan::readWord(std::size_t maxLength) {
    // Unlike the number reads, the skipped blanks stay consumed even when no word follows; a
    // longer word is cut at maxLength, and its rest is left for the next read.
    skipSpace();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_]) && pos_ - start < maxLength)
        ++pos_;
    if (pos_ == start)
        return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
}

} // namespace m2quom
