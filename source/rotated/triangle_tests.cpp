/*
 * Walks the box position by position: those inside either half of the turned outline go to
 * putTurnedBack, the others get the background pixel.
 */
#include "rotated/triangle_tests.h"

#include "dsspin/draw.h"

namespace dsspin::detail {

void drawByTriangleTests(const RotatedCall& c)
{
    const int* xN = c.xN;
    const int* yN = c.yN;
    for (int y = c.top; y <= c.bottom; y++) {
        int row = c.bufferY + y;
        float rowSine = (float)(y - c.cy) * c.sine;
        float rowCosine = (float)(y - c.cy) * c.cosine;
        for (int x = c.left; x <= c.right; x++) {
            int column = c.bufferX + x;
            u16* dest = c.dest + row * 256 + column;
            const u16* source = c.source + row * 256 + column;
            // The halves share the diagonal between corners 0 and 2; with counter-clockwise
            // corners, points on it are outside both.
            if (insideTriangle(xN[0], xN[1], xN[2], yN[0], yN[1], yN[2], x, y) ||
                insideTriangle(xN[2], xN[3], xN[0], yN[2], yN[3], yN[0], x, y)) {
                // Inside the outline, column 0 and row 0 keep what dest holds, not even
                // background.
                if (column > 0 && row > 0) { // the rest of the screen test holds in the box
                    float dx = (float)(x - c.cx);
                    putTurnedBack(c, dx * c.cosine, dx * c.sine, rowSine, rowCosine, dest, source);
                }
            } else {
                *dest = *source;
            }
        }
    }
}

} // namespace dsspin::detail
