// Whether a path names the same file as an open stream, whatever the
// spelling: another relative path, a symbolic link or a hard link.
#ifndef MARLOCK_FILE_IDENTITY_H
#define MARLOCK_FILE_IDENTITY_H

#include <cstdio>
#include <string>

bool isSameFile(std::FILE* open, const std::string& path);
bool isDirectory(std::FILE* open);

#endif
