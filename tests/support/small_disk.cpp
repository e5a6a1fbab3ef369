/*
 * Runs a command against a size-limited tmpfs by writing a shell script and starting it under
 * unshare, after a probe that tries the same kind of mount.
 */
#include "support/child_process.h"
#include "support/small_disk.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace small_disk {

bool available(const fs::path& scratch)
{
    const fs::path probe = scratch / "small-disk-probe";
    fs::create_directories(probe);
    const std::string command = "unshare --user --map-root-user --mount sh -c \"mount -t tmpfs "
                                "-o size=4k tmpfs '" +
                                probe.string() + "'\" >/dev/null 2>&1";
    const bool works = child_process::shell(command) == 0;
    fs::remove_all(probe);
    return works;
}

int run(const fs::path& mountPoint, const char* size, const std::string& command,
        const fs::path& copy)
{
    fs::create_directories(mountPoint);
    fs::create_directories(copy);
    const fs::path script = mountPoint.string() + ".sh";
    // The copy has to be made inside the script, as the mount goes away with the namespace. The
    // command's status is saved first because cp would overwrite $?.
    std::ofstream(script) << "mount -t tmpfs -o size=" << size << " tmpfs '" << mountPoint.string()
                          << "' || exit 99\n"
                          << command << "\nstatus=$?\n"
                          << "cp -a '" << mountPoint.string() << "/.' '" << copy.string()
                          << "/'\nexit $status\n";
    const int status = child_process::shell("unshare --user --map-root-user --mount sh '" +
                                            script.string() + "'");
    fs::remove(script);
    // A shell reports a death by signal N as 128 + N, so 137 becomes -1.
    return status < 128 ? status : -1;
}

} // namespace small_disk
