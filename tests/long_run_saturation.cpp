// The demo's loop run unpaced on the host device, in-process, past the pass
// where the angle stops changing (2^19 radians, after 22,918,663 steps),
// and on for more passes. It must get there without a fault, draw the
// first still pass as the plain oracle does, and from then on leave video
// memory exactly as that pass left it: the picture stands still while the
// loop goes on. Along the way every 100,000th pass is checked against the
// oracle too. Takes minutes; run by scripts/long-run-saturation, not CI.
//
//   long_run_saturation [PASSES_AFTER_SATURATION [LAST_PASS]]
//
// PASSES_AFTER_SATURATION defaults to 1000; a LAST_PASS before saturation
// ends the run there, which checks the harness itself in a few minutes.
#include "prep.h"
#include "click1_img_bin.h"
#include "host/device.h"
#include "reference/rotated_reference.h"
#include "support/turn.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kScreen = 256 * 192;

// The pass that first draws the still angle: the loop's own course, worked
// out here as it works it (added in double, rounded to float).
uint64_t firstStillPass(float& stillAngle)
{
    float angle = 0;
    uint64_t steps = 0;
    for (;;) {
        float next = nextAngle(angle);
        if (next == angle)
            break;
        angle = next;
        ++steps;
    }
    stillAngle = angle;
    return steps + 1; // pass k draws the angle after k - 1 steps
}

struct Course {
    uint64_t stillPass = 0, lastPass = 0;
    float stillAngle = 0;
    float angle = 0; // the angle the current pass drew
    std::vector<u16> beforeCheck, still, background, lower;
    int failures = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};
Course course;

std::vector<u16> copyOf(const u16* pixels) { return {pixels, pixels + kScreen}; }

void expectSame(const std::vector<u16>& expected, const u16* pixels, const char* what,
                uint64_t pass)
{
    for (int k = 0; k < kScreen; ++k)
        if (pixels[k] != expected[k]) {
            std::printf("FAIL: pass %llu: %s differs at column %d, row %d\n",
                        (unsigned long long)pass, what, k % 256, k / 256);
            ++course.failures;
            return;
        }
}

bool checkedAgainstTheOracle(uint64_t pass)
{
    return pass <= 3 || pass % 100000 == 0 || pass == course.stillPass;
}

// Called once per pass, after the pass has drawn.
bool afterPass(const uint16_t*)
{
    const uint64_t pass = model::frameCount();
    if (pass == 1) {
        course.background = copyOf(video_buffer2);
        course.lower = copyOf(video_buffer4);
        // What prep left on the upper screen before the first pass drew.
        course.beforeCheck = course.background;
    }
    if (checkedAgainstTheOracle(pass)) {
        std::vector<u16> expected = course.beforeCheck;
        referenceRotatedBitMap(course.background.data(), expected.data(), 50, 80,
                               (u16*)click1_img_bin, 0, 0, 86, 77, course.angle);
        expectSame(expected, video_buffer1, "the pass against the oracle", pass);
    }
    if (checkedAgainstTheOracle(pass + 1))
        course.beforeCheck = copyOf(video_buffer1);
    if (pass == course.stillPass)
        course.still = copyOf(video_buffer1);
    if (pass > course.stillPass)
        expectSame(course.still, video_buffer1, "the upper screen after saturation", pass);
    if (pass % 1000000 == 0) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - course.started)
                .count();
        std::printf("pass %llu of %llu, %.0f s\n", (unsigned long long)pass,
                    (unsigned long long)course.lastPass, seconds);
        std::fflush(stdout);
    }
    course.angle = nextAngle(course.angle);
    return course.failures == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows at once in a log file
    const uint64_t after = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
    course.stillPass = firstStillPass(course.stillAngle);
    course.lastPass = course.stillPass + after;
    if (argc > 2)
        course.lastPass = std::strtoull(argv[2], nullptr, 10);
    std::printf("the angle stops at %.1f from pass %llu; running %llu passes\n", course.stillAngle,
                (unsigned long long)course.stillPass, (unsigned long long)course.lastPass);

    host::Options options;
    options.paced = false;
    options.powerOffAtFrame = course.lastPass;
    options.onFrame = afterPass;
    host::start(options);
    int status = 0;
    try {
        prep();
        run();
    } catch (const model::PoweredOff& off) {
        status = off.status;
    }
    if (model::frameCount() != course.lastPass) {
        std::printf("FAIL: stopped after pass %llu\n", (unsigned long long)model::frameCount());
        ++course.failures;
    }
    if (course.lastPass <= course.stillPass)
        std::printf("note: stopped before saturation, which is not checked\n");
    expectSame(course.background, video_buffer2, "the off-screen background", course.lastPass);
    expectSame(course.lower, video_buffer4, "the lower screen", course.lastPass);
    host::stop();
    std::printf("%s\n",
                course.failures == 0 && status == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return course.failures == 0 && status == 0 ? 0 : 1;
}
