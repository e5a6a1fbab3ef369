/*
 * Both functions have the shell enter new user and mount namespaces, where the caller is mapped to
 * root and may mount a tmpfs. The mount goes away with its namespace, so whatever is to be kept
 * must be copied out from inside.
 */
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
    const bool works = std::system(command.c_str()) == 0;
    fs::remove_all(probe);
    return works;
}

int run(const fs::path& mountPoint, const char* size, const std::string& command,
        const fs::path& copy)
{
    fs::create_directories(mountPoint);
    fs::create_directories(copy);
    // Beside the mount point rather than in it, so the tmpfs does not hide the script and the copy
    // does not include it.
    const fs::path script = mountPoint.string() + ".sh";
    // The command's status is saved at once, because cp would overwrite $?.
    std::ofstream(script) << "mount -t tmpfs -o size=" << size << " tmpfs '" << mountPoint.string()
                          << "' || exit 99\n"
                          << command << "\nstatus=$?\n"
                          << "cp -a '" << mountPoint.string() << "/.' '" << copy.string()
                          << "/'\nexit $status\n";
    const int status = std::system(
        ("unshare --user --map-root-user --mount sh '" + script.string() + "'").c_str());
    fs::remove(script);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace small_disk
