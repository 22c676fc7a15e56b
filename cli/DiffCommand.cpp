#include "DiffCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>
#include <iostream>

#include "Command.h"
#include "InputFile.h"
#include "Numbers.h"
#include "OmfRecords.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"

namespace cli {

using format::DecodedRecord;
using format::Field;
using format::FieldList;
using format::Format;
using format::FramedRecord;
using format::RecordScanner;
using format::decodeRecord;
using format::formatName;
using format::hex;
using format::hexBytes;

namespace {

// How many records ahead the comparison looks for the place where the two
// files line up again after records that only one of them has.
constexpr std::size_t kLookAhead = 32;

// A file that fails to read while it is compared.
struct Unreadable {
    std::string file;
    std::string reason;
};

// The records of one file, decoded as the comparison reaches them; no more
// than the look-ahead is held.
class RecordQueue {
public:
    RecordQueue(const InputFile& input, RecordScanner& scanner, Format format)
        : input_(input), scanner_(scanner), format_(format) {}

    // The record `n` places ahead, or null when the file ends before it.
    const DecodedRecord* at(std::size_t n) {
        while (held_.size() <= n && !ended_)
            readOne();
        return n < held_.size() ? &held_[n] : nullptr;
    }
    void pop() { held_.pop_front(); }

private:
    void readOne() {
        FramedRecord r;
        bool more = false;
        try {
            more = scanner_.next(r);
        } catch (const InputFile::ReadError& why) {
            throw Unreadable{input_.name(), why.what()};
        }
        if (!more) {
            ended_ = true;
            return;
        }
        held_.push_back(decodeRecord(r, format_));
        ended_ = r.truncated;
    }

