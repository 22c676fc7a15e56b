/*
 * Decides whether two names or streams are one file by the system's identity of the file, not by
 * the text of the path: volume serial number and file index on Windows, device and inode
 * elsewhere. It also tells whether a stream or a path is a directory or a regular file. Each
 * identity check gives false when either file cannot be described, so a path that does not exist
 * never matches an open stream. On Windows, paths are passed through systemPath to the
 * wide-character calls.
 */
#include "FileIdentity.h"

#include "SystemPath.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

namespace {
bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
}
} // namespace

bool isSameFile(std::FILE* open, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open))), a))
        return false;
    // Access 0 asks for metadata only, the share flags keep other open handles from making the
    // open fail, and backup semantics lets a directory be opened too.
    HANDLE other = CreateFileW(systemPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool same = identify(other, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    // The handle is closed only when it was opened, and only after its information has been read.
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
    return same;
}

bool isSameFile(std::FILE* a, std::FILE* b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return identify(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a))), first) &&
           identify(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b))), second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool isDirectory(std::FILE*) { return false; } // fopen refuses directories here

bool isRegularFile(std::FILE* open, std::uint64_t& size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
    LARGE_INTEGER bytes{};
    // Only a disk file counts, so a pipe or console gives false; when its size cannot be read, it
    // still counts, with size 0.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    size = GetFileSizeEx(handle, &bytes) ? static_cast<std::uint64_t>(bytes.QuadPart) : 0;
    return true;
}

bool isRegularFile(const std::string& path) {
    // A path that cannot be queried gives false, as do directories and devices; any other
    // attributes count as a regular file.
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}
#else
#include <sys/stat.h>

bool isSameFile(std::FILE* open, const std::string& path) {
    struct stat a, b;
    // stat follows symbolic links, so a link to the open file counts as the same file, as does a
    // hard link with the same inode.
    return fstat(fileno(open), &a) == 0 && stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isSameFile(std::FILE* a, std::FILE* b) {
    struct stat first, second;
    return fstat(fileno(a), &first) == 0 && fstat(fileno(b), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isDirectory(std::FILE* open) {
    struct stat s;
    return fstat(fileno(open), &s) == 0 && S_ISDIR(s.st_mode);
}

bool isRegularFile(std::FILE* open, std::uint64_t& size) {
    struct stat s;
    // A pipe, terminal or directory gives false and leaves size unchanged.
    if (fstat(fileno(open), &s) != 0 || !S_ISREG(s.st_mode))
        return false;
    size = static_cast<std::uint64_t>(s.st_size);
    return true;
}

bool isRegularFile(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}
#endif
