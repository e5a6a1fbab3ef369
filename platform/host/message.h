// How the host device speaks: one line on stderr, "PROGRAM: message", with
// every character that does not print shown escaped as the build tools show
// it (<U+XXXX>), so that a path or an argument cannot forge a line of its
// own, move the cursor or change the colours.
#pragma once

#include <string>

namespace host {

void report(const std::string& message);

} // namespace host
