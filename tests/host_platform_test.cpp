// The platform cases of tests/platform, the very ones the probe ROM runs in
// the emulator, on the host device.
#include <vector>

#include "host_fixture.h"
#include "platform/expect_cases.h"

u32 casesVBlankCount(void) { return static_cast<u32>(model::vblankCount()); }

namespace {

TEST(HostPlatform, StartsAsTheDsStartupLeavesIt)
{
    host::start(host::Options{});
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAllCases(cases, startupCases(cases, PLATFORM_CASES_MAX));
    host::stop();
}

TEST(HostPlatform, OperationsAtTheirEdgesAsOnTheDs)
{
    host::start(host::Options{});
    std::vector<u8> large(0x400004);
    PlatformCase cases[PLATFORM_CASES_MAX];
    expectAllCases(cases, operationCases(cases, PLATFORM_CASES_MAX, large.data()));
    host::stop();
}

} // namespace
