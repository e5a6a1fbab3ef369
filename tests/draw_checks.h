// One call of each drawing routine on guarded memory (support/guarded.h),
// checked for safety and, where asked, against the plain oracle in
// reference/ bit for bit. The comparison and safety tables share these.
#pragma once

#include "draw_calls.h"
#include "ds.h"
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// A call that should take microseconds to milliseconds; the limit only
// catches a call that walks a huge area or never ends.
constexpr std::chrono::milliseconds kCallLimit{5000};

using PictureRoutine = void (*)(u16*, u16*, u16, u16, u16*, u8, u8, u16, u8, float);

// The routine's result on a picture of exactly the elements it may read:
// nothing stored below row 191, nothing drawn for a non-finite angle, and
// with `oracle` the oracle's frame buffer bit for bit.
::testing::AssertionResult checkPictureCall(PictureRoutine routine, PictureRoutine oracle,
                                            const PictureCall& c, guarded::Watchdog& watchdog);

// The oracles walk every position the long way; beyond this many they
// would only slow the suite down.
bool smallEnoughForTheOracle(const PictureCall& c);

// The line's stores: the closed form of its lagging path, clipped to the
// visible area, in the colour of its rand results, rand called exactly
// three times wherever the points lie, and with `withOracle`
// the oracle's frame buffer bit for bit.
::testing::AssertionResult checkLine(const LineCall& c, bool withOracle,
                                     guarded::Watchdog& watchdog);

// drawBall and drawBackBall with the same square: only positions that pass
// the screen test change, to the ball's colour or to the source's pixel,
// every stored position is one restored, a NaN radius draws nothing, and
// with `withOracle` both equal their oracles.
::testing::AssertionResult checkBalls(const BallCall& c, bool withOracle,
                                      guarded::Watchdog& watchdog);

// dist equals the oracle where the sum of squares fits an int; for any
// other ints it is still the true distance, give or take float rounding.
::testing::AssertionResult checkDist(const DistCall& c);
