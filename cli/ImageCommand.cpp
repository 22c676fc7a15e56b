/*
 * Runs the image subcommand: the callback built by addImageCommand checks every option into an
 * ImageOptions, and runImage prepares the output, reads every input's records into one CodeImage,
 * refuses an image that is not sound or a binary image that is too large, crops the pieces to the
 * start and end bounds, and writes them through an OutputSink into the OutputFile. The table
 * kFormats, filled from ImageFormats.def, gives each format's name, extensions and longest line to
 * the help text, to the choice of format by extension and to the checks of --line-length.
 */
#include "ImageCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "BinaryImage.h"
#include "CodeImage.h"
#include "Command.h"
#include "Files.h"
#include "InputFile.h"
#include "IntelHex.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "FileRecords.h"
#include "SRecord.h"
#include "Text.h"
#include "VerilogHex.h"

namespace cli {

using format::CodeImage;

namespace {

// One past the highest 32-bit address, so that an end bound can name the top of the space; it also
// caps --max-size.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// The image's bytes go to the output file: those of a binary image as they
// come, from where they lie; the text of Intel HEX and S-records, which
// takes its time to make, through blocks of its own that a second thread
// writes while the next is filled.
class OutputSink : public format::ImageSink {
public:
    // Only the text formats ask for a thread; without one thread_ is not joinable, and every
    // override below then falls back to ImageSink's own behaviour.
    OutputSink(OutputFile& output, bool background) : output_(output) {
        if (background) {
            blocks_[0].reset(new char[kBlockSize]);
            blocks_[1].reset(new char[kBlockSize]);
            // Started last: the thread uses the mutex, the conditions and the blocks, and thread_
            // is declared after all of them, so they exist before it runs.
            thread_ = std::thread([this] { run(); });
        }
    }
    // A joinable std::thread destroyed without a join ends the program, so the destructor joins it
    // even when writing stops early; after an explicit finish() this is a no-op.
    ~OutputSink() override { finish(); }

    // Bytes of a binary image go straight to the file on the calling thread.
    void write(const char* bytes, std::size_t count) override { output_.write(bytes, count); }

    // The text is made in the block that is not being written.
    char* textBlock(std::size_t& size) override {
        if (!thread_.joinable())
            return ImageSink::textBlock(size);
        // The whole 1 MiB block is offered; the writer reports how much it used through textMade.
        size = kBlockSize;
        return blocks_[current_].get();
    }
    void textMade(char* block, std::size_t used) override {
        if (!thread_.joinable()) {
            ImageSink::textMade(block, used);
            return;
        }
        // Blocks until the previous block is written, so the writer never has more than one block
        // in flight.
        handOver(used);
    }

    // Waits until the last block is written and ends the thread.
    void finish() {
        if (!thread_.joinable())
            return;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Waits for the last block handed over to be written; stopping_ is set under the lock
            // so run() cannot miss it between its check and its wait.
            done_.wait(lock, [this] { return pendingSize_ == 0; });
            stopping_ = true;
        }
        work_.notify_one();
        thread_.join();
    }

private:
    static constexpr std::size_t kBlockSize = 1 << 20;

    // Hands the current block over to the thread, once the other is
    // written, and makes that one current.
    void handOver(std::size_t used) {
        std::unique_lock<std::mutex> lock(mutex_);
        // pendingSize_ of zero means the other block is free: with two blocks, the one made
        // current below is exactly the one whose write has just ended.
        done_.wait(lock, [this] { return pendingSize_ == 0; });
        pending_ = blocks_[current_].get();
        pendingSize_ = used;
        work_.notify_one();
        // A handover of zero used bytes leaves pendingSize_ at zero, so the thread is not woken
        // and nothing is written, but the blocks still swap.
        current_ ^= 1;
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The predicate puts pending work before stopping, so a block handed over just before
            // finish() is still written before the thread returns.
            work_.wait(lock, [this] { return pendingSize_ > 0 || stopping_; });
            if (pendingSize_ == 0)
                return;
            // The lock is dropped for the write itself, so the other thread can fill the current
            // block meanwhile; it only touches pending_ and pendingSize_ under the lock.
            lock.unlock();
            output_.write(pending_, pendingSize_);
            lock.lock();
            // Cleared only after the write, which frees the block for the next handOver.
            pendingSize_ = 0;
            done_.notify_one();
        }
    }

