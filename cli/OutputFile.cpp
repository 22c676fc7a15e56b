#include "OutputFile.h"

#include <cerrno>
#include <cstring>

#include "FileIdentity.h"
#include "Report.h"
#include "SystemPath.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

std::string OutputFile::name() const {
    return toStandardOutput() ? "standard output" : "destination " + printable(destination_);
}

bool OutputFile::prepare(const std::vector<std::string>& sources, std::string& why) {
    if (toStandardOutput()) {
        const files::Status s = files::status(stdout);
        if (s.kind == files::Kind::Missing) {
            why = std::strerror(s.error);
            return false;
        }
        return true;
    }
    std::string target;
    const files::Status existing = files::status(destination_, target);
    if (existing.kind == files::Kind::Directory) {
        why = std::strerror(EISDIR);
        return false;
    }
    // A path that cannot be looked at (a loop of links, a directory that
    // may not be searched) is not taken for an absent file.
    if (existing.kind == files::Kind::Missing && existing.error != ENOENT) {
        why = std::strerror(existing.error);
        return false;
    }
    // A device or a pipe is written in place: a file renamed over it would
    // replace the device itself.
    if (existing.kind == files::Kind::Other) {
        device_ = destination_;
        return true;
    }
    if (existing.kind == files::Kind::Regular)
        for (const std::string& source : sources) {
            const bool isSource = source == "-"
                                      ? isSameFile(stdin, destination_)
                                      : files::identity(source) == files::identity(destination_);
            if (isSource) {
                why = "destination is the source file";
                return false;
            }
        }
    temporary_ = std::make_unique<files::Temporary>(target, existing);
    // Where the directory is there, the fault is with it: a read-only
    // directory, say, in which no file can be made.
    if (!temporary_->made()) {
        why = temporary_->error() == ENOENT
                  ? std::strerror(ENOENT)
                  : "cannot make a file in " + printable(files::directoryOf(target)) + ": " +
                        std::strerror(temporary_->error());
        return false;
    }
    return true;
}

bool OutputFile::putInPlace(std::string& why) {
    if (!temporary_)
        return true;
    if (const int error = temporary_->replaceTarget()) {
        why = std::strerror(error);
        return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    if (stream_ && stream_ != stdout)
        std::fclose(stream_);
}

int OutputFile::open(Buffering buffering) {
    if (toStandardOutput())
        stream_ = binaryStandardOutput();
    else if (temporary_)
        stream_ = temporary_->openStream();
    else
        stream_ = openFile(device_, "wb");
    if (!stream_)
        return errno ? errno : EIO;
    // Many small writes (the pieces of a binary image) go out in few large
    // ones. Standard output keeps the buffer it has: it is written on after
    // this object is gone.
    if (stream_ == stdout)
        return 0;
    if (buffering == Buffering::Unbuffered) {
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    } else {
        buffer_.reset(new char[kBufferSize]);
        std::setvbuf(stream_, buffer_.get(), _IOFBF, kBufferSize);
    }
    return 0;
}

bool OutputFile::write(const void* bytes, std::size_t size) {
    if (writeError_ == 0 && std::fwrite(bytes, 1, size, stream_) != size)
        writeError_ = errno ? errno : EIO;
    return writeError_ == 0;
}

int OutputFile::close() {
    int error = writeError_;
    if (!stream_)
        return error;
    if (std::fflush(stream_) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (stream_ != stdout && std::fclose(stream_) != 0 && error == 0)
        error = errno ? errno : EIO;
    stream_ = nullptr;
    return error;
}

int OutputFile::finish() {
    if (const int error = close())
        return error;
    return temporary_ ? temporary_->replaceTarget() : 0;
}

bool standardOutputIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

std::FILE* binaryStandardOutput() {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return stdout;
}

} // namespace cli
