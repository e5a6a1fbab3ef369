// Which end of a guarded block a picture touches; a plain type, so that the
// drawing calls that carry it build for the DS too.
#pragma once

namespace guarded {

// Which end of the block touches its guard page. The other end lies at a
// page boundary only when the size is a whole number of pages, so tests
// place pictures against each end in turn.
enum class Against { end, start };

} // namespace guarded
