// The device's window: both screens stacked, scaled with nearest-neighbour
// sampling, the measured frame rate in the title.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Opens the window `scale` times the screens' size; false with a message
// when there is no display to open it on.
bool openWindow(int scale, std::string& error);
void closeWindow();

// Shows 256 x 384 15-bit colours and handles the window's events. Returns
// false when the user switched the device off (window closed, Esc).
bool showInWindow(const uint16_t* screens);

} // namespace host
