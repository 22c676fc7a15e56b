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

    // Where the text formats make their text: a block of `size` bytes,
    // handed back by textMade() with the first `used` of them made. A sink
    // that writes on a thread of its own hands out the blocks it writes
    // from, so that the text is not copied once more.
    virtual char* textBlock(std::size_t& size) {
        if (!text_)
            text_.reset(new char[kTextBlock]);
        size = kTextBlock;
        return text_.get();
    }
    virtual void textMade(char* block, std::size_t used) { write(block, used); }

private:
    static constexpr std::size_t kTextBlock = 256 * 1024;
    std::unique_ptr<char[]> text_;
};

// An image sink that keeps everything, for tests and for the page.
class StringSink : public ImageSink {
public:
    void write(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    std::string text;
};

// Text made in the sink's blocks.
class TextBuffer {
public:
    explicit TextBuffer(ImageSink& sink) : sink_(sink) { block_ = sink_.textBlock(size_); }

    // Room for up to `count` characters (a line at most) at the end.
    char* room(std::size_t count) {
        if (used_ + count > size_)
            flush();
        return block_ + used_;
    }
    // The first `count` characters of the last room() are written.
    void advance(std::size_t count) { used_ += count; }
    void flush() {
        if (used_ == 0)
            return;
        sink_.textMade(block_, used_);
        used_ = 0;
        block_ = sink_.textBlock(size_);
    }

private:
    ImageSink& sink_;
    char* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

} // namespace format

#endif
