// Every drawing routine outside its contract, on guarded memory: any ints,
// any radius, angles that are NaN, infinite or huge, boxes past every edge,
// wide pictures. Only safety is demanded (no fault, nothing outside the
// frame buffer's visible area changed, every call over within a generous
// time limit), and where a call is small enough for the oracle to walk,
// the oracle's result, which defines the safe edges. One table of argument
// generators per routine, the rotated renderer's once for each kernel.
#include "draw_checks.h"
#include "prep.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"
#include "support/cases.h"
#include "support/kernels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using guarded::Against;
using guarded::Picture;
using guarded::Screen;
using PictureRow = CaseRow<PictureCall>;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The fixture itself: one element past either end of a block faults and
// names the block, and a store below row 191 is seen.
TEST(GuardedMemoryDeathTest, StrayAccessesFaultAndAreNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto readPastTheEnd = [] {
        Picture picture(6622, Against::end, 1);
        volatile u16 pixel = picture.data()[6622];
        (void)pixel;
    };
    auto readBeforeTheStart = [] {
        Picture picture(6622, Against::start, 1);
        volatile u16 pixel = picture.data()[-1];
        (void)pixel;
    };
    auto readAnEmptyPicture = [] {
        Picture picture(0, Against::end, 1);
        volatile u16 pixel = picture.data()[0];
        (void)pixel;
    };
    auto writeBeforeRowZero = [] {
        Screen screen("the frame buffer");
        screen.pixels()[-1] = 0;
    };
    EXPECT_DEATH(readPastTheEnd(), "past the end of picture");
    EXPECT_DEATH(readBeforeTheStart(), "before the start of picture");
    EXPECT_DEATH(readAnEmptyPicture(), "past the end of picture");
    EXPECT_DEATH(writeBeforeRowZero(), "before the start of the frame buffer");

    // Every hidden element is watched, from the first (where a store one
    // past the visible area lands) to the last.
    const struct {
        int element;
        const char* named;
    } changes[] = {{Screen::kVisible, "row 192, column 0"},
                   {Screen::kVisible + 256 + 3, "row 193, column 3"},
                   {Screen::kVisible + 2 * 256 - 1, "row 193, column 255"}};
    for (const auto& change : changes) {
        Screen screen("frame buffer", 2);
        EXPECT_TRUE(screen.hiddenRowsIntact());
        screen.pixels()[change.element] ^= 1;
        EXPECT_FALSE(screen.hiddenRowsIntact()) << change.named;
        EXPECT_EQ(screen.firstHiddenChange(), change.named);
    }
}

// A call that outlasts the limit ends the process, naming the call; one
// within it, and an idle watchdog, do not.
TEST(GuardedMemoryDeathTest, WatchdogEndsACallThatRunsTooLong)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto overrun = [] {
        guarded::Watchdog watchdog(std::chrono::milliseconds(50));
        watchdog.run("the slow call",
                     [] { std::this_thread::sleep_for(std::chrono::seconds(3)); });
    };
    EXPECT_DEATH(overrun(), "still running after 50 ms: the slow call");

    guarded::Watchdog watchdog(std::chrono::milliseconds(200));
    watchdog.run("a quick call", [] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Any float, a third of the time one of the awkward ones.
float anyFloat(Random& random)
{
    const float special[] = {kNaN,      -kNaN, kInfinity, -kInfinity,
                             0.0f,      -0.0f, 1e-45f,    std::numeric_limits<float>::max(),
                             524288.0f, 1e30f};
    if (random.oneIn(3))
        return special[random.between(0, std::size(special) - 1)];
    return random.anyFloat();
}

PictureCall anyArguments(Random& random, int)
{
    PictureCall c{};
    bool nearTheScreen = random.oneIn(2);
    c.bufferX = nearTheScreen ? random.between(0, 300) : random.between(0, 65535);
    c.bufferY = nearTheScreen ? random.between(0, 250) : random.between(0, 65535);
    switch (random.between(0, 3)) {
    case 0:
        c.width = random.between(0, 40);
        break;
    case 1:
        c.width = random.between(0, 400);
        break;
    case 2:
        c.width = random.between(0, 65535);
        break;
    default:
        c.width = random.oneIn(2) ? 65535 : 0;
        break;
    }
    c.height = random.between(0, 255);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.angle = anyFloat(random);
    c.against = random.oneIn(2) ? Against::start : Against::end;
    return c;
}

// The widest and tallest picture turned by 45 degrees spans some 46,000
// positions each way, nearly all off the screen.
const PictureCall kHugeBoxes[] = {
    {100, 100, 255, 255, 65535, 255, 0.785398f, Against::end},
    {0, 0, 0, 0, 65535, 255, 2.0f, Against::start},
    {65535, 65535, 7, 9, 65535, 255, -0.5f, Against::end},
    {40000, 100, 0, 0, 30000, 255, 1.0f, Against::end},
};

PictureCall hugeBoxesFarOff(Random&, int index) { return kHugeBoxes[index]; }

// Non-finite turns of the demo's picture, and of flat and empty ones.
PictureCall nonFiniteAngles(Random& random, int index)
{
    const float angles[] = {kNaN, -kNaN, kInfinity, -kInfinity};
    PictureCall c = anyArguments(random, index);
    c.angle = angles[index % 4];
    return c;
}

const PictureRow kPictureRows[] = {
    {"anyArguments", 51, 600, anyArguments},
    {"hugeBoxesFarOff", 52, (int)std::size(kHugeBoxes), hugeBoxesFarOff},
    {"nonFiniteAngles", 53, 40, nonFiniteAngles},
};

// The oracle where it is quick enough, else safety alone.
auto pictureCheck(PictureRoutine routine, PictureRoutine oracle, guarded::Watchdog& watchdog)
{
    return [=, &watchdog](const PictureCall& c) {
        return checkPictureCall(routine, smallEnoughForTheOracle(c) ? oracle : nullptr, c,
                                watchdog);
    };
}

class RotatedOutOfContract : public WithEachKernelAnd<PictureRow> {};

TEST_P(RotatedOutOfContract, InBounds)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(row(), pictureCheck(drawRotatedBitMap, referenceRotatedBitMap, watchdog));
}

