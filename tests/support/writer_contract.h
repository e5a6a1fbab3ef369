// What every program that writes files promises, as one table run against
// each of them (the file writer alone, the device's outputs and frames,
// the build tools): when a call on the way fails, the run fails with the
// system's reason, the files it would have replaced stay as they were and
// no temporary is left; when an ending signal comes while a temporary has
// a name, the name goes with the run. Each row is run with the file
// system's unnamed temporaries, without them, and without /proc, where
// every temporary has a name from the start.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace writer_contract {

namespace fs = std::filesystem;

enum class Environment {
    OWN, // the file system as it is: unnamed temporaries where it has them
    NO_TMPFILE, // a file system without O_TMPFILE
    NO_PROC, // /proc not mounted (a mount namespace of the run's own)
};

const char* name(Environment environment);

// Why the environment cannot be made here, or "".
std::string unavailable(Environment environment);

struct Writer {
    std::string name;
    // Shell words that run the program; it writes `targets` in the folder
    // `out`, and reads what it needs from `in`, both given absolute.
    std::function<std::string(const fs::path& in, const fs::path& out)> command;
    std::vector<std::string> targets; // names in `out`
    bool replaces = true; // false: it only ever makes new files (--record)
    // True: an ending signal ends it as the signal would. False: it finishes
    // the write and ends with status 0 (the device powers off).
    bool signalsEnd = true;
    std::function<void(const fs::path& in)> prepare = [](const fs::path&) {};
    // True: a symbolic link in a target's place is written through (the
    // device); false: it is refused (the build tools).
    bool followsLinks = false;
};

// Every call on a temporary made to fail, one row each; and a new file's
// name made by another program just before it is taken, which stays.
void checkFailingCalls(const Writer& writer, Environment environment, const fs::path& scratch);

// Every ending signal delivered as the temporary is flushed, and one as a
// replacement is renamed over the old file, its temporary named by then.
void checkEndingSignals(const Writer& writer, Environment environment, const fs::path& scratch);

// Targets on hostile ground, one row each: what is not a regular file in a
// target's place, what the kernel keeps in place, what another user left in
// a shared folder. A refused run leaves every target and what a link leads
// to as they were; a written one keeps the replaced file's owner and mode.
void checkHostileTargets(const Writer& writer, const fs::path& scratch);

} // namespace writer_contract
