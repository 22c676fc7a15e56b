#include "SourceReadiness.h"

#if defined(_WIN32)
// Windows has no named pipes or devices in the file system's folders that a
// file chooser could hand over.
bool readableAtOnce(const CString&) { return true; }
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool readableAtOnce(const CString& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return true;
    if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode))
        return false; // a pipe or a socket
    // Opened without waiting, as a device may make an open wait too.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // the conversion says it cannot open it
    pollfd ready{fd, POLLIN, 0};
    const bool hasData = poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN);
    close(fd);
    return hasData;
}
#endif
