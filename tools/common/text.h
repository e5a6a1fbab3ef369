// Text the tools take from their command line and show back: UTF-8
// decoded strictly, and which characters print.
#pragma once

#include <cstddef>
#include <string>

namespace tools {

// One character decoded from `text` at `at`: its code point and its length
// in bytes, or a length of 0 where the bytes there are not UTF-8 (a broken
// or overlong sequence, an encoded surrogate, a value past U+10FFFF).
struct Decoded {
    char32_t character;
    size_t length;
};
Decoded decodeUtf8(const std::string& text, size_t at);

// False for what shows nothing or changes how the text around it shows:
// control characters, line and paragraph separators, format characters
// (bidirectional controls, zero-width characters, the byte-order mark, soft
// hyphen) and noncharacters.
bool prints(char32_t c);

// `text` with each character that does not print written as <U+XXXX> and
// each byte that is not UTF-8 as <0xXX>; the rest as it was.
std::string escaped(const std::string& text);

} // namespace tools
