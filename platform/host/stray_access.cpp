#include "stray_access.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "model/fatal.h"
#include "model/vram.h"

namespace host {
namespace {

// The DS's VRAM area, mirrors and all: on the host device only the banks
// are mapped in it.
constexpr uintptr_t VRAM_AREA_END = 0x07000000;

struct sigaction previousAction;

// Appends `text` at `end`; async-signal-safe, as all of the handler is.
char* append(char* end, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(end, text, length);
    return end + length;
}

char* appendHex(char* end, uint32_t value)
{
    end = append(end, "0x");
    for (int shift = 28; shift >= 0; shift -= 4)
        *end++ = "0123456789ABCDEF"[(value >> shift) & 15];
    return end;
}

void onSegmentationFault(int signal, siginfo_t* info, void*)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool fault = info->si_code > 0; // not sent by kill or sigqueue
    if (fault && address >= model::VRAM_BASE && address < VRAM_AREA_END) {
        char message[160];
        char* end = append(message, model::programName());
        end = append(end, ": an access to ");
        end = appendHex(end, static_cast<uint32_t>(address));
        end = append(end, " faulted: no VRAM bank is mapped there\n");
        (void)!write(STDERR_FILENO, message, static_cast<size_t>(end - message));
        _exit(1);
    }
    // A fault runs its instruction again on return, now under the previous
    // action; a sent signal is raised again, pending until the return.
    sigaction(SIGSEGV, &previousAction, nullptr);
    if (!fault)
        raise(signal);
}

} // namespace

void reportStrayVramAccesses()
{
    struct sigaction action {};
    action.sa_sigaction = onSegmentationFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousAction);
}

} // namespace host