    const InputFile& input_;
    RecordScanner& scanner_;
    Format format_;
    std::deque<DecodedRecord> held_;
    bool ended_ = false;
};

// Whether --ignore-path leaves out this record's path, and with it its
// length and checksum, which depend on the path.
bool pathLeftOut(const DecodedRecord& d, const DiffOptions& options) {
    const auto type = static_cast<format::OmfRecord>(d.type);
    return options.ignorePath && d.format == Format::Omf &&
           (type == format::OmfRecord::FileHeader || type == format::OmfRecord::FileEnd);
}

bool sameFields(const FieldList& a, const FieldList& b, bool withoutPath) {
    if (!withoutPath)
        return a.fields == b.fields;
    auto other = [](const Field& f) { return f.key != "path"; };
    std::vector<Field> left, right;
    std::copy_if(a.fields.begin(), a.fields.end(), std::back_inserter(left), other);
    std::copy_if(b.fields.begin(), b.fields.end(), std::back_inserter(right), other);
    return left == right;
}

// Whether the checksums differ as the comparison counts it: with the path
// left out, a checksum that follows from the path does not count, only one
// that is wrong.
bool checksumsDiffer(const DecodedRecord& a, const DecodedRecord& b, bool withoutPath) {
    // A checksum that is wrong in one file and right in the other differs,
    // whatever its byte: the records' other bytes differ, or it would be
    // right in both.
    if (a.format == Format::Omf && a.checksumRight() != b.checksumRight())
        return true;
    if (a.checksum == b.checksum)
        return false;
    if (!withoutPath)
        return true;
    return !a.checksumRight() || !b.checksumRight();
}

bool same(const DecodedRecord& a, const DecodedRecord& b, const DiffOptions& options) {
    if (a.type != b.type || a.decoded != b.decoded)
        return false;
    if (!a.decoded) // then the length field says what the bytes cannot
        return a.reason == b.reason && a.raw == b.raw && a.hasLength == b.hasLength &&
               a.length == b.length;
    const bool withoutPath = pathLeftOut(a, options);
    if (checksumsDiffer(a, b, withoutPath))
        return false;
    if (a.entriesKey != b.entriesKey || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].fields != b.entries[i].fields)
            return false;
    return sameFields(a.fields, b.fields, withoutPath);
}

// Two places line up when both files end there or their records are the same.
bool linesUp(const DecodedRecord* a, const DecodedRecord* b, const DiffOptions& options) {
    return a && b ? same(*a, *b, options) : a == b;
}

// A value as a difference shows it: long byte fields cut after 16 bytes.
std::string shown(const Field* f) {
    if (!f || (f->kind == Field::Kind::Bytes && f->bytes.empty()))
        return "(none)";
    if (f->kind == Field::Kind::Bytes)
        return hexBytes(f->bytes.data(), f->bytes.size());
    return f->shown();
}

// Two runs of bytes: how many differ (a byte one has and the other lacks
// differs), the index of the first, and the lengths where they differ:
// "2 of 40 bytes differ, the first at byte 17 (0x4C / 0x4D)", or for code
// at an address. A short run is shown whole instead.
std::string bytesDifference(const std::vector<std::uint8_t>& left,
                            const std::vector<std::uint8_t>& right, const Field* address) {
    const std::size_t longer = std::max(left.size(), right.size());
    std::size_t first = longer, count = 0;
    for (std::size_t i = 0; i < longer; ++i) {
        if (i < left.size() && i < right.size() && left[i] == right[i])
            continue;
        first = std::min(first, i);
        ++count;
    }
    std::string text = std::to_string(count) + " of " + std::to_string(longer) + " byte" +
                       (longer == 1 ? "" : "s") + " differ" + (count == 1 ? "s" : "") +
                       ", the first at ";
    if (address) {
        text += "address " + hex(static_cast<std::uint32_t>(address->number + first), 8);
    } else {
        auto at = [first](const std::vector<std::uint8_t>& bytes) {
            return first < bytes.size() ? hex(bytes[first]) : std::string("none");
        };
        text += "byte " + std::to_string(first) + " (" + at(left) + " / " + at(right) + ")";
    }
    if (left.size() != right.size())
        text += " (" + std::to_string(left.size()) + " / " + std::to_string(right.size()) +
                " bytes)";
    return text;
}

// "KEY: A / B" for a field that differs; byte fields longer than a dump
// line by where they differ.
std::string fieldDifference(const std::string& key, const Field* left, const Field* right,
                            const FieldList& a) {
    const bool bytes = left && right && left->kind == Field::Kind::Bytes;
    const bool code = key == "code";
    if (bytes && (code || std::max(left->bytes.size(), right->bytes.size()) > 16))
        return key + ": " + bytesDifference(left->bytes, right->bytes,
                                            code ? a.find("address") : nullptr);
    return key + ": " + shown(left) + " / " + shown(right);
}

// The differences between the fields of two lists, each as "KEY: A / B";
// `prefix` names the entry they belong to.
void fieldDifferences(const FieldList& a, const FieldList& b, const std::string& prefix,
                      bool withoutPath, std::vector<std::string>& found) {
    std::vector<std::string> keys;
    for (const FieldList* list : {&a, &b})
        for (const Field& f : list->fields)
            if (std::find(keys.begin(), keys.end(), f.key) == keys.end())
                keys.push_back(f.key);
    for (const std::string& key : keys) {
        if (withoutPath && key == "path")
            continue;
        const Field* left = a.find(key);
        const Field* right = b.find(key);
        if (left && right && *left == *right)
            continue;
        found.push_back(prefix + fieldDifference(key, left, right, a));
    }
}

// The names of a record's fields, bytes after the fields aside, and of
// its entries: where they differ, the two records are laid out otherwise
// (another kind of type definition, say).
std::vector<std::string> layout(const DecodedRecord& d) {
    std::vector<std::string> keys{d.entriesKey};
    for (const Field& f : d.fields.fields)
        if (f.key != "after_fields")
            keys.push_back(f.key);
    return keys;
}

// The names of the two files, as lines show them.
struct FileNames {
    std::string a, b;
};

// "checksum: A / B", with what a wrong one should be.
std::string checksumDifference(const DecodedRecord& a, const DecodedRecord& b,
                               const FileNames& names) {
    std::string text = "checksum: " + hex(a.checksum) + " / " + hex(b.checksum);
    std::string wrong;
    for (const auto& [d, name] : {std::pair{&a, &names.a}, std::pair{&b, &names.b}})
        if (d->format == Format::Omf && !d->checksumRight())
            wrong += (wrong.empty() ? "" : "; ") + std::string("wrong in ") + *name +
                     ": expected " + hex(d->expectedChecksum);
    return wrong.empty() ? text : text + " (" + wrong + ")";
}

std::vector<std::string> differences(const DecodedRecord& a, const DecodedRecord& b,
                                     const DiffOptions& options, const FileNames& names) {
    std::vector<std::string> found;
    if (!a.decoded || !b.decoded) {
        auto state = [](const DecodedRecord& d) {
            return d.decoded ? std::string("decoded") : "cannot decode (" + d.reason + ")";
        };
        auto length = [](const DecodedRecord& d) {
            return d.hasLength ? std::to_string(d.length) : std::string("(none)");
        };
        if (a.decoded != b.decoded || a.reason != b.reason)
            found.push_back("content: " + state(a) + " / " + state(b));
        if (a.hasLength != b.hasLength || a.length != b.length)
            found.push_back("length: " + length(a) + " / " + length(b));
        if (a.raw != b.raw) {
            Field left, right;
            left.kind = right.kind = Field::Kind::Bytes;
            left.bytes = a.raw;
            right.bytes = b.raw;
            found.push_back(fieldDifference("raw", &left, &right, a.fields));
        }
        return found;
    }
    // Records laid out otherwise differ in the fields that choose the
    // layout (kind, layout); the rest cannot be set side by side.
    if (layout(a) != layout(b)) {
        for (const Field& f : a.fields.fields)
            if (const Field* other = b.fields.find(f.key); other && !(*other == f))
                found.push_back(f.key + ": " + shown(&f) + " / " + shown(other));
        if (!found.empty())
            return found;
    }
    const bool withoutPath = pathLeftOut(a, options);
    fieldDifferences(a.fields, b.fields, "", withoutPath, found);
    if (a.entriesKey != b.entriesKey) {
        found.push_back("entries: " + a.entriesKey + " / " + b.entriesKey);
    } else if (!a.entriesKey.empty()) {
        const std::size_t common = std::min(a.entries.size(), b.entries.size());
        for (std::size_t i = 0; i < common; ++i)
            fieldDifferences(a.entries[i], b.entries[i],
                             a.entriesKey + "[" + std::to_string(i) + "].", false, found);
        if (a.entries.size() != b.entries.size())
            found.push_back(a.entriesKey + ": " + std::to_string(a.entries.size()) + " / " +
                            std::to_string(b.entries.size()) + " entries");
    }
    // A checksum that follows from other differences says nothing new;
    // one that is wrong, or the only difference, does.
    const bool wrong = a.format == Format::Omf && (!a.checksumRight() || !b.checksumRight());
    if (checksumsDiffer(a, b, withoutPath) && (found.empty() || wrong))
        found.push_back(checksumDifference(a, b, names));
    return found;
}

// Counts the differences and shows the first `limit` of them, a line each.
class DifferenceReport {
public:
    DifferenceReport(const std::string& nameA, const std::string& nameB,
                     const DiffOptions& options, std::ostream& out)
        : names_{printable(nameA), printable(nameB)}, options_(options), out_(out) {}

