// The ROM packer on icons and titles made to hurt it: colours a gamma or a
// 16-bit reading would shift, alpha a byte short of opaque, chunks that
// declare gigabytes, image data without end, and title characters that do
// not print.
#include "support/png_bytes.h"
#include "support/tool_run.h"
#include "tools/banner_reading.h"
#include "tools/ndspack_run.h"

#include <functional>

namespace {

using namespace ndspack_test;

// The test icon's samples as PNG rows hold them, at 8 or 16 bits (each low
// byte set but where that would change an opaque or transparent alpha, so
// that only the top byte may count) and with `change` applied.
std::string iconSamples(int bitDepth,
                        const std::function<void(std::vector<unsigned>&)>& change = nullptr)
{
    // Samples stay whole numbers until the end, so `change` can set a 16-bit value by its index
    // without minding byte order.
    std::vector<unsigned> samples;
    // At 16 bits, 255 becomes 0xffff and 0 stays 0, so opaque and transparent stay exact. Anything
    // else keeps its value in the top byte and gets 0x9d below: the sample 0x10 becomes 0x109d,
    // which must still read as 0x10.
    for (uint8_t v : testIconRgba())
        samples.push_back(bitDepth != 16 ? v : v == 255 ? 0xffff : v << 8 | (v ? 0x9d : 0));
    if (change)
        change(samples);
    std::string bytes;
    // PNG stores 16-bit samples with the high byte first, so 0x109d goes out as 0x10, 0x9d.
    for (unsigned v : samples)
        bytes += bitDepth == 16 ? std::string{char(v >> 8), char(v)} : std::string(1, char(v));
    return bytes;
}

// Sample index of the alpha of pixel (x, y) in RGBA samples.
size_t alphaOf(int x, int y) { return size_t(y * 32 + x) * 4 + 3; }

// Hands the packer its arguments as a list of strings, where NdsPack::pack() takes a line for the
// shell. Titles and paths with control bytes or broken UTF-8 can so be written as they are,
// without quoting. The binaries and the plain icon come from the base classes' SetUp, which leaves
// each test to vary the icon or the text.
class NdsPackHostile : public NdsPackWithBinaries {
protected:
    std::vector<std::string> arguments(const std::string& iconPath,
                                       const std::vector<std::string>& lines = {
                                           "dsspin", "A test image", "The tests"})
    {
        // withTitle() relies on this order: the value of --title is element 3. Options put in
        // before it would make that method overwrite something else.
        std::vector<std::string> args = {"--out",       (dir / "out.nds").string(),
                                         "--title",     "DSSPIN",
                                         "--gamecode",  "####",
                                         "--makercode", "00",
                                         "--arm9",      arm9.string(),
                                         "0x02000000",  "0x02000000",
                                         "--arm7",      arm7.string(),
                                         "0x03800000",  "0x03800000",
                                         "--banner",    iconPath};
        // The title lines have to follow the icon path directly, as they are further values of
        // --banner, so --banner stays the last option here.
        args.insert(args.end(), lines.begin(), lines.end());
        return args;
    }

    std::vector<std::string> withTitle(const std::string& title)
    {
        std::vector<std::string> args = arguments(icon.string());
        args[3] = title;
        return args;
    }

    tool_run::Result packIcon(const fs::path& iconPath)
    {
        return tool_run::run(NDSPACK, arguments(iconPath), dir);
    }
};

TEST_F(NdsPackHostile, ReadsIconColoursAsThePictureConverterDoes)
{
    // The expected colours come from the plain 8-bit icon with no colour chunks. Each case holds
    // the same picture in another form, so all must give this one result.
    const std::vector<uint16_t> reference = pngColours(icon);
    // A gAMA chunk stores the gamma times 100000, so this one declares 1.0. A reader that corrects
    // for gamma would change the colours, and the comparison would show it.
    const std::string gamma = png_bytes::chunk("gAMA", png_bytes::bigEndian(100000));
    // The format gives sRGB one byte and cHRM eight four-byte numbers, so both chunks have their
    // proper lengths.
    const std::string profile = png_bytes::chunk("sRGB", std::string(1, 0)) +
                                png_bytes::chunk("cHRM", std::string(32, '\1'));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"sixteen_bits", png_bytes::file(32, 32, 16, 6, iconSamples(16))},
        {"gamma", png_bytes::file(32, 32, 8, 6, iconSamples(8), gamma)},
        {"sixteen_bits_gamma_profile",
         png_bytes::file(32, 32, 16, 6, iconSamples(16), gamma + profile)},
    };
    for (const auto& c : cases) {
        const fs::path p =
            write(std::string(c.name) + ".png", Bytes(c.bytes.begin(), c.bytes.end()));
        const tool_run::Result r = packIcon(p);
        // Stops the test on a failed run: out.nds is not removed between cases, so going on could
        // compare the image of the case before.
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.errors;
        EXPECT_EQ(iconColours(bannerOf(readRom())), reference) << c.name;
    }
}

