// The device's window: both screens stacked, scaled by the largest whole
// number that fits with nearest-neighbour sampling (square pixels), centred;
// the measured frame rate in the title, or "paused". Its keys are the
// table model::windowKeys, which --help lists: pause and resume, one more
// frame while paused, fullscreen, a screenshot into the folder the program
// was started from, and power-off, as closing the window does.
#pragma once

#include <cstdint>
#include <string>

#include "display_watch.h"

namespace host {

// Opens the window `scale` times the screens' size, or at the largest scale
// that fits the screen (saying so); false with a message when there is no
// display to open it on. Every call to the display is watched
// (display_watch.h): while the window opens, `giveUp` ends a call given up;
// later, a signal powers the device off without the display and a display
// that does not answer ends the run as a lost one.
bool openWindow(int scale, std::string& error, GiveUpAction giveUp);
void closeWindow();
// closeWindow for on_exit, which gives the exit status: a display that
// does not answer then ends the process with that status at once.
void closeWindowAtExit(int status, void*);

// Shows 256 x 384 15-bit colours and handles the window's events. Returns
// false when the user switched the device off (window closed, Esc).
bool showInWindow(const uint16_t* screens);

// While the device is paused: waits a little for the window's events and
// handles them.
void waitInWindow();

} // namespace host
