// Preloaded into a program that writes files (LD_PRELOAD), to make the
// calls the file writer makes on its temporaries fail as a disk, a file
// system or the kernel can make them fail. Only calls on a temporary are
// touched: a file descriptor opened with O_TMPFILE or on a ".dsspin-"
// name, such a name, or a link made from /proc/self/fd of such a
// descriptor; every other call of the program goes through unchanged.
//
//   DSSPIN_FAIL=write,unlinkat   the calls that fail (tmpfile, named,
//                                write, fchown, fchmod, fsync, linkat,
//                                renameat2, renameat, unlinkat, close)
//   DSSPIN_FAIL_ERRNO=5          their errno (EIO when unset)
//   DSSPIN_RAISE=1:fsync         raise signal 1 as the call begins; the
//                                call then goes on
//   DSSPIN_APPEAR=renameat2      as the call begins, another program makes
//                                the name it gives (linkat, renameat2)
//   DSSPIN_NO_TMPFILE=1          O_TMPFILE is refused as a file system
//                                without it refuses it (EOPNOTSUPP)
//   DSSPIN_FAIL_LOG=PATH         each call failed or signalled appends
//                                its name there, so a test knows it met it
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#define TRACKED 4096
static volatile char tracked[TRACKED];

static const char* setting(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

// Whether `call` is in the comma-separated `list`.
static int listed(const char* list, const char* call)
{
    const size_t length = strlen(call);
    for (const char* at = list; (at = strstr(at, call)) != NULL; at += length)
        if ((at == list || at[-1] == ',' || at[-1] == ':') &&
            (at[length] == '\0' || at[length] == ','))
            return 1;
    return 0;
}

static void note(const char* call)
{
    const char* log = setting("DSSPIN_FAIL_LOG");
    if (!*log)
        return;
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    syscall(SYS_write, fd, call, strlen(call));
    syscall(SYS_write, fd, "\n", 1);
    syscall(SYS_close, fd);
}

// Called as a temporary's `call` begins: raises the signal asked for, and
// says whether the call is to fail (errno set).
static int meet(const char* call)
{
    const char* raise_at = setting("DSSPIN_RAISE");
    const char* colon = strchr(raise_at, ':');
    if (colon && listed(colon, call)) {
        note(call);
        raise(atoi(raise_at));
    }
    if (!listed(setting("DSSPIN_FAIL"), call))
        return 0;
    note(call);
    const char* number = setting("DSSPIN_FAIL_ERRNO");
    errno = *number ? atoi(number) : EIO;
    return 1;
}

static int isTracked(int fd) { return fd >= 0 && fd < TRACKED && tracked[fd]; }

static int temporaryName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return strncmp(slash ? slash + 1 : path, ".dsspin-", 8) == 0;
}

// The descriptor a /proc/self/fd/N path names, or -1.
static int selfFd(const char* path)
{
    const char* prefix = "/proc/self/fd/";
    if (strncmp(path, prefix, strlen(prefix)) != 0)
        return -1;
    return atoi(path + strlen(prefix));
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int openTemporary(int folder, const char* path, int flags, mode_t mode)
{
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const int named = !unnamed && (flags & O_CREAT) && temporaryName(path);
    if (unnamed && *setting("DSSPIN_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if ((unnamed && meet("tmpfile")) || (named && meet("named")))
        return -1;
    const int fd = (int)syscall(SYS_openat, folder, path, flags, mode);
    if (fd >= 0 && fd < TRACKED)
        tracked[fd] = (char)(unnamed || named);
    return fd;
}

// The mode, when the flags say there is one.
#define MODE_OF(flags)                                                                            \
    mode_t mode = 0;                                                                              \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                        \
        va_list arguments;                                                                        \
        va_start(arguments, flags);                                                               \
        mode = va_arg(arguments, mode_t);                                                         \
        va_end(arguments);                                                                        \
    }

int openat(int folder, const char* path, int flags, ...)
{
    MODE_OF(flags);
    return openTemporary(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    MODE_OF(flags);
    return openTemporary(folder, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size)
{
    if (isTracked(fd) && meet("write"))
        return -1;
    return REAL(write)(fd, data, size);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    if (isTracked(fd) && meet("fchown"))
        return -1;
    return REAL(fchown)(fd, owner, group);
}

int fchmod(int fd, mode_t mode)
{
    if (isTracked(fd) && meet("fchmod"))
        return -1;
    return REAL(fchmod)(fd, mode);
}

int fsync(int fd)
{
    if (isTracked(fd) && meet("fsync"))
        return -1;
    return REAL(fsync)(fd);
}

// Another program makes `name` in `folder`, if the settings ask for it as
// `call` begins.
static void appear(const char* call, int folder, const char* name)
{
    if (!listed(setting("DSSPIN_APPEAR"), call) || temporaryName(name))
        return;
    note(call);
    const int fd =
        (int)syscall(SYS_openat, folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        syscall(SYS_write, fd, "appeared", 8);
        syscall(SYS_close, fd);
    }
}

int linkat(int from, const char* path, int to, const char* name, int flags)
{
    if (isTracked(selfFd(path)))
        appear("linkat", to, name);
    if (isTracked(selfFd(path)) && meet("linkat"))
        return -1;
    return REAL(linkat)(from, path, to, name, flags);
}

int renameat2(int from, const char* path, int to, const char* name, unsigned flags)
{
    if (temporaryName(path))
        appear("renameat2", to, name);
    if (temporaryName(path) && meet("renameat2"))
        return -1;
    return REAL(renameat2)(from, path, to, name, flags);
}

int renameat(int from, const char* path, int to, const char* name)
{
    if (temporaryName(path) && meet("renameat"))
        return -1;
    return REAL(renameat)(from, path, to, name);
}

int unlinkat(int folder, const char* name, int flags)
{
    if (temporaryName(name) && meet("unlinkat"))
        return -1;
    return REAL(unlinkat)(folder, name, flags);
}

// A failed close still closes the descriptor, as Linux's does.
int close(int fd)
{
    const int temporary = isTracked(fd);
    if (fd >= 0 && fd < TRACKED)
        tracked[fd] = 0;
    const int closed = REAL(close)(fd);
    if (temporary && closed == 0 && meet("close"))
        return -1;
    return closed;
}
