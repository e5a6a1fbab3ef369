// The platform cases of tests/platform, the very ones the probe ROM runs in
// the emulator, on the host device.
#include <vector>

#include "host_fixture.h"
#include "platform/platform_cases.h"

u32 casesVBlankCount(void) { return static_cast<u32>(host::vblankCount()); }

namespace {

void expectAll(const PlatformCase* cases, int count)
{
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].observed, cases[i].expected) << cases[i].what;
}

TEST(HostPlatform, StartsAsTheDsStartupLeavesIt)
{
    host::start(host::Options{});
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAll(cases, startupCases(cases));
    host::stop();
}

TEST(HostPlatform, OperationsAtTheirEdgesAsOnTheDs)
{
    host::start(host::Options{});
    std::vector<u8> large(0x400004);
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAll(cases, operationCases(cases, large.data()));
    host::stop();
}

} // namespace