    void changed(const DecodedRecord& a, const DecodedRecord& b) {
        for (const std::string& what : differences(a, b, options_, names_))
            line(std::to_string(a.offset) + " / " + std::to_string(b.offset), a, what);
    }
    void onlyInA(const DecodedRecord& a) {
        line(std::to_string(a.offset) + " / -", a, "only in " + names_.a);
    }
    void onlyInB(const DecodedRecord& b) {
        line("- / " + std::to_string(b.offset), b, "only in " + names_.b);
    }
    std::size_t count() const { return count_; }
    // Whether the comparison may stop: -q needs no more than one.
    bool done() const { return options_.quiet && count_ > 0; }

    void finish() {
        if (count_ > shown_ && !options_.quiet)
            out_ << count_ - shown_ << " more difference" << (count_ - shown_ == 1 ? "" : "s")
                 << " not shown (--limit " << options_.limit << ")\n";
    }

private:
    void line(const std::string& offsets, const DecodedRecord& d, const std::string& what) {
        ++count_;
        if (options_.quiet || (options_.limit > 0 && shown_ == options_.limit))
            return;
        ++shown_;
        out_ << "offset " << offsets << "  type " << hex(d.type) << " (" << d.typeName()
             << ")  " << what << "\n";
    }

    FileNames names_;
    const DiffOptions& options_;
    std::ostream& out_;
    std::size_t count_ = 0;
    std::size_t shown_ = 0;
};

// Records that one file has before the place where the two line up again
// within the look-ahead: how many, and in which file; none when they do
// not line up.
struct Extra {
    std::size_t inA = 0;
    std::size_t inB = 0;
};

// First the nearest place where the next records are the same and the
// records after them line up too; failing that, the nearest where the next
// records are of one type (the first of them changed) and those after them
// line up.
Extra lineUpAgain(RecordQueue& a, RecordQueue& b, const DiffOptions& options) {
    const DecodedRecord& left = *a.at(0);
    const DecodedRecord& right = *b.at(0);
    for (std::size_t k = 1; k <= kLookAhead; ++k) {
        const DecodedRecord* laterB = b.at(k);
        if (laterB && same(left, *laterB, options) && linesUp(a.at(1), b.at(k + 1), options))
            return {0, k};
        const DecodedRecord* laterA = a.at(k);
        if (laterA && same(*laterA, right, options) && linesUp(a.at(k + 1), b.at(1), options))
            return {k, 0};
    }
    for (std::size_t k = 1; k <= kLookAhead; ++k) {
        const DecodedRecord* laterB = b.at(k);
        if (laterB && laterB->type == left.type && linesUp(a.at(1), b.at(k + 1), options))
            return {0, k};
        const DecodedRecord* laterA = a.at(k);
        if (laterA && laterA->type == right.type && linesUp(a.at(k + 1), b.at(1), options))
            return {k, 0};
    }
    return {};
}

void compare(RecordQueue& a, RecordQueue& b, DifferenceReport& report, const DiffOptions& options) {
    while (!report.done()) {
        const DecodedRecord* left = a.at(0);
        const DecodedRecord* right = b.at(0);
        if (!left && !right)
            return;
        if (!right) {
            report.onlyInA(*left);
            a.pop();
        } else if (!left) {
            report.onlyInB(*right);
            b.pop();
        } else if (same(*left, *right, options)) {
            a.pop();
            b.pop();
        } else if (left->type == right->type && linesUp(a.at(1), b.at(1), options)) {
            report.changed(*left, *right);
            a.pop();
            b.pop();
        } else if (const Extra extra = lineUpAgain(a, b, options); extra.inA + extra.inB > 0) {
            for (std::size_t i = 0; i < extra.inA; ++i, a.pop())
                report.onlyInA(*a.at(0));
            for (std::size_t i = 0; i < extra.inB; ++i, b.pop())
                report.onlyInB(*b.at(0));
        } else {
            if (left->type == right->type) {
                report.changed(*left, *right);
            } else {
                report.onlyInA(*left);
                report.onlyInB(*right);
            }
            a.pop();
            b.pop();
        }
    }
}

// Whether a file is empty: kEmpty, kNotEmpty, or kUnknown when it cannot be
// opened or read (formatOf says why).
constexpr int kEmpty = 1, kNotEmpty = 2, kUnknown = 4;
int emptiness(InputFile& input, RecordScanner& scanner) {
    if (!input.isOpen())
        return kUnknown;
    try {
        return scanner.firstByte() < 0 ? kEmpty : kNotEmpty;
    } catch (const InputFile::ReadError&) {
        return kUnknown;
    }
}

} // namespace

