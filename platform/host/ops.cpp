// The platform operations of ds.h, acting on the modelled registers and VRAM
// the way the hardware would. Values the model does not cover stop the
// program with a message instead of being shown wrongly.
#include "ds.h"

#include <cstdint>
#include <string>

#include "dma.h"
#include "fatal.h"
#include "registers.h"
#include "device.h"
#include "vblank.h"
#include "vram.h"

namespace {

// Why the model cannot show a display-control value, or null if it can.
const char* unmodelledDisplayControl(uint32_t value, bool mainEngine)
{
    // Display mode sits in bits 16-17: 0x10805 gives 1, which goes on to the layer checks below,
    // while 0x20000 gives 2 and is refused.
    const uint32_t displayMode = (value >> 16) & 3;
    if (displayMode > 1)
        return mainEngine ? "VRAM and main-memory display are not modelled"
                          : "the sub engine has no display mode above 1";
    if (displayMode == 0)
        return nullptr; // off: the screen is white whatever else is set
    // The mask covers bits 8-15 except bit 11, the enable bit of background 3, so 0x10805 passes
    // and 0x10905 (bit 8 set too) is refused.
    if (value & 0xF700)
        return "only background 3 is modelled (no other layers, sprites or windows)";
    const uint32_t bgMode = value & 7;
    // The mode matters only when background 3 is on; with bit 11 clear any mode from 0 to 7
    // passes.
    if ((value & 0x800) && (bgMode < 3 || bgMode > 5))
        return "background 3 is modelled only as an extended background (modes 3-5)";
    return nullptr;
}

void setDisplayControl(const char* operation, host::EngineRegisters& engine, uint32_t value,
                       bool mainEngine)
{
    host::requireRunning(operation);
    if (const char* why = unmodelledDisplayControl(value, mainEngine))
        host::fatal("%s(0x%X): %s", operation, value, why);
    // Reached only by values the model can show, so a refused one never lands in the register.
    engine.dispcnt = value;
}

// Maps the bank first and records the control value only once that succeeded, so the register and
// the mapping agree. The enable bit is added here whether or not the caller set it.
void setBank(const char* operation, int bank, unsigned value)
{
    host::requireRunning(operation);
    const uint8_t vramcnt = static_cast<uint8_t>(value) | host::VRAMCNT_ENABLE;
    std::string error;
    // The range test must come first: the cast above keeps only the low 8 bits, so 0x181 would
    // otherwise be mapped as 0x81. It also skips the mapping, which leaves `error` empty, hence
    // the message of its own below.
    if (value > 0xFF || !host::vramMapBank(bank, vramcnt, error))
        host::fatal("%s(0x%X): %s", operation, value,
                    value > 0xFF ? "not a bank-control value" : error.c_str());
    host::registers().vramcnt[bank] = vramcnt;
}

int initBackground(const char* operation, host::EngineRegisters& engine, int layer, BgType type,
                   BgSize size, int mapBase)
{
    host::requireRunning(operation);
    if (layer != 3)
        host::fatal("%s: layer %d: only background 3 is modelled", operation, layer);
    // Bit 18 of the size lies above the 16 bits that reach the register, so it serves only as a
    // check here.
    if (type != BgType_Bmp16 || !(static_cast<uint32_t>(size) & (1u << 18)))
        host::fatal("%s: type %d, size 0x%X: only 16-bit bitmaps are modelled", operation,
                    static_cast<int>(type), static_cast<unsigned>(size));
    if (mapBase < 0 || mapBase > 31)
        host::fatal("%s: map base %d is outside 0-31", operation, mapBase);
    // The map base goes into bits 8-12: base 31 becomes 0x1F00. The range check above keeps it
    // from spilling into the bits beyond.
    engine.bg3cnt = static_cast<uint16_t>((static_cast<uint32_t>(size) & 0xFFFF) |
                                          (static_cast<uint32_t>(mapBase) << 8));
    // The matrix is 8.8 fixed point, so 0x100 is 1.0: the bitmap starts unscaled and unrotated
    // with its origin at the top left, whatever an earlier set-up left in these registers.
    engine.bg3pa = 0x100;
    engine.bg3pb = 0;
    engine.bg3pc = 0;
    engine.bg3pd = 0x100;
    engine.bg3x = 0;
    engine.bg3y = 0;
    return layer;
}

} // namespace

void videoSetMode(u32 mode) { setDisplayControl("videoSetMode", host::registers().main, mode, true); }

void videoSetModeSub(u32 mode)
{
    setDisplayControl("videoSetModeSub", host::registers().sub, mode, false);
}

void vramSetBankA(VRAM_A_TYPE a) { setBank("vramSetBankA", 0, a); }
void vramSetBankB(VRAM_B_TYPE b) { setBank("vramSetBankB", 1, b); }
void vramSetBankC(VRAM_C_TYPE c) { setBank("vramSetBankC", 2, c); }
void vramSetBankD(VRAM_D_TYPE d) { setBank("vramSetBankD", 3, d); }

int bgInit(int layer, BgType type, BgSize size, int mapBase, int /*tileBase: unused by bitmaps*/)
{
    return initBackground("bgInit", host::registers().main, layer, type, size, mapBase);
}

int bgInitSub(int layer, BgType type, BgSize size, int mapBase, int /*tileBase*/)
{
    // Sub-engine backgrounds are numbered after the main engine's four, so layer 3 returns 7 here
    // and 3 from bgInit.
    return initBackground("bgInitSub", host::registers().sub, layer, type, size, mapBase) + 4;
}

void dmaCopy(const void* source, void* dest, u32 size)
{
    host::requireRunning("dmaCopy");
    host::dmaCopyHalfwords(host::registers().dma3, source, dest, size);
}

void swiWaitForVBlank(void)
{
    host::requireRunning("swiWaitForVBlank");
    const host::Registers& r = host::registers();
    // With the interrupt off the BIOS wait would never return on hardware.
    if (!(r.dispstat & host::DISPSTAT_VBLANK_IRQ) || !(r.ie & host::IE_VBLANK) || !(r.ime & 1))
        host::fatal("swiWaitForVBlank: the vertical-blank interrupt is off, so it would never return");
    host::presentAndWaitForVBlank();
}
