// Whether a path names the same file as an open stream, whatever the
// spelling: another relative path, a symbolic link or a hard link.
#ifndef MARLOCK_FILE_IDENTITY_H
#define MARLOCK_FILE_IDENTITY_H

#include <cstdint>
#include <cstdio>
#include <string>

bool isSameFile(std::FILE* open, const std::string& path);
bool isSameFile(std::FILE* a, std::FILE* b);
bool isDirectory(std::FILE* open);
// Whether a stream reads or writes a file on disk, which can be
// repositioned, rather than a pipe or a device; if so, its size.
bool isRegularFile(std::FILE* open, std::uint64_t& size);
bool isRegularFile(const std::string& path);

#endif
