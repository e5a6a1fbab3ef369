// The device's window: both screens stacked, scaled with nearest-neighbour
// sampling, the measured frame rate in the title.
#pragma once

#include <cstdint>
#include <string>

#include "display_watch.h"

namespace host {

// Opens the window `scale` times the screens' size; false with a message
// when there is no display to open it on. Every call to the display is
// watched (display_watch.h): while the window opens, `giveUp` ends a call
// given up; later, a signal powers the device off without the display and
// a display that does not answer ends the run as a lost one.
bool openWindow(int scale, std::string& error, GiveUpAction giveUp);
void closeWindow();
// closeWindow for on_exit, which gives the exit status: a display that
// does not answer then ends the process with that status at once.
void closeWindowAtExit(int status, void*);

// Shows 256 x 384 15-bit colours and handles the window's events. Returns
// false when the user switched the device off (window closed, Esc).
bool showInWindow(const uint16_t* screens);

} // namespace host