int runDiff(const std::string& pathA, const std::string& pathB, const DiffOptions& options,
            std::ostream& out, const Reporter& report) {
    InputFile inputA(pathA), inputB(pathB);
    try {
        RecordScanner scannerA(inputA), scannerB(inputB);
        // Two empty files are the same, as cmp says; an empty file differs
        // from one with bytes, whatever they are.
        const int emptyA = emptiness(inputA, scannerA);
        const int emptyB = emptiness(inputB, scannerB);
        if (emptyA == kEmpty && emptyB == kEmpty)
            return 0;
        if (emptyA + emptyB == kEmpty + kNotEmpty) {
            if (!options.quiet)
                out << printable((emptyA == kEmpty ? inputA : inputB).name()) << " is empty, "
                    << printable((emptyA == kEmpty ? inputB : inputA).name()) << " is not\n";
            if (!out.flush()) {
                reportOutputFailure(report);
                return 2;
            }
            return 1;
        }
        Format formatA, formatB;
        const bool readableA = formatOf(inputA, scannerA, formatA, report);
        const bool readableB = formatOf(inputB, scannerB, formatB, report);
        if (!readableA || !readableB)
            return 2;
        if (formatA != formatB) {
            report.error(inputB.name(), std::string("an ") + formatName(formatB) +
                                            " file, while " + printable(inputA.name()) +
                                            " is an " + formatName(formatA) +
                                            " file: diff compares files of one format");
            return 2;
        }
        RecordQueue a(inputA, scannerA, formatA), b(inputB, scannerB, formatB);
        DifferenceReport differences(inputA.name(), inputB.name(), options, out);
        compare(a, b, differences, options);
        differences.finish();
        if (!out.flush()) {
            reportOutputFailure(report);
            return 2;
        }
        return differences.count() > 0 ? 1 : 0;
    } catch (const Unreadable& trouble) {
        report.error(trouble.file, trouble.reason);
        return 2;
    }
}

