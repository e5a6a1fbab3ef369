#include "prep.h"

#include "splash_bounce_img_bin.h"
#include "zuvak_fun_img_bin.h"

u16* video_buffer1;
u16* video_buffer2;
u16* video_buffer4;

void prep(void)
{
    // Both engines: mode 5 with only background 3, a 16-bit bitmap.
    videoSetMode(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    videoSetModeSub(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    vramSetBankC(VRAM_C_SUB_BG);
    bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
    bgInitSub(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);

    // The off-screen copy of the upper screen's background starts where the
    // visible rows of the main bitmap end: row 192 of bank A, on into bank B.
    video_buffer1 = (u16*)0x06000000;
    video_buffer2 = (u16*)0x06018000;
    video_buffer4 = (u16*)0x06200000;

    splashImage(video_buffer1, (u32*)zuvak_fun_img_bin);
    splashImage(video_buffer2, (u32*)zuvak_fun_img_bin);
    splashImage(video_buffer4, (u32*)splash_bounce_img_bin);
}

// Waits `milliSecs` vertical blanks; the unit is display frames.
void wait(u16 milliSecs)
{
    if (milliSecs == 0)
        return;
    u16 z = 0;
    do {
        swiWaitForVBlank();
        z = z + 1;
    } while (z < milliSecs);
}
