// The info text between the song file and the editor: the file holds
// Latin-1 bytes with lines ended by CR LF, the editor UTF-8 with LF.
#pragma once

#include <string>
#include <string_view>

// For the editor: a zero byte ends the text; CR LF and a lone CR become LF.
std::string InfoTextToUtf8(std::string_view stored);
// For the file: LF becomes CR LF, a lone CR too; a character that Latin-1
// lacks, or a byte that is not UTF-8, becomes '?'.
std::string InfoTextFromUtf8(std::string_view text);
// Whether every character of the editor's text has a Latin-1 byte.
bool FitsLatin1(std::string_view text);
