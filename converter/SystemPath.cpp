/*
 * On Windows, turns 8-bit paths into wide paths that the wide calls accept at any length, opens
 * files through them, and maps system error codes to errno values; elsewhere openFile is plain
 * fopen. systemPath converts from the ANSI code page, and a long path is made absolute and
 * prefixed. openFile and openDeletable both open through systemPath. When an open fails, tooLong
 * decides whether the error becomes ENAMETOOLONG. openDeletable wraps a CreateFileW handle in a
 * FILE* through a run-time descriptor.
 */
#include "SystemPath.h"

#if defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The 8-bit calls take fewer than MAX_PATH characters; a directory fewer
// than MAX_PATH - 12, room for a file name of 8.3 in it.
std::wstring systemPath(const std::string& path) {
    // The first call, with no buffer, only measures; the second fills the string of that length.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    // With MAX_PATH 260, a path of up to 247 characters, or one already prefixed, is returned as
    // it is.
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // On success the count excludes the terminating NUL and so stays below `needed`; otherwise the
    // unprefixed path is kept.
    if (got == 0 || got >= needed)
        return wide;
    full.resize(got);
    // "\\server\share\x" becomes "\\?\UNC\server\share\x": the two leading backslashes are
    // replaced.
    if (full.rfind(L"\\\\", 0) == 0) // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {
bool tooLong(const std::wstring& path) {
    constexpr std::size_t kLongestName = 255, kLongestPath = 32767;
    if (path.size() > kLongestPath)
        return true;
    std::size_t name = 0;
    for (wchar_t c : path) {
        // Counts characters since the last separator; a single name of 256 characters is already
        // too long.
        name = c == L'\\' || c == L'/' ? 0 : name + 1;
        if (name > kLongestName)
            return true;
    }
    return false;
}
} // namespace

std::FILE* openFile(const std::string& path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    const std::wstring wide = systemPath(path);
    std::FILE* file = _wfopen(wide.c_str(), wideMode.c_str());
    // Length is judged only after a failure and overrides whatever errno the run time set.
    if (!file && tooLong(wide))
        errno = ENAMETOOLONG;
    // A wildcard that matched nothing stays as it was typed, and names no
    // file (the C run time calls it an invalid argument).
    if (!file && errno == EINVAL && path.find_first_of("*?") != std::string::npos)
        errno = ENOENT;
    return file;
}

int errnoFor(const std::string& path, unsigned long error) {
    return tooLong(systemPath(path)) ? ENAMETOOLONG : errnoFor(error);
}

int errnoFor(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME: // a name with a wildcard, "a*.aof", names no file
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

std::FILE* openDeletable(const std::string& path, bool create) {
    HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoFor(path, GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    // The descriptor owns the handle only on success; after that, _close releases both.
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}
#else
std::FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
#endif
