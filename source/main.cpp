#include "prep.h"

int main(void)
{
    prep();
    run(); // never returns
    return 0;
}