RUN_WITH_EACH_KERNEL_AND(RotatedOutOfContract, kPictureRows);

class BlanksOutOfContract : public ::testing::TestWithParam<PictureRow> {};

TEST_P(BlanksOutOfContract, InBounds)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), pictureCheck(drawBitmapWithBlanks, referenceBitmapWithBlanks, watchdog));
}

INSTANTIATE_TEST_SUITE_P(, BlanksOutOfContract, ::testing::ValuesIn(kPictureRows), CASE_ROW_NAMES);

// Any int, often one near the screen or at the ends of the range.
int anyCoordinate(Random& random)
{
    switch (random.between(0, 4)) {
    case 0:
        return random.anyInt();
    case 1:
        return random.between(-2000, 2000);
    case 2:
        return random.between(-100000, 100000);
    case 3:
        return random.oneIn(2) ? INT_MIN : INT_MAX;
    default:
        return random.between(-5, 260);
    }
}

LineCall anyEndPoints(Random& random, int)
{
    LineCall c{anyCoordinate(random),
               anyCoordinate(random),
               anyCoordinate(random),
               anyCoordinate(random),
               {random.between(0, 0x7FFF), random.between(0, 0x7FFF), random.between(0, 0x7FFF)}};
    return c;
}

const CaseRow<LineCall> kLineRows[] = {
    {"anyEndPoints", 61, 5000, anyEndPoints},
};

class LineOutOfContract : public ::testing::TestWithParam<CaseRow<LineCall>> {};

// The oracle walks the whole path, so only short lines go to it.
TEST_P(LineOutOfContract, InBounds)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const LineCall& c) {
        long long length =
            std::max(std::llabs((long long)c.x2 - c.x1), std::llabs((long long)c.y2 - c.y1));
        return checkLine(c, length <= 100000, watchdog);
    });
}

INSTANTIATE_TEST_SUITE_P(, LineOutOfContract, ::testing::ValuesIn(kLineRows), CASE_ROW_NAMES);

BallCall anyCentreAndRadius(Random& random, int)
{
    float myRadius = random.oneIn(2) ? random.anyFloat() : anyFloat(random);
    return {anyCoordinate(random), anyCoordinate(random), myRadius};
}

const CaseRow<BallCall> kBallRows[] = {
    {"anyCentreAndRadius", 71, 600, anyCentreAndRadius},
};

class BallsOutOfContract : public ::testing::TestWithParam<CaseRow<BallCall>> {};

TEST_P(BallsOutOfContract, OnScreen)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const BallCall& c) { return checkBalls(c, false, watchdog); });
}

INSTANTIATE_TEST_SUITE_P(, BallsOutOfContract, ::testing::ValuesIn(kBallRows), CASE_ROW_NAMES);

DistCall anyInts(Random& random, int)
{
    return {anyCoordinate(random), anyCoordinate(random), anyCoordinate(random),
            anyCoordinate(random)};
}

const CaseRow<DistCall> kDistRows[] = {
    {"anyInts", 81, 100000, anyInts},
};

class DistOutOfContract : public ::testing::TestWithParam<CaseRow<DistCall>> {};

TEST_P(DistOutOfContract, Distance) { runRow(GetParam(), checkDist); }

INSTANTIATE_TEST_SUITE_P(, DistOutOfContract, ::testing::ValuesIn(kDistRows), CASE_ROW_NAMES);

} // namespace
