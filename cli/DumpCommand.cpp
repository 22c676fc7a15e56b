/*
 * Implements the dump subcommand. addDumpCommand registers its options with CLI11, and after
 * parsing its lambda turns the --type and --offset text into a RecordSelection and calls runDump.
 * runDump passes each path to dumpFile, which reads every record through FileRecords and filters
 * them with selected and pastSelection. Each chosen record is built into a DecodedRecord and
 * written either as a JSON line or as text through showRecord. For text, showRecord picks the OMF
 * XA or AOMF printer, which dispatches on the record type to smaller helpers and cuts long byte
 * fields short by Limits.
 */
#include "DumpCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <limits>

#include "Command.h"

#include "AomfRecords.h"
#include "FileRecords.h"
#include "InputFile.h"
#include "Numbers.h"
#include "OmfRecords.h"
#include "JsonDump.h"
#include "RecordDecoder.h"
#include "MarlockVersion.h"

namespace cli {

using format::AomfRecord;
using format::DecodedRecord;
using format::Field;
using format::FieldList;
using format::Format;
using format::FramedRecord;
using format::formatName;
using format::hex;
using format::hexBytes;
using format::jsonLine;
using format::OmfRecord;
using format::TypeDefinitionKind;

namespace {

// When format::scopeKindName returns null for a kind it does not name, a fixed text is used
// instead, so a null pointer is never written to the stream.
const char* scopeKindName(std::uint32_t kind) {
    const char* name = format::scopeKindName(kind);
    return name ? name : "unknown kind";
}

// Only a count of exactly 1 drops the s: 0 and 2 both give the plural.
const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

// How much of long byte fields a dump shows: all of them with --full.
struct Limits {
    std::size_t code = 16;   // code bytes
    std::size_t fields = 32; // the fields of an OMF XA type definition
    std::size_t other = 16;  // content and bytes after the fields
    std::size_t raw = 64;    // a record that does not decode

