// The files the device writes: raw VRAM dumps and PNG screenshots. Every
// file is written under a temporary name and renamed into place, so a
// reader never sees a half-written one.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Banks A, B, C and D in this order, 131072 bytes each.
bool writeVramDump(const char* path, std::string& error);

// Both screens stacked (256 x 384), 8-bit RGB PNG.
bool writeScreenshot(const char* path, const uint16_t* screens, std::string& error);

// Checks before the run that `path` can later be written: its folder exists
// and takes a new file, and the path is not a folder.
bool checkWritableFile(const char* path, std::string& error);
// Creates `dir` if missing and checks that it takes new files.
bool checkWritableFolder(const char* dir, std::string& error);

} // namespace host
