// The demo's own loop, run() of source/run.cpp, followed pass by pass to
// where its angle stops and on past it. The loop's calls of the renderer and
// of the vertical-blank wait are wrapped at link time (-Wl,--wrap, see
// tests/CMakeLists.txt): the renderer's call only records what it was handed
// and the wait counts, so a pass costs a few dozen instructions and the 23
// million passes take about a second. The wait ends the loop, with an
// exception thrown through run(), after the last pass wanted.
#include "prep.h"
#include "click1_img_bin.h"
#include "support/child_process.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>

namespace {

constexpr long kStillPass = 22918663; // the first pass that draws 2^19
constexpr long kLastPass = kStillPass + 100000;
constexpr double kFramesPerSecond = 59.8261;

// The binades the angle passes through: from 2^kLowest up to 2^19, where it stops.
constexpr int kLowest = -6, kHighest = 19;
// The first binade that holds a step from one of its angles to another.
constexpr int kSteadyFrom = -5;

struct Binade {
    long firstPass = -1; // the first pass drawing an angle of at least 2^exponent
    double stepFromFirst = 0; // the step that pass's angle takes
    bool stepped = false; // whether a step has been seen inside it
    double step = 0; // the step from one angle of the binade to the next one in it
    long otherSteps = 0; // steps inside it that differ from `step`
};

// What the wrapped calls saw, over the whole run.
struct Course {
    long passes = 0, waits = 0;
    float angle = 0; // the angle of the latest pass
    float first = -1; // of pass 0
    long lastChange = 0; // the last pass whose angle differs from the one before
    long decreases = 0, wrongArguments = 0, outOfOrder = 0;
    Binade binades[kHighest - kLowest + 1];
    struct Mark {
        long pass;
        float angle;
    } marks[6] = {{1, 0},          {1000, 0},     {1000000, 0}, {kStillPass - 1, 0},
                  {kStillPass, 0}, {kLastPass, 0}};
    Binade& binade(int exponent) { return binades[exponent - kLowest]; }
};
Course course;

// The loop's frame buffers: two pairs, the second taken up after the first
// wait, so that a loop that read the globals only once would draw into the
// first.
u16 firstScreen[2], secondScreen[2];

struct LoopStopped {};

int exponentOf(float angle) { return std::ilogb(angle); }

void recordStep(float before, float after, long pass)
{
    Course& c = course;
    if (after != before)
        c.lastChange = pass;
    if (after < before)
        c.decreases++;
    const double step = (double)after - (double)before; // exact for floats this close
    if (before > 0 && exponentOf(before) == exponentOf(after) && exponentOf(before) >= kLowest) {
        Binade& b = c.binade(exponentOf(before));
        if (!b.stepped) {
            b.stepped = true;
            b.step = step;
        } else if (step != b.step) {
            b.otherSteps++;
        }
    }
    for (int e = kLowest; e <= kHighest; e++) {
        Binade& b = c.binade(e);
        if (b.firstPass == pass - 1)
            b.stepFromFirst = step;
        if (b.firstPass < 0 && after >= std::ldexp(1.0f, e))
            b.firstPass = pass;
    }
}

} // namespace

extern "C" void __wrap__Z17drawRotatedBitMapPtS_ttS_hhthf(u16* source, u16* dest, u16 bufferX,
                                                          u16 bufferY, u16* bitmap, u8 bitmapX,
                                                          u8 bitmapY, u16 width, u8 height,
                                                          float angle)
{
    Course& c = course;
    const long pass = c.passes++;
    u16* screens = c.waits == 0 ? firstScreen : secondScreen;
    if (source != &screens[1] || dest != &screens[0] || bufferX != 50 || bufferY != 80 ||
        bitmap != (const u16*)click1_img_bin || bitmapX != 0 || bitmapY != 0 || width != 86 ||
        height != 77)
        c.wrongArguments++;
    if (c.waits != pass) // draw, step, wait: pass k draws after k waits
        c.outOfOrder++;
    if (pass == 0)
        c.first = angle;
    else
        recordStep(c.angle, angle, pass);
    c.angle = angle;
    for (Course::Mark& mark : c.marks)
        if (mark.pass == pass)
            mark.angle = angle;
}

extern "C" void __wrap_swiWaitForVBlank(void)
{
    if (++course.waits > kLastPass)
        throw LoopStopped{};
    if (course.waits == 1) {
        video_buffer1 = &secondScreen[0];
        video_buffer2 = &secondScreen[1];
    }
}

namespace {

class DemoCourse : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        video_buffer1 = &firstScreen[0];
        video_buffer2 = &firstScreen[1];
        try {
            run();
        } catch (const LoopStopped&) {
        }
    }
};

TEST_F(DemoCourse, EveryPassDrawsWithTheLoopsArgumentsThenWaits)
{
    EXPECT_EQ(course.passes, kLastPass + 1);
    EXPECT_EQ(course.wrongArguments, 0);
    EXPECT_EQ(course.outOfOrder, 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(course.first), 0u) << "the first pass draws at exactly 0";
    EXPECT_EQ(course.decreases, 0);
}

TEST_F(DemoCourse, AngleLandsOnKnownFloats)
{
    const struct {
        long pass;
        uint32_t bits;
    } known[] = {{1, 0x3CA3D70A},
                 {1000, 0x41A0008C},
                 {1000000, 0x469A24E5},
                 {kStillPass, 0x49000000},
                 {kLastPass, 0x49000000}};
    for (const auto& k : known) {
        bool found = false;
        for (const Course::Mark& mark : course.marks) {
            if (mark.pass != k.pass)
                continue;
            found = true;
            EXPECT_EQ(std::bit_cast<uint32_t>(mark.angle), k.bits)
                << "pass " << k.pass << " draws " << mark.angle;
        }
        EXPECT_TRUE(found) << "pass " << k.pass << " is not recorded";
    }
}

