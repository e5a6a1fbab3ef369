// A program for the host device that maps bank A as the main background,
// then stores a pixel where STRAY_STORE_AT says (a hex address), or raises
// SIGSEGV itself when it says "raise".
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "ds.h"

int main()
{
    vramSetBankA(VRAM_A_MAIN_BG);
    const char* at = std::getenv("STRAY_STORE_AT");
    if (!at)
        return 2;
    if (std::strcmp(at, "raise") == 0)
        std::raise(SIGSEGV);
    else
        *reinterpret_cast<volatile u16*>(std::strtoull(at, nullptr, 16)) = 0x7FFF;
    return 0;
}
