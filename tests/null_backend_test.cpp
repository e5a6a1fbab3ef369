// The null backend: the platform cases of tests/platform, the very ones the
// probe ROM runs in the emulator and the host device runs in-process, and
// the model's run control on the backend whose clock the test moves.
#include <gtest/gtest.h>
#include <vector>

#include "backend.h"
#include "model/pacing.h"
#include "model/run_control.h"
#include "model/vram.h"
#include "null/device.h"
#include "platform/expect_cases.h"
#include "registers.h"
#include "reset.h"

u32 casesVBlankCount(void) { return static_cast<u32>(model::vblankCount()); }

namespace {

// The constructor's start-up, before any test restarts the device: on at
// main as the DS's start-up leaves it, unpaced (the clock stands still
// through the waits) and never powering off by itself. First in the file,
// so that it sees the device as main does however the tests are run.
TEST(NullPlatform, IsOnAtMainUnpacedAndNeverPowersOffByItself)
{
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAllCases(cases, startupCases(cases, PLATFORM_CASES_MAX));
    for (int i = 0; i < 1000; ++i)
        swiWaitForVBlank(); // a power-off throws model::PoweredOff
    EXPECT_EQ(nullbackend::clock(), 0.0);
}

// The start-up as before main: the very function the constructor ran.
TEST(NullPlatform, StartsAsTheDsStartupLeavesIt)
{
    nullbackend::stop();
    initSystem();
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAllCases(cases, startupCases(cases, PLATFORM_CASES_MAX));
}

TEST(NullPlatform, OperationsAtTheirEdgesAsOnTheDs)
{
    nullbackend::stop();
    nullbackend::start(nullbackend::Options{});
    std::vector<u8> large(0x400004);
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAllCases(cases, operationCases(cases, PLATFORM_CASES_MAX, large.data()));
}

// Cases past the room given are not lost in silence: the last place says
// so and fails, wherever the cases run (the probe gives each list the room
// the other left).
TEST(NullPlatform, CasesPastTheirRoomFail)
{
    nullbackend::stop();
    initSystem();
    PlatformCase few[3];
    ASSERT_EQ(startupCases(few, 3), 3);
    EXPECT_STREQ(few[2].what, "more cases than the room given for them");
    EXPECT_NE(few[2].observed, few[2].expected);
}

// What the loader (or an earlier run) may leave in the registers, and what
// resetIoRegisters leaves of it: every DMA channel and timer stopped and
// cleared, the display registers of both engines zero, no bank mapped, and
// the shared WRAM split (WRAMCNT, which sits among the bank registers) as
// the loader set it. VCOUNT is not written at all: the model refuses that.
TEST(NullPlatform, ResetClearsWhatTheLoaderLeft)
{
    struct Row {
        const char* name;
        u32 address, size, left, reset;
    };
    const Row rows[] = {
        {"DISPCNT", REG_DISPCNT, 4, 0x10805, 0},
        {"DISPCNT_SUB", REG_DISPCNT_SUB, 4, 0x10805, 0},
        {"BG0CNT", REG_BG0CNT, 2, 0x1234, 0},
        {"BG2PA_SUB", REG_BG2PA_SUB, 2, 0x100, 0},
        {"BG3X", REG_BG3X, 4, 0x1234, 0},
        {"BG3Y_SUB", REG_BG3Y_SUB, 4, 0x5678, 0},
        {"WIN0H", REG_WIN0H, 2, 0x10F0, 0},
        {"BLDALPHA_SUB", REG_BLDALPHA_SUB, 2, 0x0808, 0},
        {"BLDY", REG_BLDY, 2, 0x10, 0},
        {"MASTER_BRIGHT", REG_MASTER_BRIGHT, 2, 0x10, 0},
        {"MASTER_BRIGHT_SUB", REG_MASTER_BRIGHT_SUB, 2, 0x10, 0},
        {"DISP3DCNT", REG_DISP3DCNT, 2, 0x1, 0},
        {"DISPCAPCNT", REG_DISPCAPCNT, 4, 0x10, 0},
        {"DMA0SAD", REG_DMA0SAD, 4, 0x02000000, 0},
        {"DMA1CNT", REG_DMA1CNT, 4, 0x1234, 0},
        {"DMA3DAD", REG_DMA3DAD, 4, 0x06000000, 0},
        {"DMA3FILL", REG_DMA3FILL, 4, 0xDEADBEEF, 0},
        {"TM0CNT_L", REG_TM0CNT_L, 2, 0x1234, 0},
        {"TM3CNT_H", REG_TM3CNT_H, 2, 0x3, 0},
        {"VRAMCNT_A", REG_VRAMCNT_A, 1, 0x81, 0},
        {"VRAMCNT_D", REG_VRAMCNT_D, 1, 0x99, 0},
        {"VRAMCNT_E", REG_VRAMCNT_E, 1, 0x01, 0},
        {"VRAMCNT_I", REG_VRAMCNT_I, 1, 0x03, 0},
        {"WRAMCNT", REG_WRAMCNT, 1, 0x03, 0x03},
        {"IME", REG_IME, 4, 1, 0},
        {"IE", REG_IE, 4, IRQ_VBLANK, 0},
        {"POWCNT1", REG_POWCNT1, 2, POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B,
         POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B | POWCNT1_SWAP},
    };
    const auto write = [](const Row& row, u32 value) {
        if (row.size == 1)
            busWrite8(row.address, (u8)value);
        else if (row.size == 2)
            busWrite16(row.address, (u16)value);
        else
            busWrite32(row.address, value);
    };
    const auto read = [](const Row& row) -> u32 {
        return row.size == 1   ? busRead8(row.address)
               : row.size == 2 ? busRead16(row.address)
                               : busRead32(row.address);
    };
    nullbackend::stop();
    nullbackend::start(nullbackend::Options{});
    for (const Row& row : rows) {
        write(row, row.left);
        ASSERT_EQ(read(row), row.left) << row.name << " could not be set before the reset";
    }
    resetIoRegisters();
    for (const Row& row : rows)
        EXPECT_EQ(read(row), row.reset) << row.name;
    nullbackend::stop();
    nullbackend::start(nullbackend::Options{});
}

// The null backend moves a bank by copying (model/vram_in_memory.cpp): the
// contents go with it and its old place reads as unmapped memory.
TEST(NullPlatform, RemappingABankKeepsItsContents)
{
    nullbackend::stop();
    nullbackend::start(nullbackend::Options{});
    vramSetBankA(VRAM_A_MAIN_BG);
    volatile u16* mainBackground = (volatile u16*)0x06000000;
    mainBackground[0] = 0xCAFE;
    mainBackground[0xFFFF] = 0xF00D;
    busWrite8(REG_VRAMCNT_A, VRAMCNT_ENABLE); // MST 0: bank A's own LCDC place
    volatile u16* lcdc = (volatile u16*)0x06800000;
    EXPECT_EQ(lcdc[0], 0xCAFE);
    EXPECT_EQ(lcdc[0xFFFF], 0xF00D);
    EXPECT_EQ(model::vramRead16(0x06000000), 0) << "nothing is mapped at the old place";
}

// What the test does at each frame and in each paused wait, and what it saw.
struct Script {
    uint64_t pauseAtFrame = 0; // pause as this frame is presented
    int stepsAtFirstHold = 0; // advanceOneFrame calls in a burst, at the first paused wait
    double secondsPaused = 0; // time passing in the first paused wait, then resume
    uint64_t pauseAgainAtFrame = 0; // after that resume, pause again as this frame is presented
    uint64_t slowFrame = 0; // a frame that takes slowFrameSeconds to draw
    double slowFrameSeconds = 0;
    uint64_t offAtFrame = 0; // present returns false at this frame
    std::vector<uint64_t> holds{}; // frame on show at each paused wait
    std::vector<uint64_t> blankAfter{}; // vertical blank count after each wait
    std::vector<double> clockAfter{}; // the backend's clock after each wait
};
Script* script = nullptr;

bool onFrame(const uint16_t*, uint64_t frame)
{
    if (frame == script->pauseAtFrame || frame == script->pauseAgainAtFrame)
        model::setPaused(true);
    if (frame == script->slowFrame)
        nullbackend::letTimePass(script->slowFrameSeconds);
    return frame != script->offAtFrame;
}

void whilePaused()
{
    script->holds.push_back(model::frameCount());
    if (script->holds.size() == 1) {
        for (int i = 0; i < script->stepsAtFirstHold; ++i)
            model::advanceOneFrame();
        if (script->secondsPaused) {
            nullbackend::letTimePass(script->secondsPaused);
            model::setPaused(false);
        }
        return;
    }
    model::requestPowerOff(); // the second hold ends the run
}

class NullRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        nullbackend::stop();
        script = &seen;
    }
    void TearDown() override
    {
        nullbackend::stop();
        nullbackend::start(nullbackend::Options{});
    }

    // Waits for vertical blanks, as the program's loop does, until the
    // device powers off (or a bound the cases never reach).
    uint64_t run(bool paced, uint64_t frames)
    {
        nullbackend::Options options;
        options.paced = paced;
        options.powerOffAtFrame = frames;
        options.onFrame = onFrame;
        options.whilePaused = whilePaused;
        nullbackend::start(options);
        try {
            for (int i = 0; i < 100000; ++i) {
                swiWaitForVBlank();
                seen.blankAfter.push_back(model::vblankCount());
                seen.clockAfter.push_back(nullbackend::clock());
            }
        } catch (const model::PoweredOff&) {
            return model::frameCount();
        }
        ADD_FAILURE() << "the device never powered off";
        return 0;
    }

    Script seen;
};

