// The frame delay, wait(), on the host device started in-process and
// unpaced.
#include "prep.h"
#include "host/device.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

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
