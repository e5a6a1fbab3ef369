#include <csignal>
#include <cstring>

#include "backend.h"
#include "model/vram.h"
#include "registers.h"
#include "host_fixture.h"

namespace {

struct Placement {
    int bank;
    uint8_t vramcnt;
    uint32_t address; // 0 with `supported` false: the model refuses it
    bool supported;
};

std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << "bank " << model::bankLetter(p.bank) << " value 0x" << std::hex
               << int{p.vramcnt};
}

class BankPlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(BankPlacementTest, DecodesMstAndOffset)
{
    const Placement p = GetParam();
    const model::BankPlacement got = model::placeBank(p.bank, p.vramcnt);
    EXPECT_EQ(got.error == nullptr, p.supported) << (got.error ? got.error : "");
    if (p.supported) {
        EXPECT_EQ(got.address, p.address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, BankPlacementTest,
    ::testing::Values(Placement{0, 0x81, 0x06000000, true}, // A, main BG
                      Placement{1, 0x89, 0x06020000, true}, // B, main BG offset 1
                      Placement{2, 0x84, 0x06200000, true}, // C, sub BG
                      Placement{3, 0x99, 0x06060000, true}, // D, main BG offset 3
                      Placement{0, 0x80, 0x06800000, true}, // A, LCDC
                      Placement{3, 0x80, 0x06860000, true}, // D, LCDC
                      Placement{1, 0x8A, 0x06420000, true}, // B, main OBJ offset 1
                      Placement{3, 0x84, 0x06600000, true}, // D, sub OBJ
                      Placement{0, 0x85, 0x06000000, true}, // A ignores MST bit 2
                      Placement{0, 0x01, 0, true}, // not enabled: unmapped
                      Placement{0, 0x83, 0, false}, // texture memory
                      Placement{2, 0x82, 0, false}, // ARM7 memory
                      Placement{2, 0x87, 0, false}, // undefined MST
                      Placement{0, 0xA1, 0, false})); // undefined bits 5-6

TEST_F(HostDevice, StartsWithNoBankMapped)
{
    for (int bank = 0; bank < model::BANK_COUNT; ++bank) {
        EXPECT_EQ(model::vramBankAddress(bank), 0u) << model::bankLetter(bank);
        EXPECT_EQ(busRead8(REG_VRAMCNT_A + bank), 0u);
    }
}

TEST_F(HostDevice, BanksAppearAtTheAddressesTheirValuesName)
{
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    vramSetBankC(VRAM_C_SUB_BG);
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    const uintptr_t base[] = {0x06000000, 0x06020000, 0x06200000, 0x06060000};
    const uint8_t vramcnt[] = {0x81, 0x89, 0x84, 0x99};
    for (int bank = 0; bank < model::BANK_COUNT; ++bank) {
        EXPECT_EQ(busRead8(REG_VRAMCNT_A + bank), vramcnt[bank]);
        *at(base[bank]) = static_cast<u16>(0x1000 + bank);
        *at(base[bank] + model::BANK_SIZE - 2) = static_cast<u16>(0x2000 + bank);
        const uint16_t* contents = model::vramBankContents(bank);
        EXPECT_EQ(contents[0], 0x1000 + bank) << model::bankLetter(bank);
        EXPECT_EQ(contents[model::BANK_SIZE / 2 - 1], 0x2000 + bank) << model::bankLetter(bank);
    }
    // Banks A and B together make one continuous main background memory.
    EXPECT_EQ(model::vramRead16(0x0601FFFE), 0x2000);
    EXPECT_EQ(model::vramRead16(0x06020000), 0x1001);
    EXPECT_EQ(model::vramRead16(0x06040000), 0u); // between B and D: no bank
}

TEST_F(HostDevice, RemappingABankMovesItAndKeepsItsContents)
{
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    *at(0x06060010) = 0xBEEF;
    vramSetBankD(static_cast<VRAM_D_TYPE>(0)); // to LCDC, 0x06860000
    EXPECT_EQ(model::vramBankAddress(3), 0x06860000u);
    EXPECT_EQ(*at(0x06860010), 0xBEEF);
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    EXPECT_EQ(*at(0x06060010), 0xBEEF);
}

using HostDeviceDeathTest = HostDevice;

// A stray store dies by SIGSEGV; AddressSanitizer catches that signal and
// exits with its own report instead.
#if defined(__SANITIZE_ADDRESS__)
#define EXPECT_FAULTS(statement, address)                                                         \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "SEGV on unknown address 0x0*" address)
#else
#define EXPECT_FAULTS(statement, address)                                                         \
    EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), "")
#endif

TEST_F(HostDeviceDeathTest, UnmappedVramFaults)
{
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    *at(0x0603FFFE) = 1; // the last halfword of B is fine
    EXPECT_FAULTS(*at(0x06040000) = 1, "6040000");
    EXPECT_FAULTS(*at(0x06200000) = 1, "6200000");
}

TEST_F(HostDeviceDeathTest, OldPlaceFaultsAfterARemap)
{
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankA(static_cast<VRAM_A_TYPE>(0));
    EXPECT_FAULTS(*at(0x06000000) = 1, "6000000");
}

TEST(HostDeviceStop, UnmapsEveryBankAndForgetsContents)
{
    host::start(host::Options{});
    vramSetBankA(VRAM_A_MAIN_BG);
    *reinterpret_cast<volatile u16*>(0x06000000) = 7;
    host::stop();
    host::start(host::Options{});
    EXPECT_EQ(model::vramBankAddress(0), 0u);
    vramSetBankA(VRAM_A_MAIN_BG);
    EXPECT_EQ(*reinterpret_cast<volatile u16*>(0x06000000), 0);
    host::stop();
}

} // namespace
