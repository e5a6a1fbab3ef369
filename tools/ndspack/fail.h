// ndspack reports every refusal by throwing; main prints the message.
#pragma once

#include <stdexcept>
#include <string>

namespace ndspack {

[[noreturn]] inline void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

} // namespace ndspack
