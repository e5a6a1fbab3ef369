// The checksum the DS uses for its cartridge header and banner:
// CRC-16/MODBUS, reflected polynomial 0xA001, initial value 0xFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ndspack {

inline uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

} // namespace ndspack
