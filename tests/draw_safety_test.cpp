// Every drawing routine on guarded memory (support/guarded.h): frame buffers
// and pictures of exactly the size the arguments reach, hard against
// inaccessible pages, so any stray access faults. Inside each routine's
// contract the result must equal the plain oracle in reference/ bit for bit;
// outside it (any ints, any radius, angles that are NaN, infinite or huge,
// boxes past every edge, wide pictures) only safety is demanded: no fault,
// nothing outside the frame buffer's visible area changed, and every call
// over within a generous time limit.
#include "prep.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

using guarded::Against;
using guarded::Picture;
using guarded::Screen;

// A call that should take microseconds to milliseconds; the limit only
// catches a call that walks a huge area or never ends.
constexpr std::chrono::milliseconds kCallLimit{5000};

class Random {
public:
    explicit Random(unsigned seed) : engine(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    bool oneIn(int n) { return between(1, n) == 1; }
    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }
    // Any 32-bit pattern as a float: NaNs, infinities, subnormals, huge.
    float anyFloat()
    {
        u32 bits = (u32)engine();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int anyInt() { return (int)(u32)engine(); }

private:
    std::mt19937 engine;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Angles a caller might pass inside the contract: small, exact quarter
// turns, and large ones where single precision is coarse.
float contractAngle(Random& random)
{
    switch (random.between(0, 3)) {
    case 0: return random.uniform(-7.0f, 7.0f);
    case 1: return (float)(random.between(-8, 8) * M_PI / 2);
    case 2: return random.uniform(-1e6f, 1e6f);
    default: return (float)random.between(-1000, 1000) * 0.02f;
    }
}

float anyAngle(Random& random)
{
    const float special[] = {kNaN, -kNaN, kInfinity, -kInfinity, 0.0f, -0.0f,
                             1e-45f, std::numeric_limits<float>::max(), 524288.0f, 1e30f};
    if (random.oneIn(3))
        return special[random.between(0, std::size(special) - 1)];
    return random.anyFloat();
}

// The element count the renderers may read: bitmapX + (bitmapY + height)
// * width, 0 for an empty picture, and never more than the 65536 elements
// a 16-bit index reaches.
size_t readablePixels(u8 bitmapX, u8 bitmapY, u16 width, u8 height)
{
    if (width == 0 || height == 0)
        return 0;
    long long length = bitmapX + (long long)(bitmapY + height) * width;
    return (size_t)std::min(length, 65536LL);
}

struct PictureCall {
    u16 bufferX, bufferY;
    u8 bitmapX, bitmapY;
    u16 width;
    u8 height;
    float angle;
    Against against;

    std::string describe() const
    {
        std::ostringstream text;
        text.precision(9);
        text << "at " << bufferX << "," << bufferY << " offset " << int(bitmapX) << ","
             << int(bitmapY) << " size " << width << "x" << int(height) << " angle " << angle
             << (against == Against::start ? " (picture against its leading guard)" : "");
        return text.str();
    }
};

using PictureRoutine = void (*)(u16*, u16*, u16, u16, u16*, u8, u8, u16, u8, float);

// Draws one call with the routine and, when `oracle` is given, with the
// oracle onto an equal frame buffer; returns the first difference found.
// The source frame buffer has no hidden rows, so reading below row 191
// faults; the destinations keep 64, checked unchanged.
::testing::AssertionResult drawGuarded(PictureRoutine routine, PictureRoutine oracle,
                                       const PictureCall& c, guarded::Watchdog& watchdog)
{
    Picture picture(readablePixels(c.bitmapX, c.bitmapY, c.width, c.height), c.against,
                    c.width * 31u + c.height);
    Screen source("source frame buffer", 0, 0x4000);
    Screen drawn("destination frame buffer"), untouched("untouched copy");
    watchdog.run(c.describe(), [&] {
        routine(source.pixels(), drawn.pixels(), c.bufferX, c.bufferY, picture.data(), c.bitmapX,
                c.bitmapY, c.width, c.height, c.angle);
    });
    if (!drawn.hiddenRowsIntact())
        return ::testing::AssertionFailure()
               << c.describe() << ": stored below row 191, at " << drawn.firstHiddenChange();
    if (!std::isfinite(c.angle) && !drawn.sameMemory(untouched))
        return ::testing::AssertionFailure() << c.describe() << ": drew for a non-finite angle";
    if (oracle) {
        Screen expected("oracle's frame buffer");
        oracle(source.pixels(), expected.pixels(), c.bufferX, c.bufferY, picture.data(),
               c.bitmapX, c.bitmapY, c.width, c.height, c.angle);
        if (!drawn.sameMemory(expected))
            return ::testing::AssertionFailure() << c.describe() << ": differs from the oracle";
    }
    return ::testing::AssertionSuccess();
}

// A picture whose drawing box, at any angle, lies inside the visible area:
// the turned corners stay within half the diagonal of the centre.
PictureCall callInsideTheScreen(Random& random, int largestSide)
{
    PictureCall c{};
    c.width = random.between(0, largestSide);
    c.height = random.between(0, largestSide);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.angle = contractAngle(random);
    c.against = random.oneIn(2) ? Against::start : Against::end;
    int reach = (int)std::ceil(std::hypot(c.width, c.height) / 2) + 2;
    c.bufferX = reach - c.width / 2 + random.between(0, std::max(0, 255 - 2 * reach));
    c.bufferY = reach - c.height / 2 + random.between(0, std::max(0, 191 - 2 * reach));
    return c;
}

PictureCall anyCall(Random& random)
{
    PictureCall c{};
    bool nearTheScreen = random.oneIn(2);
    c.bufferX = nearTheScreen ? random.between(0, 300) : random.between(0, 65535);
    c.bufferY = nearTheScreen ? random.between(0, 250) : random.between(0, 65535);
    switch (random.between(0, 3)) {
    case 0: c.width = random.between(0, 40); break;
    case 1: c.width = random.between(0, 400); break;
    case 2: c.width = random.between(0, 65535); break;
    default: c.width = random.oneIn(2) ? 65535 : 0; break;
    }
    c.height = random.between(0, 255);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.angle = anyAngle(random);
    c.against = random.oneIn(2) ? Against::start : Against::end;
    return c;
}

// The oracles walk every position the long way; beyond this many they
// would only slow the suite down.
bool smallEnoughForTheOracle(const PictureCall& c)
{
    return std::isfinite(c.angle) && (long long)c.width * c.height <= 40000 &&
           c.width + c.height <= 600;
}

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

    Screen screen("frame buffer", 2);
    EXPECT_TRUE(screen.hiddenRowsIntact());
    screen.pixels()[Screen::kVisible + 256 + 3] ^= 1;
    EXPECT_EQ(screen.firstHiddenChange(), "row 193, column 3");
}

// The inverse- and forward-mapped rotations take the same arguments and
// share the same contract for them.
struct PictureRoutines {
    const char* name;
    PictureRoutine routine, oracle;
};

// Printed by name, so test listings do not show the pointers' bytes.
void PrintTo(const PictureRoutines& routines, std::ostream* out) { *out << routines.name; }

class GuardedPictureRoutine : public ::testing::TestWithParam<PictureRoutines> {};

TEST_P(GuardedPictureRoutine, InsideTheContractEqualsTheOracle)
{
    Random random(1);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 400; ++trial)
        ASSERT_TRUE(drawGuarded(GetParam().routine, GetParam().oracle,
                                callInsideTheScreen(random, 120), watchdog));
}

