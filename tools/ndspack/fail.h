// ndspack refuses as every build tool does (common/refusal.h).
#pragma once

#include "common/refusal.h"

namespace ndspack {

using tools::fail;

} // namespace ndspack