Command addDiffCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<DiffOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "diff", "Compare two AOMF or two OMF XA files record by record, decoded");
    parser->add_option("FILE", *files, "The two files; - is standard input");
    parser->add_flag("--ignore-path", options->ignorePath,
                     "Leave out the path of the header and end records");
    auto limit = std::make_shared<std::string>();
    CLI::Option* limitOption =
        parser->add_option("--limit", *limit,
                           "Show at most N differences and count the rest (default 50; 0: all)")
            ->type_name("N");
    addVerbosityFlags(*parser, verbosity);
    parser->footer("\nEach difference is one line: the record's offsets in the two files, its\n"
                   "type, then the field with its value in the first file / in the second.\n"
                   "With -q nothing is printed. Exit status: 0 the same, 1 different,\n"
                   "2 trouble (a file unreadable, or the formats differ).");
    return {parser, files, [files, options, limit, limitOption, &verbosity](const Reporter& report) {
                if (files->size() != 2)
                    return usageError("diff: name two files", "diff");
                if ((*files)[0] == "-" && (*files)[1] == "-")
                    return usageError("diff: standard input can be only one of the files",
                                      "diff");
                std::uint64_t value;
                if (limitOption->count() > 0) {
                    if (!parseNumber(*limit, 1000000000, value))
                        return usageError("--limit: " + printable(*limit) +
                                              " is not a number of differences (0 to 1000000000)",
                                          "diff");
                    options->limit = static_cast<std::size_t>(value);
                }
                options->quiet = verbosity.quiet;
                return runDiff((*files)[0], (*files)[1], *options, std::cout, report);
            }};
}

} // namespace cli
