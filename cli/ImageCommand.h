// `marlock image`: every code byte of an AOMF or OMF XA file at its
// address, in the formats of ImageFormats.def (Intel HEX, S-records, a
// Verilog memory file, a binary image), for flash programmers, simulators
// and checksum tools (as objcopy -O ihex or srec_cat make them of other
// files).
#ifndef MARLOCK_CLI_IMAGE_COMMAND_H
#define MARLOCK_CLI_IMAGE_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

enum class ImageFormat {
#define IMAGE_FORMAT(Name, Text, Extensions, LongestLine) Name,
#include "ImageFormats.def"
};

struct ImageOptions {
    std::vector<std::string> inputs; // their code makes one image; "-" is standard input
    std::string output; // "-" is standard output
    ImageFormat format = ImageFormat::IntelHex;
    unsigned lineLength = 16;               // data bytes per record
    std::optional<std::uint64_t> start;     // the first address of the image
    std::optional<std::uint64_t> end;       // the address after its last
    std::uint8_t gapFill = 0xFF;            // binary: the gaps' bytes
    std::uint64_t maxSize = 64ull << 20;    // binary: the largest image written
    std::optional<std::uint16_t> firstWord; // only code records with this first word
    bool allowOverlap = false;              // the later record wins where bytes differ
    bool ignoreChecksums = false;           // records with a wrong checksum are taken
    bool force = false;                     // a binary image to a terminal
};

// The format an output file's name asks for by its extension
// (ImageFormats.def); false for any other name.
bool imageFormatOf(const std::string& path, ImageFormat& format);

// Writes the image of the inputs' code; returns 0, or 1 when an input cannot
// be read, has a record that does not decode, places bytes past 0xFFFFFFFF, places
// different bytes at one address (unless allowed), makes a binary image
// larger than allowed, or the output cannot be written. Nothing is written
// then.
int runImage(const ImageOptions& options, const Reporter& report);

} // namespace cli

#endif
