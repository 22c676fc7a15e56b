/*
 * Writes a flat binary image to a sink by writing the pieces' bytes in address order and filling
 * every gap before, between and after them from one buffer set to `fill` once.
 */
#include "BinaryImage.h"

#include <algorithm>
#include <cstring>

namespace format {

void writeBinary(ImageSink& sink, const std::vector<CodeImage::Piece>& pieces,
                 std::uint64_t start, std::uint64_t end, std::uint8_t fill) {
    char gap[64 * 1024];
    std::memset(gap, fill, sizeof gap);
    const auto fillTo = [&](std::uint64_t& at, std::uint64_t to) {
        while (at < to) {
            // A gap longer than the 64 KiB buffer goes out in several writes: 100000 bytes go out
            // as 65536, then 34464.
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, sizeof gap));
            sink.write(gap, count);
            at += count;
        }
    };
    std::uint64_t at = start;
    for (const CodeImage::Piece& p : pieces) {
        fillTo(at, p.start);
        sink.write(reinterpret_cast<const char*>(p.bytes), p.count);
        at = p.end();
    }
    fillTo(at, end);
}

} // namespace format
