// ndspack's inputs and its output, bounded and safe against what the paths
// turn out to name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ndspack {

// The whole of `path`, or a refusal once it proves longer than `limit`
// bytes: never more than limit + 1 bytes are read or held, so a device
// like /dev/zero or a huge sparse file is refused at once. `what` names
// the input in messages.
std::vector<uint8_t> readAtMost(const std::string& path, size_t limit, const std::string& what);

// Writes `bytes` to `path` whole or not at all (files/whole_file.h).
// `path` must be absent or a regular file: a device, a FIFO, a folder or a
// symbolic link is refused, never replaced. On failure nothing is left.
void writeReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace ndspack