    OutputFile& output_;
    std::unique_ptr<char[]> blocks_[2];
    // Index of the block being filled, flipped by handOver: 0 or 1.
    int current_ = 0;
    std::mutex mutex_;
    std::condition_variable work_; // a block is handed over, or the thread is to stop
    std::condition_variable done_; // the block handed over is written
    const char* pending_ = nullptr;
    std::size_t pendingSize_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// Reads every record, the code records into the image. Returns the file's
// status (FileRecords.h).
int read(InputFile& input, std::uint32_t file, bool ignoreChecksums, CodeImage& image,
         const Reporter& report) {
    // Without --ignore-checksums a wrong checksum refuses the file; with it the record is taken
    // with a warning.
    FileRecords records(input, report,
                        ignoreChecksums ? FileRecords::Checksums::Warn
                                        : FileRecords::Checksums::Refuse);
    records.sayOfRefusedChecksums("records with a wrong checksum make no image; nothing written "
                                  "(--ignore-checksums takes them as they are)");
    // A file that cannot be opened counts as failed, like any nonzero status from finish().
    if (!records.open())
        return 1;
    format::ByteSpan all;
    // When the whole input is at hand, its size is passed to image.expect before any record is
    // read.
    if (input.whole(all))
        image.expect(all.size());
    CodeImage::FileCode code(image, file, records.reading().inPlace());
    // The work is all in read(), which places each code record into the image under this file's
    // index.
    while (records.read(code)) {
    }
    return records.finish();
}

// What makes the image impossible: bytes without an address, or (unless
// allowed) two records that place different bytes at one address. Returns
// whether the image can be written; says what it finds, about the image
// named `image` of the files named `files`.
bool sound(const CodeImage& image, const ImageOptions& options, const std::string& name,
           const std::vector<std::string>& files, const Reporter& report) {
    bool sound = true;
    // Each record that reaches past 0xFFFFFFFF is its own error, so all of them are named before
    // the image is refused.
    for (const CodeImage::PastTheTop& p : image.pastTheTop()) {
        report.error(files[p.file], "offset " + std::to_string(p.offset) + ": the record places " +
                                        std::to_string(p.bytes) +
                                        " byte(s) past address 0xFFFFFFFF, where no image has "
                                        "room");
        sound = false;
    }
    // Overlaps whose bytes agree, or any overlap with --allow-overlap, are warnings only;
    // differing bytes without the flag refuse the whole image once, below, after every overlap has
    // been listed.
    const bool refused = image.differ() && !options.allowOverlap;
    for (const format::Overlap& o : image.overlaps()) {
        const std::string text = format::overlapText(o, &files);
        if (refused && o.bytes == format::Overlap::Bytes::Differ)
            report.error(name, text);
        else
            report.warning(name, text + (o.bytes == format::Overlap::Bytes::Differ
                                             ? "; the later record's bytes are taken"
                                             : ""));
    }
    // The image lists only some overlaps; the rest are counted here in one warning.
    if (image.overlapsNotListed() > 0)
        report.warning(name, std::to_string(image.overlapsNotListed()) +
                                 " more overlaps are not listed");
    if (refused) {
        report.error(name, "records place different bytes at one address; nothing written "
                           "(--allow-overlap takes the later record's bytes)");
        sound = false;
    }
    return sound;
}

// Hands the pieces to the writer of a text format, in the order of their
// addresses, and ends its file.
template <typename Writer>
void writePieces(Writer&& writer, const std::vector<CodeImage::Piece>& pieces) {
    // The pieces come already in address order, as the text formats need.
    for (const CodeImage::Piece& p : pieces)
        writer.write(p.start, p.bytes, p.count);
    writer.finish();
}

void writeImage(const std::vector<CodeImage::Piece>& pieces, const ImageOptions& options,
                std::uint64_t start, std::uint64_t end, const std::string& header,
                OutputFile& output) {
    // Only the text formats get the second thread; a binary image is written from its pieces as
    // they lie.
    OutputSink sink(output, options.format != ImageFormat::Binary);
    switch (options.format) {
    case ImageFormat::IntelHex:
        writePieces(format::IntelHexWriter(sink, options.lineLength), pieces);
        break;
    case ImageFormat::SRecord: {
        // The S-record address width follows the highest byte: pieces are in address order, so the
        // last piece ends highest, and an empty image counts as ending at 0.
        const std::uint64_t last = pieces.empty() ? 0 : pieces.back().end();
        writePieces(format::SRecordWriter(sink, options.lineLength,
                                          format::SRecordWriter::addressBytesFor(last), header),
                    pieces);
        break;
    }
    case ImageFormat::Verilog:
        writePieces(format::VerilogHexWriter(sink, options.lineLength), pieces);
        break;
    case ImageFormat::Binary:
        // With --end given but not --start, start defaults to the lowest code address and can lie
        // past end: --end 0x100 with code only from 0x200 gives start 0x200, and max() makes the
        // range empty instead of reversed.
        format::writeBinary(sink, pieces, start, std::max(start, end), options.gapFill);
        break;
    }
    // The sink's thread must have written every block before the caller finishes the output file.
    sink.finish();
}

std::string hex8(std::uint64_t value) {
    char text[24];
    // At least eight hex digits: 0x100 prints 0x00000100, and the top bound 2^32 prints
    // 0x100000000.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

namespace {

struct FormatRow {
    ImageFormat format;
    const char* name;
    const char* extensions; // ".hex .ihex"
    // Zero for a format without lines (binary), which makes --line-length a usage error.
    unsigned longestLine;
};

constexpr FormatRow kFormats[] = {
#define IMAGE_FORMAT(Name, Text, Extensions, LongestLine)                                         \
    {ImageFormat::Name, Text, Extensions, LongestLine},
#include "ImageFormats.def"
};

const FormatRow& rowOf(ImageFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row;
    // A format with no row falls back to the first row.
    return kFormats[0];
}

// "ihex, srec, verilog or binary"
std::string formatNames(const char* last) {
    std::string names;
    for (const FormatRow& row : kFormats)
        names += names.empty() ? row.name
                               : (&row == std::end(kFormats) - 1 ? last : ", ") + std::string(row.name);
    return names;
}

} // namespace

bool imageFormatOf(const std::string& path, ImageFormat& format) {
    const std::string name = files::fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The extension runs from the last dot, lowercased, with a space after it; each row's list
    // also gets a trailing space, so out.HEX gives ".hex " and matches ".hex .ihex ", while ".he "
    // matches nothing.
    std::string extension = name.substr(dot) + " ";
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FormatRow& row : kFormats)
        if ((std::string(row.extensions) + " ").find(extension) != std::string::npos) {
            format = row.format;
            return true;
        }
    return false;
}

int runImage(const ImageOptions& options, const Reporter& report) {
    OutputFile output(options.output);
    // What the messages about the image name: its file, or the output's
    // when the image is made of several.
    const std::string name =
        options.inputs.size() == 1
            ? (options.inputs[0] == "-" ? "standard input" : options.inputs[0])
            : (output.toStandardOutput() ? "standard output" : options.output);
    std::string why;
    // The output is prepared before any input is read, so a path that cannot be written fails
    // before the work of reading.
    if (!output.prepare(options.inputs, why)) {
        report.error(name, "cannot write " + output.name() + ": " + why);
        return 1;
    }
    // The files stay open, and mapped, while the image's pieces lie in them.
    std::vector<std::unique_ptr<InputFile>> inputs;
    std::vector<std::string> names;
    CodeImage image(options.firstWord);
    int status = 0;
    for (const std::string& path : options.inputs) {
        // Mapped, and kept in `inputs` until the end, because the image's pieces point into these
        // files' bytes.
        inputs.push_back(std::make_unique<InputFile>(path, InputFile::Reading::Mapped));
        names.push_back(printable(inputs.back()->name()));
        // Statuses are ORed so every file is read and its problems reported before the image is
        // refused; the index passed is the file's place in `names`, which the messages use.
        status |= read(*inputs.back(), static_cast<std::uint32_t>(names.size() - 1),
                       options.ignoreChecksums, image, report);
    }
    if (status != 0)
        return 1;
    // The image is finished before its overlaps and stray bytes are looked at.
    image.finish();
    if (!sound(image, options, name, names, report))
        return 1;

    const std::uint64_t start = options.start.value_or(image.lowest());
    // A --start past the end of the code makes end equal start, an empty range: --start 0x8000
    // with code ending at 0x4000 gives end 0x8000.
    const std::uint64_t end = options.end.value_or(options.start && image.end() < *options.start
                                                       ? *options.start
                                                       : image.end());
    // end > start is checked first so that end - start cannot wrap round for an empty or reversed
    // range.
    if (options.format == ImageFormat::Binary && end > start && end - start > options.maxSize) {
        report.error(name, "the binary image from " + hex8(start) + " to before " + hex8(end) +
                               " would take " + std::to_string(end - start) +
                               " bytes, more than " + std::to_string(options.maxSize) +
                               " (--max-size allows more; --start and --end take less)");
        return 1;
    }
    // The S-record header names the files the image is made of.
    std::string header;
    // Standard input has no name to put in the header, so it is left out.
    for (const std::string& path : options.inputs)
        if (path != "-")
            header += (header.empty() ? "" : ", ") + files::fileNameOf(path);
    const std::vector<CodeImage::Piece> pieces = format::crop(image.pieces(), start, end);
    // An image without code is an image still, but seldom what was meant.
    if (pieces.empty())
        report.warning(name, image.empty() ? options.firstWord
                                                 ? "no code record begins with the word " +
                                                       format::hex(*options.firstWord, 4)
                                                 : "there is no code record"
                                           : "no code lies from " + hex8(start) + " to before " +
                                                 hex8(end));
    // Only an output that opened is written and finished; either error is reported the same way
    // below.
    int error = output.open();
    if (error == 0) {
        writeImage(pieces, options, start, end, header, output);
        error = output.finish();
    }
    if (error != 0) {
        // errno carries the error to reportOutputFailure, which is given none of its own.
        errno = error;
        if (output.toStandardOutput())
            reportOutputFailure(report);
        else
            report.error(name, "cannot write " + output.name() + ": " + std::strerror(error));
        return 1;
    }
    for (const std::string& input : names)
        report.info(input + " -> " + printable(options.output));
    return 0;
}

// Values that need checking are parsed as strings into Given and checked in the callback; the
// shared pointers keep them, the files and the options alive after this function returns, for the
// callback that captures them.
Command addImageCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<ImageOptions>();
    struct Given {
        std::string format, lineLength, start, end, gapFill, maxSize, firstWord;
    };
    auto given = std::make_shared<Given>();
    CLI::App* parser = marlock.add_subcommand(
        "image", "Write the code of AOMF or OMF XA files as Intel HEX, S-records, a Verilog "
                 "memory file or a binary image");
    parser->add_option("FILE", *files,
                       "The files, whose code makes one image; - is standard input");
    CLI::Option* output =
        parser->add_option("-o,--output", options->output, "The image file; - is standard output")
            ->type_name("OUT");
    std::string extensions;
    for (const FormatRow& row : kFormats)
        extensions += (extensions.empty() ? "" : "; ") + std::string(row.extensions);
    CLI::Option* outputFormat =
        parser->add_option("-O,--output-format", given->format,
                           formatNames(" or ") + "; by default from OUT's extension (" +
                               extensions + ")")
            ->type_name("FORMAT");
    CLI::Option* lineLength = parser->add_option(
        "--line-length", given->lineLength,
        "Data bytes per line: Intel HEX and Verilog 1 to 255, S-records 1 to 250; default 16")
        ->type_name("N");
    CLI::Option* start = parser->add_option(
        "--start", given->start, "Leave out the bytes before ADDR; a binary image begins there")
        ->type_name("ADDR");
    CLI::Option* end =
        parser->add_option("--end", given->end,
                           "Leave out the bytes from ADDR on; a binary image ends before it")
            ->type_name("ADDR");
    CLI::Option* gapFill = parser->add_option(
        "--gap-fill", given->gapFill, "Binary: fill the gaps with BYTE (default 0xFF)")
        ->type_name("BYTE");
    CLI::Option* maxSize =
        parser->add_option("--max-size", given->maxSize,
                           "Binary: refuse an image larger than SIZE (default 64M; K, M, G)")
            ->type_name("SIZE");
    CLI::Option* firstWord = parser->add_option(
        "--first-word", given->firstWord, "Only the code records whose first word is W")
        ->type_name("W");
    parser->add_flag("--force", options->force,
                     "Write a binary image to standard output even when it is a terminal");
    parser->add_flag("--ignore-checksums", options->ignoreChecksums,
                     "Take records whose checksum is wrong as they are, with a warning, "
                     "instead of refusing the image");
    parser->add_flag("--allow-overlap", options->allowOverlap,
                     "Where records place different bytes at one address, take the later "
                     "record's bytes instead of refusing");
    addVerbosityFlags(*parser, verbosity);
    parser->footer("\nEvery code byte goes at the address of its record. Numbers are decimal or\n"
                   "hex (0x...). The image is written to a temporary file beside OUT, which\n"
                   "replaces OUT only when the image is whole.");
    // The format is settled before the options that depend on it: --line-length, --gap-fill and
    // --max-size each check it.
    return {parser, files, [=](const Reporter& report) -> int {
                const auto usage = [](const std::string& text) {
                    return usageError(text, "image");
                };
                if (files->empty())
                    return usage("image: name at least one file");
                if (std::count(files->begin(), files->end(), "-") > 1)
                    return usage("image: standard input can be only one of the files");
                options->inputs = *files;
                if (output->count() == 0)
                    return usage("image: name the image file with -o");
                // Every option named in this list that is given as an empty string is refused.
                for (const CLI::Option* named : {output})
                    if (named->as<std::string>().empty())
                        return usage(named->get_name() + ": an empty name names no file");
                if (outputFormat->count() > 0) {
                    const auto named = std::find_if(
                        std::begin(kFormats), std::end(kFormats),
                        [&](const FormatRow& row) { return given->format == row.name; });
                    if (named == std::end(kFormats))
                        return usage("-O: " + printable(given->format) + " is none of " +
                                     formatNames(" and "));
                    options->format = named->format;
                } else if (!imageFormatOf(options->output, options->format)) {
                    return usage("-O: the format of " + printable(options->output) +
                                 " cannot be told from its name; give " + formatNames(" or "));
                }
                std::uint64_t value;
                const bool binary = options->format == ImageFormat::Binary;
                // Checked only for binary output to standard output; --force overrides it.
                if (binary && options->output == "-" && !options->force &&
                    standardOutputIsTerminal())
                    return usage("standard output is a terminal, where a binary image would be "
                                 "garbage (--force writes it there)");
                if (lineLength->count() > 0) {
                    const unsigned longest = rowOf(options->format).longestLine;
                    if (longest == 0)
                        return usage("--line-length: a binary image has no lines");
                    // Zero passes parseNumber but is no line length, so it is refused separately.
                    if (!parseNumber(given->lineLength, longest, value) || value == 0)
                        return usage("--line-length: " + printable(given->lineLength) +
                                     " is not a number of bytes from 1 to " +
                                     std::to_string(longest));
                    options->lineLength = static_cast<unsigned>(value);
                }
                // An option not given leaves its optional empty, so runImage takes the image's own
                // bounds.
                const auto address = [&](const CLI::Option* option, const std::string& text,
                                         std::optional<std::uint64_t>& to) {
                    if (option->count() == 0)
                        return true;
                    if (!parseNumber(text, kAddressSpace, value))
                        return false;
                    to = value;
                    return true;
                };
                if (!address(start, given->start, options->start))
                    return usage("--start: " + printable(given->start) +
                                 " is not an address (0 to 0x100000000)");
                if (!address(end, given->end, options->end))
                    return usage("--end: " + printable(given->end) +
                                 " is not an address (0 to 0x100000000)");
                // Only two given bounds are compared here; a given end below a defaulted start is
                // left to runImage, which writes an empty range.
                if (options->start && options->end && *options->end < *options->start)
                    return usage("--end: " + printable(given->end) + " comes before --start " +
                                 printable(given->start));
                if (gapFill->count() > 0) {
                    if (!binary)
                        return usage("--gap-fill: only a binary image has gaps to fill");
                    if (!parseNumber(given->gapFill, 0xFF, value))
                        return usage("--gap-fill: " + printable(given->gapFill) +
                                     " is not a byte (0 to 0xFF)");
                    options->gapFill = static_cast<std::uint8_t>(value);
                }
                if (maxSize->count() > 0) {
                    if (!binary)
                        return usage("--max-size: only a binary image has a size to limit");
                    if (!parseNumber(given->maxSize, UINT64_MAX, options->maxSize, true))
                        return usage("--max-size: " + printable(given->maxSize) +
                                     " is not a size (such as 1048576, 0x100000 or 1M)");
                    // The size is parsed against UINT64_MAX first so that a larger number gets
                    // this message rather than the one about not being a size.
                    if (options->maxSize > kAddressSpace)
                        return usage("--max-size: " + printable(given->maxSize) +
                                     " is more than the address space holds (4G)");
                }
                if (firstWord->count() > 0) {
                    if (!parseNumber(given->firstWord, 0xFFFF, value))
                        return usage("--first-word: " + printable(given->firstWord) +
                                     " is not a word (0 to 0xFFFF)");
                    options->firstWord = static_cast<std::uint16_t>(value);
                }
                return runImage(*options, report);
            }};
}

} // namespace cli
