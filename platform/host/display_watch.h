// The display's server can stop answering: a stopped X server still takes
// connections, and the display's library then waits for its replies
// without end, on the device's own thread, where neither a signal's
// power-off nor a bounded wait could reach it. So each call into the
// display's library is a watched call, and a thread of its own stands by
// meanwhile. It gives the call up, ending the process without the display,
// when an ending signal arrives (at once), or when the call has lasted
// PROBE_AFTER and the X server does not answer a round trip on a connection
// of the watch's own within PROBE_LIMIT. A call given up never returns.
#pragma once

#include <chrono>
#include <string>

namespace host {

constexpr std::chrono::milliseconds PROBE_AFTER{1000};
constexpr std::chrono::milliseconds PROBE_LIMIT{2000};

enum class GiveUp { SIGNALLED, NOT_ANSWERING };

// Ends the process for a call given up (with _exit: exit handlers could
// reach the display). Runs on the watching thread, so it must not use the
// display's library, nor state the device's thread may be changing.
using GiveUpAction = void (*)(GiveUp why);

// Starts the watching thread; false with `error` if it cannot.
bool startDisplayWatch(std::string& error);

// Whether the watch probes the X server named by DISPLAY: only while the
// display's library talks to it.
void probeXServer(bool probe);

// Around every call into the display's library, on the device's thread.
void watchedCallBegins(GiveUpAction action);
void watchedCallEnds();

// A watched call for the scope it lives in.
class WatchedCall {
public:
    explicit WatchedCall(GiveUpAction action) { watchedCallBegins(action); }
    ~WatchedCall() { watchedCallEnds(); }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;
};

// From the ending signals' handler: gives up the call in progress, or the
// next one. Async-signal-safe.
void giveUpDisplayCalls();

} // namespace host
