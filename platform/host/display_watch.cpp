#include "display_watch.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <semaphore.h>
#include <system_error>
#include <thread>
#include <xcb/xcb.h>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

enum CallState { NO_CALL, IN_CALL, GIVEN_UP };

// Only trivially constructed state: the start-up runs before the C++
// constructors of this file are guaranteed to have run.
constinit std::atomic<int> callState{NO_CALL};
constinit std::atomic<GiveUpAction> callAction{nullptr};
constinit std::atomic<Clock::rep> callSince{0};
constinit std::atomic<bool> signalled{false};
constinit std::atomic<bool> probing{false};
constinit std::atomic<bool> started{false};
sem_t wake; // posted by a signal, a call's beginning and a probe's end

// One probe at a time. A probe that never ends (the server stopped) is left
// waiting; the watch gives the call up instead.
constinit std::atomic<bool> probeRunning{false};
constinit std::atomic<Clock::rep> probeSince{0};

Clock::rep now() { return Clock::now().time_since_epoch().count(); }
Clock::rep ticks(std::chrono::milliseconds span) { return std::chrono::duration_cast<Clock::duration>(span).count(); }

// A round trip on a connection of its own: the server answers, or refuses
// the connection (it is alive, then, or gone, which Xlib notices itself).
void probe()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection))
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    probeRunning = false;
    sem_post(&wake);
}

[[noreturn]] void giveUp(GiveUp why)
{
    callAction.load()(why);
    std::abort(); // an action that returned: the call cannot go on
}

// Takes the call from the device's thread, which then waits for the end.
bool takeCall()
{
    int expected = IN_CALL;
    return callState.compare_exchange_strong(expected, GIVEN_UP);
}

void waitAWhile()
{
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += 100'000'000; // a tenth of a second: the probe's steps
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    while (sem_clockwait(&wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
        ;
}

void watch()
{
    for (;;) {
        waitAWhile();
        if (callState != IN_CALL)
            continue;
        if (signalled && takeCall())
            giveUp(GiveUp::SIGNALLED);
        if (!probing)
            continue;
        const Clock::rep at = now();
        if (probeRunning) {
            if (at - probeSince >= ticks(PROBE_LIMIT) && takeCall())
                giveUp(GiveUp::NOT_ANSWERING);
        } else if (at - callSince >= ticks(PROBE_AFTER) && at - probeSince >= ticks(PROBE_AFTER)) {
            probeSince = at;
            probeRunning = true;
            try {
                std::thread(probe).detach();
            } catch (const std::system_error&) { // no thread to spare: try again later
                probeRunning = false;
            }
        }
    }
}

} // namespace

bool startDisplayWatch(std::string& error)
{
    if (started)
        return true;
    if (sem_init(&wake, 0, 0) != 0) {
        error = std::string("cannot watch the display: ") + std::strerror(errno);
        return false;
    }
    try {
        std::thread(watch).detach();
    } catch (const std::system_error& e) {
        error = std::string("cannot watch the display: ") + e.what();
        return false;
    }
    started = true;
    return true;
}

void probeXServer(bool probe) { probing = probe; }

void watchedCallBegins(GiveUpAction action)
{
    callAction = action;
    callSince = now();
    callState = IN_CALL;
    if (signalled)
        sem_post(&wake);
}

void watchedCallEnds()
{
    int expected = IN_CALL;
    if (callState.compare_exchange_strong(expected, NO_CALL))
        return;
    for (;;) // given up: the watching thread ends the process
        pause();
}

void giveUpDisplayCalls()
{
    signalled = true;
    if (started)
        sem_post(&wake);
}

} // namespace host