// Every refusal names the icon, leaves no image, and holds the packer's
// memory to what a 32 x 32 icon needs, whatever the file declares.
TEST_F(NdsPackHostile, RefusesIconsThatAreNotWhatTheyClaim)
{
    const std::string samples = iconSamples(8);
    const std::string header = png_bytes::start(32, 32, 8, 6);
    // Makes a file whose chunk header declares `length` bytes, to see whether the packer believes
    // the number before it has any use for the data.
    const auto declared = [&](const char* kind, uint32_t length) {
        return png_bytes::declaredChunk(header, kind, length);
    };
    const std::string raw = png_bytes::rawRows(samples, 32 * 4),
                      end = png_bytes::chunk("IEND", "");
    // The two alpha cases sit one step inside the ends of the range. 0xfffe has top byte 0xff and
    // 0x0001 has top byte 0, so a reader that dropped the low byte would accept them as opaque and
    // transparent. For pixel (5, 3), alphaOf gives (3 * 32 + 5) * 4 + 3 = 407. The extra megabyte
    // in rows_run_on is all zeros and compresses to very little, so that file stays small.
    const png_bytes::RefusedFile cases[] = {
        {"alpha_0xFFFE",
         png_bytes::file(32, 32, 16, 6,
                         iconSamples(16, [](auto& s) { s[alphaOf(5, 3)] = 0xfffe; })),
         0, "pixel (5, 3) is partly transparent"},
        {"alpha_0x0001",
         png_bytes::file(32, 32, 16, 6, iconSamples(16, [](auto& s) { s[alphaOf(0, 0)] = 1; })), 0,
         "pixel (0, 0) is partly transparent"},
        {"rows_run_on",
         header + png_bytes::chunk("IDAT", png_bytes::deflated(raw + std::string(1 << 20, '\0'))) +
             end,
         0, "corrupt or truncated PNG (Extra compressed data in IDAT)"},
        {"rows_stop_short",
         header + png_bytes::chunk("IDAT", png_bytes::deflated(raw.substr(0, raw.size() / 2))) +
             end,
         0, "corrupt or truncated PNG (the image data ends before the last row)"},
        {"palette_suggestion_99MiB", declared("sPLT", 99u << 20), (99u << 20) + 64,
         "corrupt or truncated PNG (sPLT: chunk data is too large)"},
        {"palette_suggestion_1GiB", declared("sPLT", 1u << 30), (1u << 30) + 64,
         "corrupt or truncated PNG (sPLT: chunk data is too large)"},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / (std::string(c.name) + ".png");
        png_bytes::write(p, c);
        fs::remove(dir / "out.nds");
        const tool_run::Result r = packIcon(p);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.errors;
        EXPECT_NE(r.errors.find("ndspack: icon '" + p.string() + "': " + c.fault),
                  std::string::npos)
            << c.name << ": " << r.errors;
        // The bound is 64 MiB, below even the smaller declared chunk of 99 MiB, so a packer that
        // held a whole chunk in memory would go over it.
        EXPECT_LT(r.peakKilobytes, 64 * 1024) << c.name << ": peak resident size";
        EXPECT_FALSE(fs::exists(dir / "out.nds")) << c.name;
        // Removes each icon once checked, so the big ones do not pile up in the folder.
        fs::remove(p);
    }
}

// An icon whose image data has no end, through a pipe: the packer takes no
// more of it than its reading piece and the pipe's buffer.
TEST_F(NdsPackHostile, StopsReadingTheIconAtItsLastRow)
{
    const png_bytes::EndlessImage image = png_bytes::endlessImage(32, 32, 8, 6, iconSamples(8));
    const tool_run::PipedInput piped{image.start, image.more, 4 << 20};
    // The packer gets the pipe by path, as descriptor 3. A pipe has no size to ask for and cannot
    // be sought in, so the packer can learn where the image data should stop only from the image
    // itself.
    const tool_run::Result r = tool_run::run(NDSPACK, arguments("/dev/fd/3"), dir, &piped);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_NE(r.errors.find("Extra compressed data in IDAT"), std::string::npos) << r.errors;
    // The limit is 1 MiB, a quarter of the 4 << 20 given for the pipe, so a packer that went on
    // reading to the end of the supply would fail here.
    EXPECT_LT(r.bytesTaken, size_t(1) << 20) << "bytes of the pipe taken";
}

// What the refusal shows: the character by its code, never the character
// itself, and not a byte that could steer a terminal.
void expectShownEscaped(const std::string& what, const std::string& errors, const std::string& raw)
{
    EXPECT_EQ(errors.find(raw), std::string::npos) << what << ": the raw character is shown";
    // The last byte is left out because it is the newline that ends the message; a newline earlier
    // fails, so the refusal must fit on one line. The cast is needed where char is signed: bytes
    // of UTF-8 from 0x80 up would otherwise be negative and count as below 0x20.
    for (size_t i = 0; i + 1 < errors.size(); i++)
        EXPECT_GE((unsigned char)errors[i], 0x20) << what << ": a control byte at " << i;
}

