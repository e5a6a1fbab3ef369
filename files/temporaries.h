// The temporaries files are written to before they take their names.
// Where the file system allows it a temporary has no name at all until it
// is whole (O_TMPFILE): a new file then takes its own name at once, and a
// replacement takes a temporary name just before it is renamed over the
// old file, two system calls apart. Else the temporary is named from the
// start. Names are ".dsspin-" and the process id and a serial, 20
// characters, so a target's name at the file system's limit still has room
// beside it; a run that finds such a name of a process that is gone, not
// changed for a minute, removes it.
#pragma once

#include <csignal>
#include <string>

namespace files {

struct Place;

struct Temporary {
    int fd = -1;
    std::string name; // empty while it has none
    int slot = -1; // its entry among the names the signal handler removes
};

bool createTemporary(const Place& place, Temporary& temporary, std::string& why);

// Gives the temporary a name beside the target, if it has none yet.
bool nameTemporary(const Place& place, Temporary& temporary, std::string& why);

// Forgets the temporary's name once it has become the target's.
void forgetName(Temporary& temporary);

// Closes it: false with `why` when the close reports a failure; a named
// temporary keeps its name.
bool closeTemporary(Temporary& temporary, std::string& why);

// Closes it and removes its name, if it has one: "" or what is left, and
// why ("its temporary .dsspin-... is left: ...").
std::string removeTemporary(const Place& place, Temporary& temporary);

// The build tools: SIGHUP, SIGINT, SIGTERM and the other signals that end a
// program remove the temporaries with names, then end the program as the
// signal would; past the file size limit a write fails with "File too
// large" rather than the limit's signal ending the program.
void removeTemporariesOnEndingSignals();

// The ending signals held back while several files take their names.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t saved;
};

// Links an unnamed file into a folder under `name`.
bool linkUnnamed(int fd, int folder, const char* name);

} // namespace files