TEST_P(GuardedPictureRoutine, AnyArgumentsStayInBoundsAndEnd)
{
    Random random(2);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 400; ++trial) {
        PictureCall c = anyCall(random);
        ASSERT_TRUE(drawGuarded(GetParam().routine,
                                smallEnoughForTheOracle(c) ? GetParam().oracle : nullptr, c,
                                watchdog));
    }
}

// The widest and tallest picture turned by 45 degrees spans some 46,000
// positions each way, nearly all off the screen.
TEST_P(GuardedPictureRoutine, HugeBoxesFarOffTheScreenEndPromptly)
{
    guarded::Watchdog watchdog(kCallLimit);
    const PictureCall calls[] = {
        {100, 100, 255, 255, 65535, 255, 0.785398f, Against::end},
        {0, 0, 0, 0, 65535, 255, 2.0f, Against::start},
        {65535, 65535, 7, 9, 65535, 255, -0.5f, Against::end},
        {40000, 100, 0, 0, 30000, 255, 1.0f, Against::end},
    };
    for (const PictureCall& c : calls)
        EXPECT_TRUE(drawGuarded(GetParam().routine, nullptr, c, watchdog));
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, GuardedPictureRoutine,
    ::testing::Values(PictureRoutines{"drawRotatedBitMap", drawRotatedBitMap, referenceRotatedBitMap},
                      PictureRoutines{"drawBitmapWithBlanks", drawBitmapWithBlanks,
                                      referenceBitmapWithBlanks}),
    [](const ::testing::TestParamInfo<PictureRoutines>& info) { return info.param.name; });