TEST_F(NdsPackHostile, RefusesUnprintableTitleCharacters)
{
    // `code` is the code point that `character` encodes. For example, E2 80 AE carries the bits 2,
    // 00 and 2E, which make U+202E.
    const struct {
        const char* name;
        std::string character; // as UTF-8
        const char* code;
    } cases[] = {
        {"noncharacter U+FFFF", "\xef\xbf\xbf", "U+FFFF"},
        {"noncharacter U+FFFE", "\xef\xbf\xbe", "U+FFFE"},
        {"noncharacter U+FDD0", "\xef\xb7\x90", "U+FDD0"},
        {"noncharacter U+FDEF", "\xef\xb7\xaf", "U+FDEF"},
        {"line separator", "\xe2\x80\xa8", "U+2028"},
        {"paragraph separator", "\xe2\x80\xa9", "U+2029"},
        {"right-to-left override", "\xe2\x80\xae", "U+202E"},
        {"right-to-left isolate", "\xe2\x81\xa7", "U+2067"},
        {"byte-order mark", "\xef\xbb\xbf", "U+FEFF"},
        {"zero-width space", "\xe2\x80\x8b", "U+200B"},
        {"zero-width joiner", "\xe2\x80\x8d", "U+200D"},
        {"soft hyphen", "\xc2\xad", "U+00AD"},
        {"escape", "\x1b", "U+001B"},
        {"bell", "\x07", "U+0007"},
        {"delete", "\x7f", "U+007F"},
        {"next line (C1)", "\xc2\x85", "U+0085"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "out.nds");
        // The character stands between two letters so that the message shows its place, as in
        // 'a<U+202E>b'. It is joined on at run time because in a single literal "\x1bb" the final
        // b would be read as part of the hex escape.
        const tool_run::Result r = tool_run::run(
            NDSPACK, arguments(icon.string(), {"dsspin", "a" + c.character + "b", "z"}), dir);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.errors;
        EXPECT_NE(r.errors.find(std::string("title line 'a<") + c.code +
                                ">b': has a character that does not print (" + c.code + ")"),
                  std::string::npos)
            << c.name << ": " << r.errors;
        expectShownEscaped(c.name, r.errors, c.character);
        EXPECT_FALSE(fs::exists(dir / "out.nds")) << c.name;
    }
}

// Whatever else a refusal quotes from the command line is shown escaped too.
TEST_F(NdsPackHostile, ShowsEveryQuotedArgumentEscaped)
{
    // The first is the terminal sequence that clears the screen, the second U+202E, which reverses
    // the direction of the text after it. Shown raw, either could disguise the message.
    const std::string clear = "\x1b[2J", override = "\xe2\x80\xae";
    // Status 2 is for a command line the packer cannot parse, 1 for values it parsed and refused.
    // In "caf\xc3" the byte C3 opens a two-byte character that does not follow, so there is no
    // code point to show and the byte itself appears as <0xC3>.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string shown;
        int status;
    } cases[] = {
        {"unknown argument", {"--logo" + clear}, "unknown argument '--logo<U+001B>[2J'", 2},
        {"title field", withTitle("A" + override + "B"),
         "title must be upper-case printable ASCII, got 'A<U+202E>B'", 1},
        {"broken UTF-8 in a title line", arguments(icon.string(), {"dsspin", "caf\xc3", "z"}),
         "title line 'caf<0xC3>': is not UTF-8", 1},
        {"an icon path", arguments((dir / ("icon" + override + ".png")).string()),
         "icon<U+202E>.png", 1},
    };
    for (const auto& c : cases) {
        const tool_run::Result r = tool_run::run(NDSPACK, c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.shown), std::string::npos) << c.name << ": " << r.errors;
        // `name` is a plain char pointer, so one side is made a std::string to compare the text
        // and not the addresses.
        expectShownEscaped(c.name, r.errors,
                           c.name == std::string("unknown argument") ? clear : override);
    }
}

TEST_F(NdsPackHostile, PrintsItsUsageOnHelp)
{
    // --help stands alone: it has to work without the options that a packing run requires.
    const tool_run::Result r = tool_run::run(NDSPACK, {"--help"}, dir);
    EXPECT_EQ(r.status, 0) << r.errors;
    // Help that was asked for goes to standard output, and standard error stays empty.
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output.rfind("usage: ndspack --out FILE.nds", 0), 0u) << r.output;
    // The newline and two blanks before the option, and the blank after it, demand a line of its
    // own in the list; a mention in the usage line does not count.
    for (const char* option : {"--out", "--title", "--gamecode", "--makercode", "--arm9", "--arm7",
                               "--banner", "--help"})
        EXPECT_NE(r.output.find("\n  " + std::string(option) + " "), std::string::npos) << option;
}

} // namespace
