// What the tests of cartridge images share: little-endian fields, the
// format's CRC written out bit by bit, whole files, words quoted for sh.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ndspack_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Reference CRC-16/MODBUS, written out bit by bit.
inline uint16_t referenceCrc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; i++)
        for (int bit = 0; bit < 8; bit++) {
            const bool low = ((crc ^ (data[i] >> bit)) & 1) != 0;
            crc = low ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
    return crc;
}

inline uint32_t read32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

inline uint16_t read16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

inline Bytes pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}

inline Bytes readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Quoted for sh, so paths and odd arguments reach the packer unchanged.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace ndspack_test
