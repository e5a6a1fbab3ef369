// What swiWaitForVBlank does on the device: present the frame, then return
// at the next vertical blank (or power off).
#pragma once

namespace host {

// Fatal when the device is not started; `operation` names the caller.
void requireRunning(const char* operation);

void presentAndWaitForVBlank();

} // namespace host