TEST_F(DemoCourse, AngleStandsStillFromTwoToTheNineteenth)
{
    EXPECT_LT(course.marks[3].angle, 524288.0f);
    EXPECT_EQ(course.lastChange, kStillPass);
    EXPECT_EQ(course.angle, 524288.0f) << "after " << kLastPass - kStillPass << " more passes";
}

// The course by ranges of the angle: inside each, every step that stays in
// one binade is the same whole number of float spacings, the range's.
// Below 8192 that is within 0.00005 of 0.02, from the first binade that
// holds such a step (pass 0 draws 0, and below 2^-5 every step crosses a
// power of two); then 0.01953125, 0.0234375, 0.015625, 0.03125 and, from
// 2^19 on, nothing.
TEST_F(DemoCourse, CourseKeepsItsStepInEachRange)
{
    const struct {
        int fromExponent, toExponent; // the binades 2^from up to below 2^to
        double step;
        long firstPass; // the first pass at 2^from or above
    } ranges[] = {
        {-5, -4, 0x1.47ae14p-6, 2},  {-4, -3, 0x1.47ae18p-6, 4},   {-3, -2, 0x1.47ae1p-6, 7},
        {-2, -1, 0x1.47ae2p-6, 13},  {-1, 3, 0x1.47aep-6, 25},     {3, 6, 0x1.47bp-6, 401},
        {6, 7, 0x1.47ap-6, 3200},    {7, 8, 0x1.47cp-6, 6401},     {8, 9, 0x1.478p-6, 12800},
        {9, 13, 0x1.48p-6, 25607},   {13, 16, 0.01953125, 409232}, {16, 17, 0.0234375, 3345245},
        {17, 18, 0.015625, 6141447}, {18, 19, 0.03125, 14530055},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(::testing::Message() << "from 2^" << r.fromExponent);
        EXPECT_EQ(course.binade(r.fromExponent).firstPass, r.firstPass);
        if (r.toExponent <= 13) {
            EXPECT_NEAR(r.step, 0.02, 0.00005);
        }
        for (int e = r.fromExponent; e < r.toExponent; e++) {
            const Binade& b = course.binade(e);
            EXPECT_TRUE(b.stepped) << "2^" << e;
            EXPECT_EQ(b.step, r.step) << "2^" << e;
            EXPECT_EQ(b.otherSteps, 0) << "2^" << e;
        }
    }
    const Binade& still = course.binade(kHighest);
    EXPECT_EQ(still.firstPass, kStillPass);
    EXPECT_EQ(still.stepFromFirst, 0.0);
}

// The account of the turn in docs/demo.md: its speed against 0.02 a frame from each
// angle on, and when that angle is first shown (frame = pass + 1, at the
// DS's frame rate), to the precision it gives.
TEST_F(DemoCourse, DocumentedTurnSpeedsAndTimes)
{
    const struct {
        int exponent;
        double hours; // to one decimal
        double percent; // the speed's change: to 0.1 below 10%, else to whole percents
    } told[] = {
        {13, 1.9, -2.3}, {16, 15.5, 17}, {17, 28.5, -22}, {18, 67.5, 56}, {19, 106.4, -100}};
    for (int e = kSteadyFrom; e < 13; e++) // within 0.1% for the first 1.9 hours
        EXPECT_LT(std::fabs(course.binade(e).step / 0.02 - 1), 0.001) << "2^" << e;
    for (const auto& t : told) {
        SCOPED_TRACE(::testing::Message() << "from 2^" << t.exponent);
        const Binade& b = course.binade(t.exponent);
        const double hours = (double)(b.firstPass + 1) / kFramesPerSecond / 3600;
        EXPECT_EQ(std::round(hours * 10), std::round(t.hours * 10)) << hours << " hours";
        const double change = (b.stepFromFirst / 0.02 - 1) * 100;
        const double shown =
            std::fabs(change) < 10 ? std::round(change * 10) / 10 : std::round(change);
        EXPECT_EQ(shown, t.percent) << change << "%";
    }
    EXPECT_EQ(course.binade(kHighest).firstPass + 1, 22918664) << "the frame the turn stops";
}

// scripts/angle-course works the course out without taking every step; its
// table must tell the run's: for each power of two the first frame at it
// and the step from there.
TEST_F(DemoCourse, AngleCourseScriptTellsTheRunsCourse)
{
    ScratchFolder folder("demo_course");
    child_process::Launch launch;
    launch.arguments = {DSSPIN_ANGLE_COURSE};
    launch.output = folder.path() / "table";
    launch.errors = folder.path() / "errors";
    ASSERT_EQ(child_process::run(DSSPIN_PYTHON, launch), 0)
        << child_process::readText(launch.errors);
    std::istringstream table(child_process::readText(launch.output));
    const std::regex row(R"( *([0-9.]+) +([0-9,]+) +[0-9.]+ +([0-9.]+) +[0-9.]+)");
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        const int exponent = std::ilogb(std::stod(m[1]));
        std::string frame = m[2];
        std::erase(frame, ',');
        SCOPED_TRACE(line);
        ASSERT_GE(exponent, kLowest);
        ASSERT_LE(exponent, kHighest);
        const Binade& b = course.binade(exponent);
        EXPECT_EQ(std::stol(frame), b.firstPass + 1);
        EXPECT_NEAR(std::stod(m[3]), b.stepFromFirst, 0.6e-9);
        rows++;
    }
    EXPECT_EQ(rows, kHighest - kLowest + 1) << "rows read from scripts/angle-course";
}

} // namespace
