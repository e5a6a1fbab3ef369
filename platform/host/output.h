// The files the device writes: raw VRAM dumps and PNG screenshots. Every
// file is written whole or not at all (see files/whole_file.h), so a reader never
// sees a half-written one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Banks A, B, C and D in this order, 131072 bytes each.
bool writeVramDump(const char* path, std::string& error);

// Both screens stacked (256 x 384), 8-bit RGB PNG.
bool writeScreenshot(const char* path, const uint16_t* screens, std::string& error);
// The same in two steps, for a recording that encodes frames on other
// threads than the one writing them: the PNG's bytes (false with libpng's
// reason in `why`), then the file, written whole.
bool encodeScreenshot(const uint16_t* screens, std::vector<uint8_t>& png, std::string& why);
bool writeEncodedFile(const char* path, const std::vector<uint8_t>& contents, std::string& error);

// The same as new files in an open folder, whatever its path names by
// then; a name already there, or one that appears meanwhile, is never
// replaced ("File exists"). Messages name the file as `shown`.
bool writeNewScreenshot(int folder, const char* name, const std::string& shown, const uint16_t* screens, std::string& error);
bool writeNewEncodedFile(int folder, const char* name, const std::string& shown, const std::vector<uint8_t>& contents,
                         std::string& error);

// Checks before the run that `path` can later be written: its folder exists
// and takes a new file, and what the path names (through a symbolic link:
// the link's file) is nothing or a regular file that can be replaced.
bool checkWritableFile(const char* path, std::string& error);

} // namespace host
