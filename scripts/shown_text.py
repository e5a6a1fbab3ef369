"""Text the scripts take from their user and show back in a message: each
character that does not print written as <U+XXXX>, and each byte of a name
that is not UTF-8 as <0xXX>, as the build tools show them
(tools/common/text.cpp), so no name can end a line or colour the
terminal."""


def prints(c):
    """False for control characters, line and paragraph separators, format
    characters (bidirectional controls, zero-width characters, the
    byte-order mark, soft hyphen) and noncharacters."""
    def within(first, last):
        return first <= c <= last
    control = c < 0x20 or within(0x7F, 0x9F)
    separator = c in (0x2028, 0x2029)
    format_ = (c in (0x00AD, 0x061C, 0x06DD, 0x070F, 0x180E, 0xFEFF) or within(0x0600, 0x0605)
               or within(0x200B, 0x200F) or within(0x202A, 0x202E) or within(0x2060, 0x2064)
               or within(0x2066, 0x206F) or within(0xFFF9, 0xFFFB) or within(0xE0000, 0xE007F))
    noncharacter = within(0xFDD0, 0xFDEF) or c & 0xFFFE == 0xFFFE
    return not (control or separator or format_ or noncharacter)


def escaped(text):
    """`text` (a str, or a path) as a message shows it. Python holds a
    name's bytes that are not UTF-8 as the surrogates U+DC80-U+DCFF."""
    out = []
    for character in str(text):
        c = ord(character)
        if 0xDC80 <= c <= 0xDCFF:
            out.append(f"<0x{c - 0xDC00:02X}>")
        elif 0xD800 <= c <= 0xDFFF or not prints(c):
            out.append(f"<U+{c:04X}>")
        else:
            out.append(character)
    return "".join(out)