struct LineCall {
    int x1, y1, x2, y2;
    std::string describe() const
    {
        return "line (" + std::to_string(x1) + ", " + std::to_string(y1) + ") to (" +
               std::to_string(x2) + ", " + std::to_string(y2) + ")";
    }
    long long length() const
    {
        return std::max(std::llabs((long long)x2 - x1), std::llabs((long long)y2 - y1));
    }
};

// Both draw with the same three rand results, as srand restarts the
// sequence; the oracle stores only the visible pixels of the path, so it
// is the expected result for any end points whose path it can walk.
::testing::AssertionResult drawLineGuarded(const LineCall& c, guarded::Watchdog& watchdog,
                                           bool withOracle)
{
    Screen drawn("line's frame buffer");
    srand(c.x1 ^ c.y2);
    watchdog.run(c.describe(), [&] { drawLine(drawn.pixels(), c.x1, c.y1, c.x2, c.y2); });
    if (!drawn.hiddenRowsIntact())
        return ::testing::AssertionFailure()
               << c.describe() << ": stored below row 191, at " << drawn.firstHiddenChange();
    if (withOracle) {
        Screen expected("oracle's frame buffer");
        srand(c.x1 ^ c.y2);
        referenceLine(expected.pixels(), c.x1, c.y1, c.x2, c.y2);
        if (!drawn.sameMemory(expected))
            return ::testing::AssertionFailure() << c.describe() << ": differs from the oracle";
    }
    return ::testing::AssertionSuccess();
}

TEST(GuardedLine, InsideTheContractEqualsTheOracle)
{
    Random random(5);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 1000; ++trial) {
        LineCall c{random.between(0, 255), random.between(0, 191), random.between(0, 255),
                   random.between(0, 191)};
        ASSERT_TRUE(drawLineGuarded(c, watchdog, true));
    }
}

int anyCoordinate(Random& random)
{
    switch (random.between(0, 3)) {
    case 0: return random.anyInt();
    case 1: return random.between(-2000, 2000);
    case 2: return random.oneIn(2) ? INT_MIN : INT_MAX;
    default: return random.between(-1, 256);
    }
}

TEST(GuardedLine, AnyEndPointsStayInBoundsAndEnd)
{
    Random random(6);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 2000; ++trial) {
        LineCall c{anyCoordinate(random), anyCoordinate(random), anyCoordinate(random),
                   anyCoordinate(random)};
        ASSERT_TRUE(drawLineGuarded(c, watchdog, c.length() <= 100000));
    }
}

struct BallCall {
    int x1, y1;
    float myRadius;
    std::string describe() const
    {
        std::ostringstream text;
        text.precision(9);
        text << "ball at (" << x1 << ", " << y1 << ") radius " << myRadius;
        return text.str();
    }
};

