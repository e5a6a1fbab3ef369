// The drawing tables' cases as digests, one per case, that the host and the
// DS work out alike: the DS's drawing probe (tests/emulator/drawing_probe)
// runs them on the ARM9 (its code in the instruction TCM, as the demo's),
// tests/emulator/drawing_digests on the host, and check_drawing.py compares
// the two case by case. A digest covers the
// case's arguments (so that both sides made the same case) and everything
// the call wrote: the whole destination, its 64 rows past the screen too,
// or the values the routine returned.
#pragma once

#include "ds.h"

// One case's digests, as the DS leaves them in memory: four words, little
// endian, read by the host byte for byte.
struct CaseDigest {
    u32 table, index;
    u32 arguments, result;
};

// The memory the picture routines draw in and from. On the DS, video memory
// (the source and destination) and main RAM (the picture).
struct DigestBuffers {
    u16* source; // 256 x 192
    u16* dest; // 256 x 256: the screen's 192 rows and 64 below them
    u16* picture; // 65536 elements, as many as a 16-bit element number reaches
};

constexpr int kDestPixels = 256 * 256;
constexpr int kPicturePixels = 65536;

// Fills the source and the picture with the patterns every case reads.
void prepareDigestBuffers(const DigestBuffers& buffers);

// The tables: every row of draw_rows.h, the rotated renderer's once for
// each of the DS's kernels ("rotated/stepped/demoTurn", "blanks/...").
int digestTableCount();
const char* digestTableName(int table);
int digestTableCases(int table);

// How many of the table's cases the DS runs: all of them, or a fixed sample
// spread evenly over them, the k-th of `sample` being case k * cases /
// sample, where all of them would take the emulator too long.
int digestTableSample(int table);
int digestSampleCase(int table, int k);

// Runs case `index` of `table`.
CaseDigest digestCase(const DigestBuffers& buffers, int table, int index);
