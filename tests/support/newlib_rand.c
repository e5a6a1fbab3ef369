/* rand and srand as newlib, the DS build's C library, has them, preloaded
   into a host program whose picture depends on rand, so that it draws what
   the DS image draws. */
#include <stdint.h>
#include <stdlib.h>

static uint64_t next = 1;

void srand(unsigned seed) { next = seed; }

int rand(void)
{
    next = next * 6364136223846793005ULL + 1;
    return (int)((next >> 32) & RAND_MAX);
}
