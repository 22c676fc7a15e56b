#include "Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Interrupt.h"
#include "SystemPath.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {
namespace files {
namespace {

#if defined(_WIN32)
bool isSeparator(char c) { return c == '/' || c == '\\'; }
constexpr char kSeparator = '\\';


// Devices such as NUL or COM1 have no attributes; they open as character
// devices or pipes.
bool isDevice(const std::string& path) {
    HANDLE h = CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

unsigned long linksOf(const std::string& path) {
    HANDLE h = CreateFileW(systemPath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    BY_HANDLE_FILE_INFORMATION info;
    const unsigned long links = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 1;
    CloseHandle(h);
    return links;
}
#else
bool isSeparator(char c) { return c == '/'; }
constexpr char kSeparator = '/';
#endif

void removeFile(const std::string& path) {
#if defined(_WIN32)
    DeleteFileW(systemPath(path).c_str());
#else
    unlink(path.c_str());
#endif
}

} // namespace

std::string join(const std::string& directory, const std::string& name) {
    if (directory == ".")
        return name;
    return isSeparator(directory.back()) ? directory + name : directory + kSeparator + name;
}

std::string directoryOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return ".";
    // The separators before the name go, unless they are all there is.
    std::size_t last = end;
    while (last > 1 && isSeparator(path[last - 2]))
        --last;
    return path.substr(0, last > 1 ? last - 1 : 1);
}

std::string fileNameOf(const std::string& path) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return path.substr(start);
}

namespace {
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

long long sizeOf(std::FILE* file) {
#if defined(_WIN32)
    return _filelengthi64(_fileno(file));
#else
    struct stat info;
    return fstat(fileno(file), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
#endif
}

// Takes the room for `size` bytes in `file` without changing what it holds;
// 0, or the system's error (ENOSPC). A file system that cannot say takes
// its chance.
int reserve(std::FILE* file, long long size) {
#if defined(_WIN32)
    // Grown with zeros after the old contents, and cut back if there is no
    // room for them.
    const int fd = _fileno(file);
    const long long old = _filelengthi64(fd);
    if (old < 0 || size <= old)
        return 0;
    const int why = _chsize_s(fd, size);
    if (why != 0)
        _chsize_s(fd, old);
    return why;
#else
    if (size == 0 || fallocate(fileno(file), 0, 0, size) == 0)
        return 0;
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
#endif
}

// Ends `file` after `size` bytes.
int cutTo(std::FILE* file, long long size) {
#if defined(_WIN32)
    return _chsize_s(_fileno(file), size);
#else
    return ftruncate(fileno(file), size) == 0 ? 0 : errno;
#endif
}
} // namespace

std::string identity(const std::string& path) { return Identities().of(path); }

int Temporary::replaceTarget() {
    int why;
    if (path_.empty()) {
        why = linkAsTarget();
    } else {
        closeDescriptor();
        why = targetLinks_ > 1 ? writeOverTarget() : moveOverTarget();
    }
    closeDescriptor();
    if (why == 0) {
        path_.clear();
        removal_.release();
    }
    return why;
}

// The target's other names keep naming it; that it is not replaced in one
// step is the price, as for every tool that keeps them. So that it is not
// left half written, the room for the new contents is taken before its old
// contents are touched (a full disk leaves them as they were), and an
// interruption waits until it is whole.
int Temporary::writeOverTarget() {
    File from(openFile(path_, "rb"));
    if (!from)
        return errno;
    const long long size = sizeOf(from.get());
    if (size < 0)
        return errno;
    const InterruptionHeldOff holdOff;
    File to(openFile(target_, "r+b"));
    if (!to)
        return errno;
    if (const int why = reserve(to.get(), size))
        return why;
    std::vector<char> block(1 << 16);
    while (const std::size_t length = std::fread(block.data(), 1, block.size(), from.get()))
        if (std::fwrite(block.data(), 1, length, to.get()) != length)
            return errno;
    if (std::ferror(from.get()))
        return errno ? errno : EIO;
    if (std::fflush(to.get()) != 0)
        return errno;
    if (const int why = cutTo(to.get(), size))
        return why;
    if (std::fclose(to.release()) != 0)
        return errno;
    from.reset();
    removeFile(path_);
    return 0;
}

#if defined(_WIN32)
Status status(const std::string& path) {
    Status s;
    // Some devices (NUL) have attributes like a file's; they are known by
    // the kind of handle they open to.
    if (isDevice(path)) {
        s.kind = Kind::Other;
        return s;
    }
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        s.error = errnoFor(path, GetLastError());
        return s;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        s.kind = Kind::Directory;
    } else {
        s.kind = Kind::Regular;
        s.links = linksOf(path);
    }
    return s;
}

Status status(std::FILE* stream) {
    Status s;
    const int fd = _fileno(stream);
    const HANDLE h = fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || h == reinterpret_cast<HANDLE>(-2)) {
        s.error = EBADF;
        return s;
    }
    s.kind = GetFileType(h) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
    return s;
}

