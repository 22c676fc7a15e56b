// Files as the tool handles them. A path is an 8-bit string in the system's
// code page on every system, as the library takes it: on Windows every call
// here is the system's own 8-bit ("ANSI") call, never std::filesystem, which
// takes 8-bit names for UTF-8 there.
#ifndef MARLOCK_CLI_FILES_H
#define MARLOCK_CLI_FILES_H

#include <cstdio>
#include <map>
#include <string>

#include "Interrupt.h"

namespace cli {
namespace files {

enum class Kind {
    Missing,   // nothing there, or nothing that can be looked at (see error)
    Regular,
    Directory,
    Other,     // a device, a pipe, a socket: written in place, never replaced
};

struct Status {
    Kind kind = Kind::Missing;
    int error = 0;       // why a Missing path could not be looked at (ENOENT: absent)
    unsigned mode = 0;   // the permission bits of a regular file, where the system has them
    long long owner = -1; // its owner and group, where the system has them
    long long group = -1;
    unsigned long links = 1; // the names it has in the file system
};

// What `path` names, through symbolic links.
Status status(const std::string& path);
// What a standard stream is open to; Missing, with EBADF, when it is closed.
Status status(std::FILE* stream);

// The file that `path` names through symbolic links: the path the last link
// points at, which need not exist yet. Any other path is returned as it is.
std::string followLinks(const std::string& path);
// status() and followLinks() at once: one question to the system for a
// path that is no link.
Status status(const std::string& path, std::string& target);

// The directory part of `path` ("." when it has none) and its file name;
// and a name in a directory, with the system's separator.
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string join(const std::string& directory, const std::string& name);

// The same for two paths that name the same file, existing or to be made,
// however they are spelled.
std::string identity(const std::string& path);

// identity() of many paths, the real path of each directory looked up once.
class Identities {
public:
    std::string of(const std::string& path);
    // How many of the paths named a file that exists.
    std::size_t existing() const { return existing_; }

private:
    std::map<std::string, std::string> realDirectories_; // none: it could not be found
    std::size_t existing_ = 0;
};

// A new, empty file beside `target`, in which an output is made before it
// replaces `target` in one step. Where the system allows (Linux) and no file
// is replaced, it has no name until it takes the target's, so that nothing
// is left of it whatever ends the process; else its name is hidden and made
// from the target's, shortened where the system would refuse a longer one,
// and an interruption of the process removes it. It gets the permissions,
// owner and group of the file it replaces, or those of a new file. It is
// removed when this object goes, unless it has replaced the target.
class Temporary {
public:
    Temporary(const std::string& target, const Status& existing);
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool made() const { return descriptor_ >= 0 || !path_.empty(); }
    int error() const { return error_; } // why it could not be made
    // Its name; empty while it has none.
    const std::string& path() const { return path_; }

    // The file, open for writing, as a stream that the caller closes before
    // the file replaces the target; null, with errno, when the system
    // cannot make one.
    std::FILE* openStream();

    // Moves the file over the target; returns 0, or the system's error. A
    // target with other names (hard links) is written over in place
    // instead, so that they all name the new contents, as they did the old.
    int replaceTarget();

private:
    void makeNamed(const Status& existing);
    int moveOverTarget();
    int writeOverTarget();
    int linkAsTarget();
    void closeDescriptor();

    std::string target_;
    unsigned long targetLinks_;
    std::string path_;
    int error_ = 0;
    int descriptor_ = -1; // the file as it was made, open until it replaces the target
    RemovedOnInterrupt removal_;
};

} // namespace files
} // namespace cli

#endif
