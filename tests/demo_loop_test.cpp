// The animation loop's angle course and the frame delay, the latter on the
// host device started in-process and unpaced.
#include "prep.h"
#include "host/device.h"
#include "support/turn.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

TEST(AngleCourse, StepsLandOnKnownFloats)
{
    struct Mark {
        uint32_t steps;
        uint32_t bits;
    };
    const Mark marks[] = {{1, 0x3CA3D70A}, {1000, 0x41A0008C}, {1000000, 0x469A24E5}};
    float angle = 0;
    uint32_t taken = 0;
    for (const Mark& mark : marks) {
        for (; taken < mark.steps; ++taken)
            angle = nextAngle(angle);
        EXPECT_EQ(std::bit_cast<uint32_t>(angle), mark.bits) << "after " << mark.steps;
    }
}

TEST(AngleCourse, StopsAtTwoToTheNineteenth)
{
    float angle = 0;
    for (uint32_t taken = 0; taken < 22918662; ++taken)
        angle = nextAngle(angle);
    EXPECT_LT(angle, 524288.0f);
    angle = nextAngle(angle);
    EXPECT_EQ(angle, 524288.0f);
    for (int more = 0; more < 1000; ++more)
        angle = nextAngle(angle);
    EXPECT_EQ(angle, 524288.0f);
}

class Wait : public ::testing::Test {
protected:
    void SetUp() override { host::start(host::Options{}); }
    void TearDown() override { host::stop(); }
};

TEST_F(Wait, CountsVerticalBlanks)
{
    const u16 frames[] = {0, 1, 2, 65535};
    for (u16 milliSecs : frames) {
        uint64_t before = model::vblankCount();
        wait(milliSecs);
        EXPECT_EQ(model::vblankCount() - before, milliSecs);
    }
}

} // namespace
