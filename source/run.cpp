#include "prep.h"

void run(void)
{
    for (;;)
        swiWaitForVBlank();
}
