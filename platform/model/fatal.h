// A use of the device that the model cannot honour: the program is wrong or
// needs hardware the model leaves out, so it stops with a clear message.
#pragma once

namespace model {

// The name the device's messages and window carry: the running program's,
// so that each example speaks as itself.
const char* programName();

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace model
