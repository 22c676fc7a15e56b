// Paths as the system takes them. The library and the tool get paths as
// 8-bit strings in the system's code page. On Windows its 8-bit calls
// refuse a path of MAX_PATH characters or more; its wide calls take any
// length once the path is absolute and begins with \\?\. Elsewhere the
// 8-bit path is the system's own.
#ifndef MARLOCK_SYSTEM_PATH_H
#define MARLOCK_SYSTEM_PATH_H

#include <cstdio>
#include <string>

#if defined(_WIN32)
// `path` for the wide calls: as it is while it is short, else made absolute
// and prefixed with \\?\ (\\?\UNC\ for a share), so that any length works.
std::wstring systemPath(const std::string& path);

// The system's reason (GetLastError) as an error number, for messages.
int errnoFor(unsigned long error);
// The same for a call on `path`, save that a path too long for the system
// (a name of more than 255 characters, which no Windows file system holds,
// or more than 32,767 characters in all) is said to be too long, as Linux
// says it, whatever error the system gave ("not found", "invalid name").
int errnoFor(const std::string& path, unsigned long error);

// `path` opened for writing, made if `create` and it is not there, and
// shared so that it can be deleted while open: a command-line tool
// interrupted by Ctrl-C removes its unfinished output from another thread,
// where it cannot close the file first. Null, with errno, on failure.
std::FILE* openDeletable(const std::string& path, bool create);
#endif

// fopen for a path of any length the file system allows.
std::FILE* openFile(const std::string& path, const char* mode);

#endif
