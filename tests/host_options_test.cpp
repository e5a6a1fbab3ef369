#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

// Parsed values point into argv, so the words must outlive the result.
bool parse(const std::vector<std::string>& words, host::CommandLine& line, std::string& error)
{
    static std::list<std::vector<std::string>> kept; // a list never moves its elements
    kept.push_back(words);
    kept.back().insert(kept.back().begin(), "dsspin");
    std::vector<char*> argv;
    for (std::string& word : kept.back())
        argv.push_back(word.data());
    return host::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

TEST(HostOptions, DefaultsArePacedWindowedAndEndless)
{
    host::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({}, line, error));
    EXPECT_EQ(line.action, host::CommandLine::RUN);
    EXPECT_FALSE(line.headless);
    EXPECT_TRUE(line.paced);
    EXPECT_EQ(line.scale, 2);
    EXPECT_EQ(line.frames, 0u);
    EXPECT_EQ(line.saveVram, nullptr);
}

TEST(HostOptions, ReadsEveryOption)
{
    host::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--frames", "60", "--unpaced", "--save-vram", "v.bin",
                       "--screenshot=s.png", "--record", "out", "--scale", "3"},
                      line, error))
        << error;
    EXPECT_TRUE(line.headless);
    EXPECT_FALSE(line.paced);
    EXPECT_EQ(line.frames, 60u);
    EXPECT_EQ(line.scale, 3);
    EXPECT_STREQ(line.saveVram, "v.bin");
    EXPECT_STREQ(line.screenshot, "s.png");
    EXPECT_STREQ(line.recordDir, "out");
    // Names that only look like options, given so that they cannot be one.
    ASSERT_TRUE(parse({"--save-vram=--odd", "--screenshot", "-", "--record", "./-r"}, line, error))
        << error;
    EXPECT_STREQ(line.saveVram, "--odd");
    EXPECT_STREQ(line.screenshot, "-");
    EXPECT_STREQ(line.recordDir, "./-r");
    ASSERT_TRUE(parse({"--version"}, line, error));
    EXPECT_EQ(line.action, host::CommandLine::VERSION);
    ASSERT_TRUE(parse({"--help"}, line, error));
    EXPECT_EQ(line.action, host::CommandLine::HELP);
}

TEST(HostOptions, RefusesBadOptionsAndValuesWithAMessage)
{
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
    };
    for (const auto& c : cases) {
        host::CommandLine line;
        std::string error;
        EXPECT_FALSE(parse(c.words, line, error)) << c.words[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