    // Each limit is set to the largest size_t, which static_cast of -1 yields, so no real byte
    // count reaches it.
    static Limits none() {
        const std::size_t all = static_cast<std::size_t>(-1);
        return {all, all, all, all};
    }
};

std::string hexOf(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
    return hexBytes(bytes.data(), bytes.size(), limit);
}

// The count is always printed, and the hex only when there are bytes: three bytes give "3 code
// bytes: ...", and none gives "0 code bytes" with no colon.
void showCode(const FieldList& f, std::ostream& out, const Limits& limits) {
    const std::vector<std::uint8_t>& code = f.bytesOf("code");
    out << "    " << code.size() << " code byte" << plural(code.size())
        << (code.empty() ? "" : ": " + hexOf(code, limits.code)) << "\n";
}

// The bytes of a record that has no fields of its own.
void showContent(const FieldList& f, std::ostream& out, const Limits& limits) {
    if (const Field* content = f.find("content"))
        out << "    content: " << hexOf(content->bytes, limits.other) << "\n";
}

void showAfterFields(const FieldList& f, std::ostream& out, const Limits& limits) {
    if (const Field* rest = f.find("after_fields"))
        out << "    " << rest->bytes.size() << " byte" << plural(rest->bytes.size())
            << " after the fields: " << hexOf(rest->bytes, limits.other) << "\n";
}

void showAomfSymbols(const DecodedRecord& d, std::ostream& out) {
    out << "    kind " << hex(d.fields.numberOf("kind")) << "\n";
    for (const FieldList& e : d.entries) {
        // entriesKey separates the two entry layouts. "lines" entries carry a number and an
        // address. Any other key is printed as a symbol entry, showing only the low byte of its
        // space.
        if (d.entriesKey == "lines")
            out << "    number " << e.numberOf("number") << "  address "
                << hex(e.numberOf("address"), 8) << "\n";
        else
            out << "    space " << hex(e.numberOf("space") & 0xFF) << "  address "
                << hex(e.numberOf("address"), 8) << "  type " << hex(e.numberOf("type"), 4)
                << "  name " << format::quoted(e.textOf("name")) << "\n";
    }
}

void showAomfTypeDefinition(const DecodedRecord& d, std::ostream& out) {
    const FieldList& f = d.fields;
    const std::uint32_t kind = f.numberOf("kind");
    out << "    kind " << hex(kind);
    // Each case finishes the line begun above with the fields of its own kind.
    switch (static_cast<TypeDefinitionKind>(kind)) {
    case TypeDefinitionKind::MemberList: {
        const std::uint32_t count = f.numberOf("count");
        out << " (member list): stores " << count << " member" << plural(count)
            << " for the next kind 0x23 or 0x25\n";
        for (const FieldList& e : d.entries)
            out << "      type " << hex(e.numberOf("type"), 4) << "  value "
                << hex(e.numberOf("value"), 8) << "  name " << format::quoted(e.textOf("name"))
                << "\n";
        return;
    }
    case TypeDefinitionKind::SpaceTyped:
        out << "  space " << hex(f.numberOf("space") & 0xFF) << "  type "
            << hex(f.numberOf("type"), 4) << "  byte " << hex(f.numberOf("size")) << "\n";
        return;
    case TypeDefinitionKind::ValueChain:
        out << "  element type " << hex(f.numberOf("element_type"), 4) << "  "
            << d.entries.size() << " value" << plural(d.entries.size()) << ":";
        for (const FieldList& e : d.entries)
            out << " " << hex(e.numberOf("value"), 8);
        out << "\n";
        return;
    case TypeDefinitionKind::TypeWithMembers: {
        const std::uint32_t list = f.numberOf("list_code");
        out << "  leading type " << hex(f.numberOf("leading_type"), 4) << "  list code " << list
            << "  uses " << d.storedMembers << " stored member" << plural(d.storedMembers)
            << (list == 11 ? " (not written: list code 11)" : "") << "\n";
        return;
    }
    case TypeDefinitionKind::NamedWithMembers:
        out << "  value " << hex(f.numberOf("value"), 8) << "  name "
            << format::quoted(f.textOf("name")) << "  uses " << d.storedMembers
            << " stored member" << plural(d.storedMembers) << "\n";
        return;
    case TypeDefinitionKind::TypeWithParameters: {
        const std::vector<std::uint8_t>& parameters = f.bytesOf("parameters");
        out << "  type " << hex(f.numberOf("type"), 4) << "  parameters " << hex(parameters[0])
            << " " << hex(parameters[1]) << "\n";
        return;
    }
    }
}

void showAomfContent(const DecodedRecord& d, std::ostream& out, const Limits& limits) {
    const FieldList& f = d.fields;
    switch (static_cast<AomfRecord>(d.type)) {
    case AomfRecord::ModuleStart:
        out << "    module " << format::quoted(f.textOf("module")) << "\n";
        break;
    case AomfRecord::ModuleAttribute:
        // A record with no content bytes has no first_content_byte field. Otherwise the attribute
        // is 1 only when that byte equals kAttributeOneMark, and 2 for any other value.
        if (const Field* first = f.find("first_content_byte"))
            out << "    first content byte " << hex(first->number) << ": attribute "
                << (first->number == format::kAttributeOneMark ? 1 : 2) << "\n";
        else
            out << "    no content\n";
        break;
    case AomfRecord::ScopeOpen:
        out << "    scope " << format::quoted(f.textOf("scope")) << "\n";
        break;
    case AomfRecord::Code:
        out << "    first word " << hex(f.numberOf("first_word"), 4) << "  address "
            << hex(f.numberOf("address"), 8) << "\n";
        showCode(f, out, limits);
        break;
    case AomfRecord::Symbols:
    case AomfRecord::SymbolsAlso:
        showAomfSymbols(d, out);
        break;
    case AomfRecord::TypeDefinition:
        showAomfTypeDefinition(d, out);
        break;
    // Types without a layout of their own show their whole content instead. They return before
    // showAfterFields because there are no fields for bytes to come after.
    default:
        showContent(f, out, limits);
        return;
    }
    showAfterFields(f, out, limits);
}

void showOmfSymbols(const DecodedRecord& d, std::ostream& out) {
    out << "    kind " << hex(d.fields.numberOf("kind")) << "  layout "
        << hex(d.fields.numberOf("layout")) << "\n";
    for (const FieldList& e : d.entries) {
        if (d.entriesKey == "lines")
            out << "    address " << hex(e.numberOf("address"), 8) << "  number "
                << e.numberOf("number") << "\n";
        else
            out << "    space " << hex(e.numberOf("space")) << "  address "
                << hex(e.numberOf("address"), 8) << "  type index "
                << hex(e.numberOf("type_index"), 4) << "  name " << format::quoted(e.textOf("name"))
                << "\n";
    }
}

void showOmfContent(const DecodedRecord& d, std::ostream& out, const Limits& limits) {
    const FieldList& f = d.fields;
    switch (static_cast<OmfRecord>(d.type)) {
    case OmfRecord::FileHeader:
    case OmfRecord::FileEnd:
        out << "    path " << format::quoted(f.textOf("path")) << "\n";
        break;
    case OmfRecord::Banner:
        out << "    banner " << format::quoted(f.textOf("banner")) << "\n";
        break;
    case OmfRecord::Scope: {
        const std::uint32_t kind = f.numberOf("kind");
        out << "    kind " << kind << " (" << scopeKindName(kind) << ")  attribute "
            << f.numberOf("attribute") << "  name " << format::quoted(f.textOf("name")) << "\n";
        break;
    }
    case OmfRecord::Code:
        out << "    first word " << hex(f.numberOf("first_word"), 4) << "  address "
            << hex(f.numberOf("address"), 8) << "\n";
        showCode(f, out, limits);
        break;
    case OmfRecord::Symbols:
        showOmfSymbols(d, out);
        break;
    case OmfRecord::TypeDefinition: {
        out << "    inner length " << f.numberOf("inner_length") << "  opening "
            << hex(f.numberOf("opening")) << "  own index " << hex(f.numberOf("own_index"), 4)
            << "\n";
        const std::vector<std::uint8_t>& fields = f.bytesOf("fields");
        // An empty fields vector prints no line at all. A long one is cut at limits.fields, which
        // is 32 bytes unless --full is given.
        if (!fields.empty())
            out << "    fields: " << hexOf(fields, limits.fields) << "\n";
        break;
    }
    default:
        showContent(f, out, limits);
        return;
    }
    showAfterFields(f, out, limits);
}

// One record as text: a line with its offset, type, length and (OMF XA) its
// checksum judged, then its fields, or its raw bytes and why they do not
// decode.
void showRecord(const DecodedRecord& d, std::ostream& out, const Limits& limits) {
    out << "offset " << d.offset << "  type " << hex(d.type) << " (" << d.typeName() << ")";
    // Length and checksum appear only when the record's format carries them. An OMF XA checksum is
    // always shown, with its verdict.
    if (d.hasLength)
        out << "  length " << d.length;
    // An AOMF checksum is shown when it is wrong.
    if (d.hasChecksum && (d.format == Format::Omf || !d.checksumRight()))
        out << "  checksum " << hex(d.checksum)
            << (d.checksumRight() ? " ok" : " wrong (expected " + hex(d.expectedChecksum) + ")");
    out << "\n";
    // A record that failed to decode shows its reason and at most limits.raw bytes, 64 by default.
    // Its fields are never looked at.
    if (!d.decoded) {
        out << "    cannot decode: " << d.reason << "\n"
            << "    raw: " << hexOf(d.raw, limits.raw) << "\n";
        return;
    }
    if (d.format == Format::Omf)
        showOmfContent(d, out, limits);
    else
        showAomfContent(d, out, limits);
}

bool selected(const FramedRecord& r, Format format, const RecordSelection& selection) {
    // With a range, a record is kept when [offset, end) overlaps [start, end); otherwise it is
    // kept only when it holds byte start. For example, a 5-byte record at offset 10 ends at 15, so
    // --offset 14 keeps it and --offset 15 does not.
    if (selection.byOffset) {
        const std::uint64_t end = r.offset + r.sizeInFile();
        if (selection.range ? end <= selection.start || r.offset >= selection.end
                            : end <= selection.start || r.offset > selection.start)
            return false;
    }
    // The offset test has already passed here. With no --type given, every type is kept; otherwise
    // a record is kept when its number, or its name in this file's format, was given.
    if (selection.numbers.empty() && selection.names.empty())
        return true;
    const auto& numbers = selection.numbers;
    const auto& names = selection.names;
    return std::find(numbers.begin(), numbers.end(), r.type) != numbers.end() ||
           std::find(names.begin(), names.end(), format::recordTypeName(r.type, format)) !=
               names.end();
}

// Whether no record after `r` can be selected.
bool pastSelection(const FramedRecord& r, const RecordSelection& selection) {
    const std::uint64_t end = r.offset + r.sizeInFile();
    // The last byte of interest is end - 1 for a range and start otherwise. With --offset 14, the
    // record at 10 that ends at 15 is the last one the dump loop takes. Without --offset this is
    // always false.
    return selection.byOffset && end > (selection.range ? selection.end - 1 : selection.start);
}

// Dumps one file: as text after a line with its name and format, with an
// empty line before them when another file's dump came first; or as JSON
// Lines, after an object naming its format, each object naming the file
// when there are several. Every record is read, and those selected shown;
// a record that does not decode is shown raw, with the reason, and the dump
// goes on past it. Returns the file's status (FileRecords.h: what it shows,
// and the file as a whole). Stops early when standard output fails.
int dumpFile(InputFile& input, const DumpOptions& options, bool nameFiles, bool& dumpedBefore,
             std::ostream& out, const Reporter& report) {
    // Checksums are refused unless --ignore-checksums is given. Reading goes on past records that
    // do not decode, so one bad record does not end the dump.
    FileRecords records(input, report,
                        options.ignoreChecksums ? FileRecords::Checksums::Warn
                                                : FileRecords::Checksums::Refuse,
                        FileRecords::Faults::GoOn);
    // open() has already reported the reason, so only the status is returned here.
    if (!records.open())
        return 1;
    const Format format = records.format();
    // file stays null when only one file is given, so its JSON objects do not name it.
    const std::string* file = nameFiles ? &input.name() : nullptr;
    if (options.json) {
        out << format::dumpHeaderJson(format, MARLOCK_VERSION, file) << "\n";
    } else {
        if (dumpedBefore)
            out << "\n";
        out << printable(input.name()) << ": " << formatName(format) << "\n";
    }
    // This is set even when no record is shown afterwards, so the next file's header is still
    // preceded by an empty line.
    dumpedBefore = true;
    const Limits limits = options.full ? Limits::none() : Limits();
    const RecordSelection& selection = options.selection;
    format::RecordBuilder builder(format);
    bool past = false;
    // past is computed before the selection test, so the record that crosses the selection's end
    // is still shown before the loop stops. A truncated record also ends the loop.
    while (out && !past && records.next(builder)) {
        const FramedRecord& r = records.record();
        past = pastSelection(r, selection) || r.truncated;
        if (!selected(r, format, selection))
            continue;
        // judge() runs only for selected records, so a fault in a record that is left out does not
        // fail the file. It reads the reading's state for the record that next() just returned.
        records.judge();
        const format::RecordReading& reading = records.reading();
        const DecodedRecord d = builder.take(r, reading.fault(), reading.expectedChecksum());
        if (options.json)
            out << jsonLine(d, r, file) << "\n";
        else
            showRecord(d, out, limits);
    }
    // What is past the selection is read too, so that the file is known
    // to be whole.
    while (out && records.next(builder)) {
    }
    // Once the whole file has been read, a reading offset at or before start means byte START does
    // not exist. For example, a 100-byte file with --offset 100 stops at 100 and fails here.
    // finish() still runs so that its counts are reported, but the status is 1 whatever it
    // returns.
    if (selection.byOffset && records.reading().offset() <= selection.start && out) {
        report.error(input.name(), "offset " + std::to_string(selection.start) +
                                       " is past the end of the file (" +
                                       std::to_string(records.reading().offset()) + " bytes)");
        records.finish();
        return 1;
    }
    return records.finish();
}

} // namespace

int runDump(const std::vector<std::string>& paths, const DumpOptions& options, std::ostream& out,
            const Reporter& report) {
    // The files' statuses are ORed together, so one failing file gives 1 while later files are
    // still dumped.
    int status = 0;
    bool dumpedBefore = false;
    const bool nameFiles = paths.size() > 1; // each JSON object names its file
    for (const std::string& path : paths) {
        InputFile input(path);
        status |= dumpFile(input, options, nameFiles, dumpedBefore, out, report);
        // Flushing after each file catches a failed write before the next file is opened. The
        // return is then 1, whatever the earlier files gave.
        if (!out.flush()) {
            reportOutputFailure(report);
            return 1;
        }
    }
    return status;
}

namespace {

// The type names that --type takes: those of either format.
bool isTypeName(const std::string& name) {
    // All 256 type numbers are tried in both formats, so a name counts when either format uses it
    // for any type.
    for (unsigned type = 0; type <= 0xFF; ++type)
        for (Format format : {Format::Aomf, Format::Omf})
            if (name == format::recordTypeName(static_cast<std::uint8_t>(type), format))
                return true;
    return false;
}

// --type T, each a number or a name; "" when they are good, else why not.
std::string parseTypes(const std::vector<std::string>& types, RecordSelection& selection) {
    for (const std::string& type : types) {
        std::uint64_t number;
        // A number is tried first, so text that parses as a number no greater than 0xFF is never
        // looked up as a name. The first bad entry ends the parse, with the earlier entries
        // already stored.
        if (parseNumber(type, 0xFF, number))
            selection.numbers.push_back(static_cast<std::uint8_t>(number));
        else if (isTypeName(type))
            selection.names.push_back(type);
        else
            return "--type: " + printable(type) +
                   " is neither a record type from 0 to 0xFF nor the name of one "
                   "(\"code\", \"symbols\", ...)";
    }
    return "";
}

// --offset START, START:END or START: (to the end of the file).
std::string parseOffsets(const std::string& text, RecordSelection& selection) {
    const std::size_t colon = text.find(':');
    // Without a colon, npos makes substr take the whole text as START.
    const std::string start = text.substr(0, colon);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::string says = "--offset: " + printable(text) + " is not ";
    // START is capped one below the largest value, so that an END after it can always exist.
    if (!parseNumber(start, max - 1, selection.start))
        return says + "START, START:END or START: (offsets in the file, decimal or 0x hex)";
    selection.byOffset = true;
    if (colon == std::string::npos)
        return "";
    selection.range = true;
    // END defaults to the largest value, so "START:" reaches to the end of any file.
    selection.end = max;
    const std::string end = text.substr(colon + 1);
    if (!end.empty() && !parseNumber(end, max, selection.end))
        return says + "START, START:END or START: (offsets in the file, decimal or 0x hex)";
    // Equal ends are refused too: "0x10:0x10" would select no byte at all.
    if (selection.end <= selection.start)
        return says + "a stretch of the file: its end is not after its start";
    return "";
}

} // namespace

Command addDumpCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    // The values CLI11 fills are held by shared_ptr, so they outlive this function and are shared
    // between the parser's bindings and the lambda returned below.
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<DumpOptions>();
    auto types = std::make_shared<std::vector<std::string>>();
    auto offsets = std::make_shared<std::string>();
    CLI::App* parser = marlock.add_subcommand("dump", "Print every record of AOMF or OMF XA files");
    parser->add_option("FILE", *files, "Files to dump; - is standard input");
    parser->add_flag("--json", options->json,
                     "A first object naming the format, then one JSON object per record, one "
                     "per line (JSON Lines), and nothing else");
    parser->add_flag("--full", options->full,
                     "Show every code byte and every byte of each field, not the first 16 or 32");
    parser->add_flag("--ignore-checksums", options->ignoreChecksums,
                     "Take records with a wrong checksum as they are, with a warning");
    parser->add_option("--type", *types,
                       "Only records of type T: a number (0x06) or a name (code); may be given "
                       "more than once")
        ->type_name("T")
        ->allow_extra_args(false);
    CLI::Option* offsetOption =
        parser->add_option("--offset", *offsets,
                           "Only the record that holds byte START of the file, or the records "
                           "with a byte in START to END (END not included; none: to the end)")
            ->type_name("START[:END]");
    addVerbosityFlags(*parser, verbosity);
    parser->footer("\nThe fields of --json, by record type, are listed in the manual page:\n"
                   "man marlock.");
    // The lambda checks the parsed values in order: files, then types, then offsets. The first
    // problem found is returned as a usage error before any file is opened.
    return {parser, files, [files, options, types, offsets, offsetOption](const Reporter& report) {
                if (files->empty())
                    return usageError("dump: name at least one file", "dump");
                if (const std::string why = parseTypes(*types, options->selection); !why.empty())
                    return usageError(why, "dump");
                // Offsets are parsed only when --offset was given, so its empty default is never
                // taken for a bad START.
                if (offsetOption->count() > 0)
                    if (const std::string why = parseOffsets(*offsets, options->selection);
                        !why.empty())
                        return usageError(why, "dump");
                return runDump(*files, *options, std::cout, report);
            }};
}

} // namespace cli