// drawBall and drawBackBall with the same square; with `withOracle` both
// must equal their oracles, else only the positions the screen test admits
// may change, to the ball's colour or to the source's pixel.
::testing::AssertionResult drawBallsGuarded(const BallCall& c, guarded::Watchdog& watchdog,
                                            bool withOracle)
{
    const u16 color = 0x8000 | (u16)(c.x1 * 7 + c.y1);
    Screen source("ball's source frame buffer", 0, 0x4000);
    Screen ball("ball's frame buffer"), restored("restored frame buffer"), before("untouched");
    watchdog.run(c.describe(), [&] {
        drawBall(ball.pixels(), c.x1, c.y1, c.myRadius, color);
        drawBackBall(source.pixels(), restored.pixels(), c.x1, c.y1, c.myRadius);
    });
    for (const Screen* screen : {&ball, &restored})
        if (!screen->hiddenRowsIntact())
            return ::testing::AssertionFailure() << c.describe() << ": stored below row 191, at "
                                                 << screen->firstHiddenChange();
    if (withOracle) {
        Screen expectedBall("oracle's ball"), expectedRestored("oracle's restore");
        referenceBall(expectedBall.pixels(), c.x1, c.y1, c.myRadius, color);
        referenceBackBall(source.pixels(), expectedRestored.pixels(), c.x1, c.y1, c.myRadius);
        if (!ball.sameMemory(expectedBall))
            return ::testing::AssertionFailure() << c.describe() << ": drawBall differs";
        if (!restored.sameMemory(expectedRestored))
            return ::testing::AssertionFailure() << c.describe() << ": drawBackBall differs";
        return ::testing::AssertionSuccess();
    }
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column) {
            bool admitted = column > 0 && row > 0;
            u16 wasThere = before.at(column, row);
            u16 stored = ball.at(column, row), put = restored.at(column, row);
            if ((stored != wasThere && (!admitted || stored != color)) ||
                (put != wasThere && (!admitted || put != source.at(column, row))))
                return ::testing::AssertionFailure()
                       << c.describe() << ": wrong store at " << column << ", " << row;
        }
    return ::testing::AssertionSuccess();
}

TEST(GuardedBalls, InsideTheContractEqualTheOracles)
{
    Random random(7);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 600; ++trial) {
        BallCall c{random.between(-300, 600), random.between(-300, 500),
                   random.oneIn(3) ? (float)random.between(-3, 200) : random.uniform(-3, 200)};
        ASSERT_TRUE(drawBallsGuarded(c, watchdog, true));
    }
}

TEST(GuardedBalls, AnyCentreAndRadiusStayOnTheScreenAndEnd)
{
    Random random(8);
    guarded::Watchdog watchdog(kCallLimit);
    for (int trial = 0; trial < 600; ++trial) {
        float myRadius = random.oneIn(2) ? random.anyFloat() : anyAngle(random);
        BallCall c{anyCoordinate(random), anyCoordinate(random), myRadius};
        ASSERT_TRUE(drawBallsGuarded(c, watchdog, false));
        if (std::isnan(myRadius)) {
            Screen untouched("untouched");
            Screen ball("ball's frame buffer");
            drawBall(ball.pixels(), c.x1, c.y1, myRadius, 0x8000);
            ASSERT_TRUE(ball.sameMemory(untouched)) << c.describe();
        }
    }
}

// Inside the contract (a sum of squares that fits an int) the distance is
// the oracle's bit for bit; for any other ints it is still the nearest
// float to the true distance, give or take the rounding of the sum.
TEST(GuardedDist, AnyIntsGiveTheDistance)
{
    Random random(9);
    for (int trial = 0; trial < 200000; ++trial) {
        bool near = trial % 2 == 0;
        int i = near ? random.between(-30000, 30000) : anyCoordinate(random);
        int j = near ? random.between(-30000, 30000) : anyCoordinate(random);
        int mx = near ? random.between(-30000, 30000) : anyCoordinate(random);
        int my = near ? random.between(-30000, 30000) : anyCoordinate(random);
        __int128 dx = (__int128)i - mx, dy = (__int128)j - my;
        __int128 sum = dx * dx + dy * dy;
        float got = dist(i, j, mx, my);
        if (sum <= INT_MAX) {
            ASSERT_EQ(got, referenceDist(i, j, mx, my)) << i << " " << j << " " << mx << " " << my;
        } else {
            long double exact = std::sqrt((long double)sum);
            ASSERT_TRUE(std::isfinite(got));
            ASSERT_LE(std::fabs((long double)got - exact), exact * 1e-6L)
                << i << " " << j << " " << mx << " " << my;
        }
    }
}

} // namespace
