// The start-up's check of the outputs a command line names, before the run:
// each can be written, no two are one file, and the --record folder holds
// no frames of an earlier run. Checking makes nothing: a refused run
// leaves the file system as it found it.
#pragma once

#include <string>

#include "model/options.h"

namespace host {

bool checkOutputs(const model::CommandLine& line, std::string& error);

// The last step before the run: makes the --record folder if it is
// missing. A folder that appeared since the check (another run made it at
// the same moment) is taken if it still holds no frames.
bool createOutputs(const model::CommandLine& line, std::string& error);

} // namespace host
