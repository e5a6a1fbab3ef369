// PNG files written byte by byte, for the tools' tests: files libpng's
// writer would not make (a chunk that lies about its length, image data that
// runs on past the last row, samples given at 16 bits as they are).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace png_bytes {

inline std::string bigEndian(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string chunk(const std::string& kind, const std::string& body)
{
    const std::string typed = kind + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return bigEndian(uint32_t(body.size())) + typed + bigEndian(uint32_t(crc));
}

constexpr const char* kSignature = "\x89PNG\r\n\x1a\n";

// The signature and the header of a picture (colour types as PNG numbers
// them: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA).
inline std::string start(uint32_t width, uint32_t height, int bitDepth = 8, int colourType = 2)
{
    const std::string header = bigEndian(width) + bigEndian(height) +
                               std::string{char(bitDepth), char(colourType), 0, 0, 0};
    return kSignature + chunk("IHDR", header);
}

// What `in` adds to the deflate stream `z`, flushed as `flush` says.
inline std::string deflateStep(z_stream& z, const std::string& in, int flush)
{
    std::string out(deflateBound(&z, in.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
}

// A whole zlib stream of `raw`.
inline std::string deflated(const std::string& raw)
{
    z_stream z{};
    deflateInit(&z, 9);
    const std::string out = deflateStep(z, raw, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Unfiltered rows of `rowBytes` bytes each, from `samples` laid out row by row.
inline std::string rawRows(const std::string& samples, size_t rowBytes)
{
    std::string raw;
    for (size_t at = 0; at < samples.size(); at += rowBytes)
        raw += '\0' + samples.substr(at, rowBytes);
    return raw;
}

// A whole file: header, `beforeImage` chunks, the rows in one IDAT, IEND.
inline std::string file(uint32_t width, uint32_t height, int bitDepth, int colourType,
                        const std::string& samples, const std::string& beforeImage = "")
{
    return start(width, height, bitDepth, colourType) + beforeImage +
           chunk("IDAT", deflated(rawRows(samples, samples.size() / height))) + chunk("IEND", "");
}

// A picture whose image data runs on past its last row for as long as one
// likes: `start` holds the header and the rows, followed in the same deflate
// stream by zeros, and `more` is an IDAT chunk of further zeros that may be
// repeated without end (it refers back only to zeros), each chunk about a
// thousandth of what it inflates to.
struct EndlessImage {
    std::string start, more;
};

inline EndlessImage endlessImage(uint32_t width, uint32_t height, int bitDepth, int colourType,
                                 const std::string& samples)
{
    const std::string raw = rawRows(samples, samples.size() / height), zeros(1 << 20, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    const std::string rows = deflateStep(z, raw, Z_SYNC_FLUSH),
                      first = deflateStep(z, zeros, Z_SYNC_FLUSH),
                      next = deflateStep(z, zeros, Z_SYNC_FLUSH);
    deflateEnd(&z);
    std::string repeated;
    for (int k = 0; k < 16; k++)
        repeated += next;
    return {start(width, height, bitDepth, colourType) + chunk("IDAT", rows + first),
            chunk("IDAT", repeated)};
}

// A file a tool must refuse with `fault` in its message. With a sparse
// size the file is that long, a hole after the bytes: a chunk can declare a
// gigabyte without the disk holding one.
struct RefusedFile {
    const char* name;
    std::string bytes;
    uintmax_t sparseSize;
    std::string fault;
};

inline void write(const std::filesystem::path& path, const RefusedFile& file)
{
    std::ofstream(path, std::ios::binary) << file.bytes;
    if (file.sparseSize)
        std::filesystem::resize_file(path, file.sparseSize);
}

// `start` and then the header of a chunk that declares `length` bytes.
inline std::string declaredChunk(const std::string& start, const char* kind, uint32_t length)
{
    return start + bigEndian(length) + kind;
}

} // namespace png_bytes
