// Reading numbers and words out of a line of text the way the converter's
// text files are written, independent of the user's locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace m2quom {

class TextScan {
public:
    explicit TextScan(std::string_view text) : text_(text) {}

    void skipSpace(); // blanks, tabs, line ends
    // A decimal integer after optional white space and sign; nothing is
    // consumed when there is none or when it does not fit an int.
    std::optional<int> readInt();
    // A finite decimal float ("C" locale).
    std::optional<float> readFloat();
    // A word up to the next white space, at most maxLength characters.
    std::optional<std::string> readWord(std::size_t maxLength);

    std::string_view rest() const { return text_.substr(pos_); }
    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace m2quom