std::string followLinks(const std::string& path) { return path; }

Status status(const std::string& path, std::string& target) {
    target = path;
    return status(path);
}

std::string Identities::of(const std::string& path) {
    // A file that exists is known by its volume and index, as a hard link
    // to it is.
    HANDLE h = CreateFileW(systemPath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (known) {
            ++existing_;
            return std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
        }
    }
    // Not there yet: its full name.
    std::wstring wide = systemPath(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD length = needed ? GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr) : 0;
    if (length > 0 && length < needed)
        wide.assign(full, 0, length);
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        wide.erase(0, 4);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size())); // names ignore case here
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string key(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), key.data(), bytes,
                        nullptr, nullptr);
    return key;
}

Temporary::Temporary(const std::string& target, const Status& existing)
    : target_(target), targetLinks_(existing.links) {
    const std::string directory = directoryOf(target);
    std::string name = fileNameOf(target);
    // ".NAME.NNNNNN": a name of at most 255 characters.
    if (name.size() > 255 - 8)
        name.resize(255 - 8);
    error_ = EEXIST;
    for (unsigned attempt = 0; attempt < 100 && error_ == EEXIST; ++attempt) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%06X",
                      (static_cast<unsigned>(_getpid()) * 100 + attempt) & 0xFFFFFF);
        const std::string candidate = join(directory, "." + name + suffix);
        HANDLE h = CreateFileW(systemPath(candidate).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error_ = errnoFor(candidate, GetLastError());
            continue;
        }
        CloseHandle(h);
        path_ = candidate;
        error_ = 0;
        removal_.name(path_);
    }
}

// Opened again, shared for deletion, so that an interruption can remove it
// while it is written; it goes when the last handle is closed.
std::FILE* Temporary::openStream() { return openDeletable(path_, false); }

// The file is closed as soon as it is made.
void Temporary::closeDescriptor() {}

Temporary::~Temporary() {
    if (!path_.empty()) {
        removeFile(path_);
        removal_.release();
    }
}

// Every file has a name here.
int Temporary::linkAsTarget() { return EINVAL; }

int Temporary::moveOverTarget() {
    return MoveFileExW(systemPath(path_).c_str(), systemPath(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING)
               ? 0
               : errnoFor(target_, GetLastError());
}
#else
namespace {
Status statusOf(const struct stat& info) {
    Status s;
    if (S_ISREG(info.st_mode)) {
        s.kind = Kind::Regular;
        s.mode = info.st_mode & 07777;
        s.owner = info.st_uid;
        s.group = info.st_gid;
        s.links = info.st_nlink;
    } else {
        s.kind = S_ISDIR(info.st_mode) ? Kind::Directory : Kind::Other;
    }
    return s;
}
} // namespace

Status status(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        Status s;
        s.error = errno;
        return s;
    }
    return statusOf(info);
}

Status status(std::FILE* stream) {
    struct stat info;
    if (fstat(fileno(stream), &info) != 0) {
        Status s;
        s.error = errno;
        return s;
    }
    return statusOf(info);
}

std::string followLinks(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int step = 0; step < 40; ++step) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size())
            return current;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        current = next.front() == '/' ? next : join(directoryOf(current), next);
    }
    return current;
}

Status status(const std::string& path, std::string& target) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        Status s;
        s.error = errno;
        target = path;
        return s;
    }
    if (!S_ISLNK(info.st_mode)) {
        target = path;
        return statusOf(info);
    }
    target = followLinks(path);
    return status(path);
}

