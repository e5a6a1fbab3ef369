// A started host device per test: headless, unpaced, never powering off.
#pragma once

#include <gtest/gtest.h>

#include "ds.h"
#include "host/device.h"

class HostDevice : public ::testing::Test {
protected:
    void SetUp() override { host::start(host::Options{}); }
    void TearDown() override { host::stop(); }

    // The program's view of VRAM at a DS address.
    static volatile u16* at(uintptr_t address) { return reinterpret_cast<volatile u16*>(address); }
};
