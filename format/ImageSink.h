// Where an image is written: the writers of Intel HEX, S-records and binary
// images hand it their text or bytes in large blocks.
#ifndef MARLOCK_FORMAT_IMAGE_SINK_H
#define MARLOCK_FORMAT_IMAGE_SINK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace format {

class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;
};

// An image sink that keeps everything, for tests and for the page.
class StringSink : public ImageSink {
public:
    void write(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    std::string text;
};

// Text collected into blocks before it goes to the sink.
class TextBuffer {
public:
    explicit TextBuffer(ImageSink& sink) : sink_(sink), block_(new char[kBlockSize]) {}

    // Room for up to `count` characters (a line at most) at the end.
    char* room(std::size_t count) {
        if (used_ + count > kBlockSize)
            flush();
        return block_.get() + used_;
    }
    // The first `count` characters of the last room() are written.
    void advance(std::size_t count) { used_ += count; }
    void flush() {
        if (used_ > 0)
            sink_.write(block_.get(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    ImageSink& sink_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
};

} // namespace format

#endif
