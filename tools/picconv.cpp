// Turns one PNG picture into the program's constant pixel data.
//
//   picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR
//
// writes DATA_DIR/SYMBOL.bin (raw little-endian 16-bit pixels, top row first),
// DATA_DIR/SYMBOL.s (that data under the global SYMBOL, followed by a size
// word) and HEADER_DIR/SYMBOL.h (the declaration the program includes).
// The picture is read as every tool reads a PNG (common/png_reader.h). A
// picture that is unreadable, of another size, larger than the DS could
// hold, not fully opaque or naming a palette entry its palette lacks is a
// build error: the program has no way to show or even notice a bad picture.
// A failed run leaves every existing file as it was, and no temporary.
#include "common/five_bits.h"
#include "common/png_reader.h"
#include "common/refusal.h"

#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tools::fail;

// No picture larger than the DS's 4 MiB of main memory can be part of the
// program; refusing those before reading bounds what a file can make the
// converter allocate.
constexpr size_t kLargestPictureBytes = size_t(4) << 20;

tools::RgbaPicture loadPicture(const std::string& path, unsigned wantWidth, unsigned wantHeight)
{
    const size_t bytes = size_t(wantWidth) * wantHeight * 2;
    if (bytes > kLargestPictureBytes)
        fail(path + ": a " + std::to_string(wantWidth) + " x " + std::to_string(wantHeight) + " picture takes " +
             std::to_string(bytes) + " bytes, more than the DS's 4 MiB of main memory");
    return tools::readPng(path, path, wantWidth, wantHeight, tools::Transparency::refused);
}

// Little-endian u16s, red in bits 0-4, green 5-9, blue 10-14, bit 15 set.
std::string packPixels(const tools::RgbaPicture& picture)
{
    std::string bytes;
    bytes.reserve(picture.rgba.size() / 2);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        unsigned pixel = tools::fifteenBitColour(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]) | 0x8000;
        bytes += char(pixel & 0xff);
        bytes += char(pixel >> 8);
    }
    return bytes;
}

// Text as a string literal that GNU as and C read alike: printable ASCII
// as it is, backslashes, quotes and every other byte (a newline, a control
// character, UTF-8) as a three-digit octal escape, so no name can end the
// string or the line it is on.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += char(c);
        } else {
            const char octal[] = {'\\', char('0' + (c >> 6)), char('0' + (c >> 3 & 7)), char('0' + (c & 7)), 0};
            out += octal;
        }
    }
    return out + '"';
}

// Works for the host's GNU as and arm-none-eabi-as alike: %object and
// %progbits, since '@' starts a comment on ARM. The byte counts are
// multiples of 4, so the size word right after the data is aligned and the
// _end label (just past the last pixel) falls on it too.
std::string assembly(const std::string& symbol, const fs::path& binPath, size_t byteCount)
{
    std::string n = std::to_string(byteCount);
    std::string s;
    // A section of its own, named after the symbol, as -fdata-sections
    // gives C data: a linker script can place each picture by name.
    s += "\t.section .rodata." + symbol + "\n";
    s += "\t.balign 4\n";
    s += "\t.global " + symbol + "\n";
    s += "\t.type " + symbol + ", %object\n";
    s += "\t.size " + symbol + ", " + n + "\n";
    s += symbol + ":\n";
    s += "\t.incbin " + quoted(binPath.string()) + "\n";
    s += "\t.global " + symbol + "_end\n";
    s += "\t.type " + symbol + "_end, %object\n";
    s += "\t.size " + symbol + "_end, 0\n";
    s += symbol + "_end:\n";
    s += "\t.global " + symbol + "_size\n";
    s += "\t.type " + symbol + "_size, %object\n";
    s += "\t.size " + symbol + "_size, 4\n";
    s += symbol + "_size:\n";
    s += "\t.4byte " + n + "\n";
    s += "\t.section .note.GNU-stack,\"\",%progbits\n";
    return s;
}

std::string header(const std::string& symbol, const std::string& inputPath)
{
    // Quoted, the line ends in a quote: never in a backslash that would
    // join the next line to the comment.
    return "#include \"ds.h\" // generated from " + quoted(inputPath) + "\n" + "extern const u8 " + symbol + "[];\n";
}

// The symbol is written into the header and the assembler file as it is,
// so it must be a C identifier: ASCII letters, digits and '_', not starting
// with a digit.
bool isIdentifier(const std::string& s)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (s.empty() || !letter(s[0]))
        return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

// A positive decimal size; anything else is a usage error.
bool parseSize(const char* text, unsigned& value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno || end == text || *end || text[0] == '-' || v == 0 || v > 0xffff)
        return false;
    value = unsigned(v);
    return true;
}

// The three outputs: every one checked and given its temporary before any
// is written, and all replaced together at the end, so a run that fails
// leaves every file in their places as it was. A symbolic link, a device,
// a FIFO or a folder in an output's place is never replaced.
void writeOutputs(const fs::path (&paths)[3], const std::string& pixels, const std::string& symbol, const std::string& input)
{
    files::NewFile outputs[3];
    files::NewFile* const list[3] = {&outputs[0], &outputs[1], &outputs[2]};
    std::string why;
    for (size_t k = 0; k < 3; ++k)
        if (!outputs[k].open(paths[k].c_str(), files::Links::REFUSE, why))
            fail(paths[k].string() + ": cannot create: " + why);
    const std::string contents[3] = {pixels, assembly(symbol, paths[0], pixels.size()), header(symbol, input)};
    for (size_t k = 0; k < 3; ++k)
        if (!files::writeAll(outputs[k].fd(), contents[k].data(), contents[k].size(), why))
            fail(paths[k].string() + ": cannot write: " + why + files::discardAll(list, 3));
    size_t failed = 0;
    if (!files::publishTogether(list, 3, why, failed))
        fail(paths[failed].string() + ": cannot write: " + why);
}

} // namespace

// The whole conversion of one file, for callers other than main (the
// fuzzer): the packed pixels, or false with the message main would print.
bool convertPicture(const std::string& path, unsigned width, unsigned height, std::string& pixels, std::string& message)
{
    const auto convert = [&] {
        try {
            pixels = packPixels(loadPicture(path, width, height));
        } catch (const std::bad_alloc&) {
            fail(path + ": out of memory");
        }
    };
    return tools::catchRefusal(convert, message) == 0;
}

#ifndef PICCONV_NO_MAIN
int main(int argc, char** argv)
{
    files::removeTemporariesOnEndingSignals();
    return tools::runTool("picconv", [&] {
        unsigned width = 0, height = 0;
        if (argc != 7 || !parseSize(argv[2], width) || !parseSize(argv[3], height))
            fail("usage: picconv INPUT.png WIDTH HEIGHT SYMBOL DATA_DIR HEADER_DIR", tools::kBadUsage);
        if (!isIdentifier(argv[4]))
            fail(std::string("symbol '") + argv[4] + "' is not a C identifier (letters, digits and _, not first a digit)",
                 tools::kBadUsage);
        const std::string input = argv[1], symbol = argv[4];
        std::error_code ec;
        const fs::path dataDir = fs::absolute(argv[5], ec), headerDir = fs::absolute(argv[6], ec);
        const fs::path outputs[3] = {dataDir / (symbol + ".bin"), dataDir / (symbol + ".s"), headerDir / (symbol + ".h")};
        std::string pixels, fault;
        if (!convertPicture(input, width, height, pixels, fault))
            fail(fault);
        writeOutputs(outputs, pixels, symbol, input);
    });
}
#endif
