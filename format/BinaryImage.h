// A binary image, as flash programmers and checksum tools take it: the
// bytes from one address to before another, each code byte at its place and
// the gaps between filled with one byte value.
#ifndef MARLOCK_FORMAT_BINARY_IMAGE_H
#define MARLOCK_FORMAT_BINARY_IMAGE_H

#include <cstdint>
#include <vector>

#include "CodeImage.h"
#include "ImageSink.h"

namespace format {

// Writes the addresses from `start` to before `end`; `pieces`, in the order
// of their addresses, lie within them.
void writeBinary(ImageSink& sink, const std::vector<CodeImage::Piece>& pieces,
                 std::uint64_t start, std::uint64_t end, std::uint8_t fill);

} // namespace format

#endif
