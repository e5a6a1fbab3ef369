/*
 * Feeds word lists to model::parseCommandLine and checks the CommandLine it fills, or the error
 * text when it refuses. A local helper puts the program name in front and keeps the words alive,
 * so pointers in the result stay readable after it returns. Accepted words are judged by the
 * fields, refused ones by a false return and a fragment of the message. The page case calls the
 * parser directly, as it needs an extra argument, and the help text is searched for expected
 * lines.
 */
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>

#include "model/options.h"

namespace {

// Parsed values point into argv, so the words must outlive the result.
bool parse(const std::vector<std::string>& words, model::CommandLine& line, std::string& error)
{
    // Nothing is removed from it before the process ends, so values from an earlier parse stay
    // readable when a test parses into the same line again.
    static std::list<std::vector<std::string>> kept; // a list never moves its elements
    kept.push_back(words);
    // The name takes argv[0], as in main. It must go in before any pointer is taken: the insert
    // shifts the other strings, and a short string may hold its characters inside itself.
    kept.back().insert(kept.back().begin(), "dsspin");
    std::vector<char*> argv;
    for (std::string& word : kept.back())
        argv.push_back(word.data());
    return model::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

TEST(HostOptions, DefaultsArePacedWindowedAndEndless)
{
    model::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({}, line, error));
    EXPECT_EQ(line.action, model::CommandLine::RUN);
    EXPECT_FALSE(line.headless);
    EXPECT_TRUE(line.device.paced);
    EXPECT_EQ(line.scale, 2);
    // Zero stands for no end. A user cannot type it, as "--frames 0" is refused below.
    EXPECT_EQ(line.device.powerOffAtFrame, 0u);
    EXPECT_EQ(line.device.saveVram, nullptr);
}

TEST(HostOptions, ReadsEveryOption)
{
    model::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--frames", "60", "--unpaced", "--save-vram", "v.bin",
                       "--screenshot=s.png", "--record", "out", "--scale", "3"},
                      line, error))
        << error;
    EXPECT_TRUE(line.headless);
    EXPECT_FALSE(line.device.paced);
    EXPECT_EQ(line.device.powerOffAtFrame, 60u);
    EXPECT_EQ(line.scale, 3);
    // The fields are bare char pointers, so the characters are compared, not the addresses.
    EXPECT_STREQ(line.device.saveVram, "v.bin");
    EXPECT_STREQ(line.device.screenshot, "s.png");
    EXPECT_STREQ(line.device.recordDir, "out");
    // Names that only look like options, given so that they cannot be one.
    ASSERT_TRUE(
        parse({"--save-vram=--odd", "--screenshot", "S.PNG", "--record", "./-r"}, line, error))
        << error;
    // After "=" a value may start with dashes; as a word of its own, "--headless" after
    // --save-vram is refused below.
    EXPECT_STREQ(line.device.saveVram, "--odd");
    // The check for .png ignores case.
    EXPECT_STREQ(line.device.screenshot, "S.PNG");
    EXPECT_STREQ(line.device.recordDir, "./-r");
    // A lone dash counts as a value, unlike "-h".
    ASSERT_TRUE(parse({"--save-vram", "-"}, line, error)) << error;
    EXPECT_STREQ(line.device.saveVram, "-");
    for (const char* version : {"--version", "-V"}) {
        ASSERT_TRUE(parse({version}, line, error));
        EXPECT_EQ(line.action, model::CommandLine::VERSION) << version;
    }
    // The line still holds VERSION from the loop before, so the parse must overwrite the action.
    for (const char* help : {"--help", "-h"}) {
        ASSERT_TRUE(parse({help}, line, error));
        EXPECT_EQ(line.action, model::CommandLine::HELP) << help;
    }
}

TEST(HostOptions, RefusesBadOptionsAndValuesWithAMessage)
{
    // Each message is only a fragment to be found in the error. The long numbers exceed 64 bits
    // (about 1.8e19) and must be refused, not wrapped; 0 and 17 lie just outside the scale's
    // range. "png" fails because the dot is part of the ending.
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"extra"}, "unknown option 'extra'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "'0' is not a whole number of frames"},
        {{"--frames", "-3"}, "'-3'"},
        {{"--frames", "12x"}, "'12x'"},
        {{"--frames", "99999999999999999999999"}, "is not a whole number"},
        {{"--scale", "0"}, "from 1 to 16"},
        {{"--scale", "17"}, "from 1 to 16"},
        {{"--save-vram"}, "--save-vram needs a value"},
        {{"--screenshot="}, "--screenshot needs a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "abc"}, "'abc' is not a scale"},
        {{"--scale", "99999999999999999999"}, "from 1 to 16"},
        {{"--frames", "+5"}, "'+5' is not a whole number"},
        {{"--frames", "0x10"}, "'0x10' is not a whole number"},
        {{"--frames="}, "--frames needs a value"},
        {{"--record"}, "--record needs a value"},
        {{"--record="}, "--record needs a value"},
        {{"--"}, "unknown option '--'"},
        {{"--save-vram", "--headless"}, "--save-vram: '--headless' looks like an option"},
        {{"--screenshot", "-h"}, "'-h' looks like an option"},
        {{"--record", "--frames", "3"}, "'--frames' looks like an option"},
        {{"--screenshot", "s.jpg"}, "--screenshot: 's.jpg' does not end in .png"},
        {{"--screenshot=shot"}, "'shot' does not end in .png"},
        {{"--screenshot", "png"}, "'png' does not end in .png"},
        {{"-V=1"}, "unknown option '-V=1'"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier case's message cannot satisfy a later one.
        model::CommandLine line;
        std::string error;
        EXPECT_FALSE(parse(c.words, line, error)) << c.words[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The page takes the options its table row gives it, and refuses any other
// by listing the query it takes.
TEST(HostOptions, APageTakesOnlyItsOwnOptions)
{
    model::CommandLine line;
    std::string error;
    std::vector<char*> argv;
    std::vector<std::string> words{"dsspin", "--frames=60", "--unpaced"};
    for (std::string& word : words)
        argv.push_back(word.data());
    ASSERT_TRUE(model::parseCommandLine(3, argv.data(), line, error, model::IN_PAGE)) << error;
    EXPECT_EQ(line.device.powerOffAtFrame, 60u);
    EXPECT_FALSE(line.device.paced);
    // Held as a std::string because argv needs writable characters, which a literal does not give.
    for (std::string refused : {"--headless", "--scale=3", "--save-vram=v.bin", "--help"}) {
        char* refusedArgv[] = {words[0].data(), refused.data()};
        EXPECT_FALSE(model::parseCommandLine(2, refusedArgv, line, error, model::IN_PAGE))
            << refused;
        EXPECT_EQ(error, "a page takes only ?frames=N and ?unpaced") << refused;
    }
}

// --help lists every option of the command line with its value, the short
// forms beside the long ones, and continues a long line under its text.
TEST(HostOptions, HelpListsEveryOption)
{
    // Fragments starting with a line break match only at the start of a line. The option texts
    // begin after 22 columns, for example 2 + 10 for "--headless" + 10 spaces, and the continued
    // line is indented by as many.
    const std::string usage = model::usageText();
    for (const char* line :
         {"\n  --headless          no window\n", "\n  --frames N          power off",
          "\n  --screenshot FILE   at power-off", "\n  --record DIR        write",
          "\n  -h, --help          show this text\n", "\n  -V, --version       show the version\n",
          "reaches them\n                      (else 59.8261"})
        EXPECT_NE(usage.find(line), std::string::npos) << line << " in:\n" << usage;
}

} // namespace
