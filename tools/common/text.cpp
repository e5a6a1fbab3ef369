/*
 * Makes text fit to show on a terminal. The escaping loop decodes one character at a time, asks
 * whether it prints, and copies it or writes its code instead. Decoding reports failure as length
 * 0, which callers must check before stepping on.
 */
#include "common/text.h"

#include <cstdio>

namespace tools {

Decoded decodeUtf8(const std::string& text, size_t at)
{
    const unsigned char lead = text[at];
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // Refuses a stray continuation byte, and a sequence the end of the text cuts off.
    if (extra < 0 || at + extra >= text.size())
        return {0, 0};
    // Keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        const unsigned char next = text[at + k];
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        c = c << 6 | (next & 0x3F);
    }
    // Indexed by extra bytes; C0 80 decodes to 0, below 0x80, so it is overlong.
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        return {0, 0};
    return {c, size_t(1 + extra)};
}

bool prints(char32_t c)
{
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    const bool control = c < 0x20 || in(0x7F, 0x9F);
    const bool separator = c == 0x2028 || c == 0x2029;
    const bool format = c == 0x00AD || in(0x0600, 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E ||
                        in(0x200B, 0x200F) || in(0x202A, 0x202E) || in(0x2060, 0x2064) || in(0x2066, 0x206F) || c == 0xFEFF ||
                        in(0xFFF9, 0xFFFB) || in(0xE0000, 0xE007F);
    // The mask ignores the plane, so 0x1FFFF is caught like 0xFFFF.
    const bool nonCharacter = in(0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    return !control && !separator && !format && !nonCharacter;
}

std::string escaped(const std::string& text)
{
    std::string out;
    char code[16];
    for (size_t at = 0; at < text.size();) {
        const Decoded d = decodeUtf8(text, at);
        if (d.length == 0) {
            std::snprintf(code, sizeof code, "<0x%02X>", unsigned((unsigned char)text[at]));
            out += code;
            // Steps one byte only, so a valid character right after a broken one is still found.
            at += 1;
            continue;
        }
        if (prints(d.character)) {
            out.append(text, at, d.length);
        } else {
            std::snprintf(code, sizeof code, "<U+%04X>", unsigned(d.character));
            out += code;
        }
        at += d.length;
    }
    return out;
}

} // namespace tools