std::string Identities::of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        ++existing_;
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // Not there yet: its directory's real path and its name, where a
    // symbolic link that points at nothing yet would make it.
    const std::string named = followLinks(path);
    const std::string directory = directoryOf(named);
    auto known = realDirectories_.find(directory);
    if (known == realDirectories_.end()) {
        char* real = realpath(directory.c_str(), nullptr);
        known = realDirectories_.emplace(directory, real ? real : "").first;
        std::free(real);
    }
    return known->second.empty() ? named : join(known->second, fileNameOf(named));
}

namespace {
// Six letters or digits that no other temporary file of this process, or
// of another, is likely to have.
std::string uniqueSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = letters[pick(random)];
    return suffix;
}

// Whether a file without a name can be given one: through its descriptor
// as /proc lists it.
bool descriptorsListed() {
    static const bool listed = access("/proc/self/fd", X_OK) == 0;
    return listed;
}

// A hidden name beside `target` for a file to be made: ".NAME.XXXXXX", a
// name the file system takes.
std::string hiddenNameFor(const std::string& target) {
    std::string name = fileNameOf(target);
    if (name.size() > NAME_MAX - 8)
        name.resize(NAME_MAX - 8);
    return join(directoryOf(target), "." + name + "." + uniqueSuffix());
}
} // namespace

Temporary::Temporary(const std::string& target, const Status& existing)
    : target_(target), targetLinks_(existing.links) {
    const bool replaces = existing.kind == Kind::Regular;
#if defined(O_TMPFILE)
    // Linked in as the target, the file costs the directory one entry, not
    // a name made and a rename; a file system that cannot make such a file
    // gets a named one.
    if (!replaces && descriptorsListed()) {
        descriptor_ = open(directoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0)
            return;
    }
#endif
    makeNamed(existing);
}

// A new file gets the permissions of any new file, from the system (a
// umask read here would be another thread's to race with); one that
// replaces a file gets its permissions, owner and group, as a file
// rewritten in place keeps them, and is private until it has them.
void Temporary::makeNamed(const Status& existing) {
    const bool replaces = existing.kind == Kind::Regular;
    int fd = -1;
    error_ = EEXIST;
    for (int attempt = 0; attempt < 100 && error_ == EEXIST; ++attempt) {
        const std::string candidate = hiddenNameFor(target_);
        fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  replaces ? S_IRUSR | S_IWUSR : 0666);
        error_ = fd < 0 ? errno : 0;
        if (fd >= 0)
            path_ = candidate;
    }
    if (fd < 0)
        return;
    removal_.name(path_);
    if (replaces) {
        mode_t mode = static_cast<mode_t>(existing.mode);
        // Only root may give a file away; a file that cannot keep its owner
        // and group does not keep its set-user-ID and set-group-ID bits.
        const bool same = existing.owner == static_cast<long long>(geteuid()) &&
                          existing.group == static_cast<long long>(getegid());
        if (!same && fchown(fd, static_cast<uid_t>(existing.owner),
                            static_cast<gid_t>(existing.group)) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        fchmod(fd, mode);
    }
    descriptor_ = fd;
}

std::FILE* Temporary::openStream() {
    const int copy = descriptor_ >= 0 ? fcntl(descriptor_, F_DUPFD_CLOEXEC, 0) : -1;
    std::FILE* stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (copy >= 0 && !stream)
        close(copy);
    return stream;
}

void Temporary::closeDescriptor() {
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = -1;
}

Temporary::~Temporary() {
    closeDescriptor();
    if (!path_.empty()) {
        unlink(path_.c_str());
        removal_.release();
    }
}

// Gives the file without a name the target's. A target made meanwhile is
// replaced as any other: through a hidden name beside it.
int Temporary::linkAsTarget() {
    const std::string listed = "/proc/self/fd/" + std::to_string(descriptor_);
    if (linkat(AT_FDCWD, listed.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    int why = EEXIST;
    for (int attempt = 0; attempt < 100 && why == EEXIST; ++attempt) {
        const std::string candidate = hiddenNameFor(target_);
        why = linkat(AT_FDCWD, listed.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0
                  ? 0
                  : errno;
        if (why == 0)
            path_ = candidate;
    }
    return why != 0 ? why : moveOverTarget();
}

int Temporary::moveOverTarget() {
    return rename(path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
}
#endif

} // namespace files
} // namespace cli