TEST_F(NullRun, PowersOffAtTheFrameAskedForOrWhenSwitchedOff)
{
    EXPECT_EQ(run(false, 5), 5u) << "--frames 5";
    EXPECT_EQ(seen.blankAfter.size(), 4u) << "the fifth wait does not return";
    nullbackend::stop();
    seen = Script{.offAtFrame = 3};
    EXPECT_EQ(run(false, 0), 3u) << "switched off as frame 3 is shown";
    nullbackend::stop();
    seen = Script{};
    model::requestPowerOff(); // before the start: it stands
    nullbackend::start(nullbackend::Options{});
    EXPECT_THROW(swiWaitForVBlank(), model::PoweredOff);
    EXPECT_EQ(model::frameCount(), 1u);
}

TEST_F(NullRun, PacedEveryWaitTakesOneBlankAndALateFrameSkipsBlanks)
{
    seen = Script{.slowFrame = 101, .slowFrameSeconds = 1.0};
    run(true, 120);
    ASSERT_EQ(seen.blankAfter.size(), 119u);
    // The DS's frame: 355 dots by 263 lines, a dot every 6 cycles of its
    // 33.513982 MHz clock (the model keeps its rate to six figures).
    const double dsFrameSeconds = 355.0 * 263 * 6 / 33513982;
    for (uint64_t k = 1; k <= 100; ++k) {
        ASSERT_EQ(seen.blankAfter[k - 1], k) << "wait " << k;
        ASSERT_NEAR(seen.clockAfter[k - 1], k * dsFrameSeconds, 1e-6) << "wait " << k;
    }
    // Frame 101 took a second: its wait ends at the first blank after it.
    const uint64_t late = model::nextVBlankAfter(model::vblankStart(100) + 1.0);
    EXPECT_EQ(seen.blankAfter[100], late);
    EXPECT_EQ(seen.blankAfter[101], late + 1);
}

