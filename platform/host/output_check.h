// The start-up's check of the outputs a command line names, before the run:
// each can be written, and no two are one file.
#pragma once

#include <string>

#include "options.h"

namespace host {

// Creates the --record folder if needed; on failure, with `error` set,
// leaves nothing it made.
bool checkOutputs(const CommandLine& line, std::string& error);

// For a run refused after the check: removes the --record folder the check
// created, if it is still empty.
void removeCreatedOutputs();

} // namespace host
