/*
 * Puts the arguments of one drawing call into words, so that a test can name the call it is
 * running or has seen fail.
 */
#include "draw_calls.h"

#include <sstream>

using guarded::Against;

std::string PictureCall::describe() const
{
    std::ostringstream text;
    // Nine significant digits tell any two floats apart, so the call can be made again from its
    // text; the hexadecimal form gives the angle exactly.
    text.precision(9);
    text << "at " << bufferX << "," << bufferY << " offset " << int(bitmapX) << "," << int(bitmapY)
         << " size " << width << "x" << int(height) << " angle " << angle << " (" << std::hexfloat
         << angle << std::defaultfloat << ")"
         << (against == Against::start ? ", picture against its leading guard" : "");
    return text.str();
}

std::string LineCall::describe() const
{
    std::ostringstream text;
    text << "line (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << "), rand "
         << randResults[0] << " " << randResults[1] << " " << randResults[2];
    return text.str();
}

std::string BallCall::describe() const
{
    std::ostringstream text;
    text.precision(9);
    text << "ball at (" << x1 << ", " << y1 << ") radius " << myRadius;
    return text.str();
}