// Pause and one-frame advance, paced and unpaced: the frame each paused
// wait holds at, and the blank after the pause.
TEST_F(NullRun, PausedHoldsAndEachAdvanceLetsOneFrameThrough)
{
    struct Case {
        const char* what;
        bool paced;
        int steps;
        std::vector<uint64_t> holds;
    };
    const Case cases[] = {
        {"one advance: one more frame", false, 1, {10, 11}},
        {"ten advances in a burst: ten more frames", false, 10, {10, 20}},
        {"ten advances, paced: ten more frames", true, 10, {10, 20}},
    };
    for (const Case& c : cases) {
        nullbackend::stop();
        seen = Script{.pauseAtFrame = 10, .stepsAtFirstHold = c.steps};
        EXPECT_EQ(run(c.paced, 0), c.holds.back()) << c.what;
        EXPECT_EQ(seen.holds, c.holds) << c.what;
        if (c.paced) {
            EXPECT_EQ(seen.blankAfter.back(), c.holds.back() - 1)
                << c.what << ": one blank a frame";
        }
    }
}

TEST_F(NullRun, ThePausedTimeSkipsNoBlank)
{
    seen = Script{.pauseAtFrame = 10, .secondsPaused = 60.0, .offAtFrame = 13};
    run(true, 0);
    EXPECT_EQ(seen.holds, std::vector<uint64_t>{10});
    // Ten waits, ten blanks: the minute held is not the program's.
    EXPECT_EQ(seen.blankAfter, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Advances asked for but not yet let through when the user resumes are
// forgotten: the next pause holds at once.
TEST_F(NullRun, ResumingForgetsTheAdvancesNotYetLetThrough)
{
    seen = Script{
        .pauseAtFrame = 10, .stepsAtFirstHold = 3, .secondsPaused = 1.0, .pauseAgainAtFrame = 20};
    EXPECT_EQ(run(false, 0), 20u);
    EXPECT_EQ(seen.holds, (std::vector<uint64_t>{10, 20}));
}

} // namespace
