// ndspack: packs an ARM9 and an ARM7 binary into a DS cartridge image.
//
//   ndspack --out FILE.nds --title TITLE --gamecode CODE --makercode MK
//           --arm9 FILE LOAD ENTRY --arm7 FILE LOAD ENTRY
//           --banner ICON.png LINE1 LINE2 LINE3
//   ndspack --help
//
// The image holds the header, the two binaries and the banner that loaders'
// menus show: the icon and three title lines (cartridge.h, banner.h). There
// is no file system or overlay. The boot logo area stays zero: the logo is not
// ours to ship, and emulators and homebrew loaders do not check it.
#include "banner.h"
#include "cartridge.h"
#include "common/refusal.h"
#include "files.h"
#include "icon.h"
#include "temporaries.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ndspack;

namespace {

struct Options {
    bool help = false;
    std::string out, icon;
    std::vector<std::string> titleLines;
    Cartridge cartridge;
};

// Decimal, 0x-prefixed hexadecimal or 0-prefixed octal, as C writes them.
// strtoull alone would also take leading blanks and a sign, and wrap a
// negative number round to a valid-looking address.
uint32_t parseAddress(const std::string& text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' || errno != 0 ||
        value > 0xFFFFFFFFull)
        tools::fail(std::string("bad ") + what + " address '" + text + "': give a number from 0 to 0xFFFFFFFF");
    return static_cast<uint32_t>(value);
}

// Upper-case ASCII letters, digits and the few signs titles use; shorter
// fields are padded with zero bytes.
void checkField(const std::string& value, size_t maxLength, bool exact, const char* what)
{
    if (value.empty() || value.size() > maxLength || (exact && value.size() != maxLength))
        tools::fail(std::string(what) + " must be " + (exact ? "exactly " : "1 to ") + std::to_string(maxLength) +
                    " characters, got '" + value + "'");
    for (char c : value)
        if (c < 0x20 || c > 0x7E || (c >= 'a' && c <= 'z'))
            tools::fail(std::string(what) + " must be upper-case printable ASCII, got '" + value + "'");
}

constexpr const char* kUsage = "usage: ndspack --out FILE.nds --title TITLE --gamecode CODE --makercode MK "
                               "--arm9 FILE LOAD ENTRY --arm7 FILE LOAD ENTRY --banner ICON.png LINE1 LINE2 LINE3";

constexpr const char* kHelp = "  --out FILE.nds            the cartridge image to write\n"
                              "  --title TITLE             1 to 12 upper-case printable ASCII characters\n"
                              "  --gamecode CODE           exactly 4 of them\n"
                              "  --makercode MK            exactly 2 of them\n"
                              "  --arm9 FILE LOAD ENTRY    the ARM9 binary, its load and entry addresses\n"
                              "  --arm7 FILE LOAD ENTRY    the ARM7 binary, likewise\n"
                              "  --banner ICON.png L1 L2 L3  the menu's 32 x 32 icon and three UTF-8 title lines\n"
                              "  --help                    this text\n";

Options parseArguments(int argc, char** argv)
{
    Options o;
    Cartridge& c = o.cartridge;
    bool haveArm9 = false, haveArm7 = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const auto value = [&](int count) {
            if (i + count >= argc)
                tools::fail("option " + arg + " needs " + std::to_string(count) + " value(s)", tools::kBadUsage);
            return argv + i + 1;
        };
        if (arg == "--help") {
            o.help = true;
            return o;
        } else if (arg == "--out") {
            o.out = value(1)[0];
            i += 1;
        } else if (arg == "--title") {
            c.title = value(1)[0];
            i += 1;
        } else if (arg == "--gamecode") {
            c.gameCode = value(1)[0];
            i += 1;
        } else if (arg == "--makercode") {
            c.makerCode = value(1)[0];
            i += 1;
        } else if (arg == "--arm9" || arg == "--arm7") {
            char** v = value(3);
            Binary& b = arg == "--arm9" ? c.arm9 : c.arm7;
            b.path = v[0];
            b.load = parseAddress(v[1], "load");
            b.entry = parseAddress(v[2], "entry");
            (arg == "--arm9" ? haveArm9 : haveArm7) = true;
            i += 3;
        } else if (arg == "--banner") {
            char** v = value(4);
            o.icon = v[0];
            o.titleLines.assign(v + 1, v + 4);
            i += 4;
        } else {
            tools::fail("unknown argument '" + arg + "'; ndspack --help lists the options", tools::kBadUsage);
        }
    }
    if (o.out.empty() || !haveArm9 || !haveArm7 || o.icon.empty())
        tools::fail(kUsage, tools::kBadUsage);
    checkField(c.title, 12, false, "title");
    checkField(c.gameCode, 4, true, "game code");
    checkField(c.makerCode, 2, true, "maker code");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    files::removeTemporariesOnEndingSignals();
    return tools::runTool("ndspack", [&] {
        Options o = parseArguments(argc, argv);
        if (o.help) {
            std::printf("%s\n%s", kUsage, kHelp);
            return;
        }
        Cartridge& c = o.cartridge;
        c.arm9.bytes = readAtMost(c.arm9.path, kLargestBinary, "ARM9 binary");
        c.arm7.bytes = readAtMost(c.arm7.path, kLargestBinary, "ARM7 binary");
        checkPlacement(c);
        c.banner = makeBanner(readIcon(o.icon), o.titleLines);
        writeReplacing(o.out, buildImage(c));
    });
}
