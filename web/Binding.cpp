// The browser page's way into the converter and the record decoder, compiled
// to WebAssembly: the same code as the library and the command-line tool,
// called from JavaScript through plain C functions. Texts come back as JSON
// in a buffer that stays valid until the next call.
//
// A conversion reads its source and writes its output through two functions
// of the page's (Module.readSource, Module.writeOutput), so that neither the
// source nor the output is ever whole in this module's memory. An internal
// error comes back as a value, as to the command-line tool.
//
// A file to look inside is copied into the module's memory once; its records
// are read as every command reads them (converter/FileReading.h) and
// indexed (offset, type, length) for the page to read directly, and read
// again one at a time as the page shows them.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Conversion.h"
#include "FileReading.h"
#include "InputReader.h"
#include "Json.h"
#include "JsonDump.h"
#include "MapPicture.h"
#include "Marlock.h"
#include "Outcome.h"
#include "MemoryMap.h"
#include "RecordDecoder.h"
#include "RecordDiff.h"
#include "RecordScanner.h"
#include "SymbolListing.h"

// clang-format off
EM_JS(int, readSource, (unsigned char* to, int count), {
    return Module.readSource(to, count);
});
EM_JS(int, writeOutput, (const unsigned char* from, int count), {
    return Module.writeOutput(from, count);
});
// clang-format on

namespace {

using format::Format;
using format::FramedRecord;
using format::Json;
using format::RecordReading;
using format::RecordScanner;

std::string answer; // what the last call returns

const char* give(const Json& value) {
    answer = format::jsonText(value);
    return answer.c_str();
}

// The page's functions as the two ends of a stdio stream: a negative count
// is a failure to read or write.
ssize_t readCookie(void*, char* to, size_t size) {
    return readSource(reinterpret_cast<unsigned char*>(to), static_cast<int>(size));
}

ssize_t writeCookie(void*, const char* from, size_t size) {
    return writeOutput(reinterpret_cast<const unsigned char*>(from), static_cast<int>(size));
}

CFileHandle pageStream(bool output) {
    cookie_io_functions_t io{};
    if (output)
        io.write = writeCookie;
    else
        io.read = readCookie;
    CFileHandle stream(fopencookie(nullptr, output ? "w" : "r", io));
    // Both ends keep blocks of their own: a stdio buffer would only copy
    // every byte once more.
    if (stream)
        std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

// The dialog program's words for an outcome.
std::string dialogText(const marlock::ConversionReport& r, const std::string& source,
                       const std::string& recorded) {
    if (r.error)
        return marlock::internalErrorMessage(*r.error);
    return marlock::outcomeText(r.result, source, recorded);
}

// A file the page looks inside: its bytes, its format and its records.
struct OpenFile {
    std::vector<std::uint8_t> bytes;
    bool known = false; // of either format
    Format format = Format::Aomf;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> lengths; // bytes in the file, type byte included
    std::vector<std::uint8_t> types;
    // Why records do not decode, by their index: what a record read on its
    // own cannot tell (where a conversion stops).
    std::map<std::uint32_t, std::string> faults;
};

std::map<int, OpenFile> openFiles;
int lastFile = 0;

OpenFile* fileOf(int id) {
    const auto found = openFiles.find(id);
    return found == openFiles.end() ? nullptr : &found->second;
}

const char* noSuchFile() { return give(Json{{"error", "no such file"}}); }

// The reading of the records of `file` from `offset` on.
std::unique_ptr<RecordReading> readingOf(const OpenFile& file, format::MemorySource& source,
                                         std::uint64_t offset = 0) {
    return marlock::readingFrom(RecordScanner(source, offset), file.format);
}

// The first thing wrong with a file, as the commands say it.
Json errorOf(const std::optional<format::ReadError>& error, Format format) {
    return error ? Json(format::readErrorText(*error, format)) : Json();
}

// What a view of a large file needs may not fit the module's memory: the
// page is told so instead of the module failing.
template <typename Body>
const char* guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        answer.clear();
        answer.shrink_to_fit();
        return give(Json{{"error", "the file is too large for this view in the browser"}});
    }
}

} // namespace

extern "C" {

// The name `marlock convert` gives the output of `source`.
EMSCRIPTEN_KEEPALIVE const char* marlock_default_destination(const char* source) {
    answer = marlock::defaultDestination(source);
    return answer.c_str();
}

// Converts the page's source into its output; `source` names the source in
// messages, `recorded` is the path the header and end records carry.
// Returns {"ok", "result", "internal", "message", "detail"}.
EMSCRIPTEN_KEEPALIVE const char* marlock_convert(const char* source, const char* recorded) {
    if (std::strlen(recorded) > marlock::kLongestRecordedPath)
        return give(Json{{"ok", false},
                         {"result", nullptr},
                         {"internal", nullptr},
                         {"message", "The path to record is longer than " +
                                         std::to_string(marlock::kLongestRecordedPath) +
                                         " bytes (in UTF-8)."},
                         {"detail", ""}});
    const CFileHandle in = pageStream(false), out = pageStream(true);
    marlock::ConversionFiles files;
    files.source = source;
    files.sourceStream = in.get();
    files.recordedPath = recorded;
    files.outputStream = out.get();
    const marlock::ConversionReport r = marlock::convert(files);
    const bool ok = !r.error && r.result == CONVERT_OK;
    return give(Json{{"ok", ok},
                     {"result", r.error ? Json() : Json(r.result)},
                     {"internal", r.error ? Json(static_cast<int>(*r.error)) : Json()},
                     {"message", dialogText(r, source, recorded)},
                     {"detail", ok ? std::string() : marlock::failureText(r, recorded)}});
}

// A file to look inside, of `size` bytes, which the page copies to
// marlock_file_bytes; returns its number, 0 when the module's memory has
// no room for it.
EMSCRIPTEN_KEEPALIVE int marlock_file_new(std::uint32_t size) {
    try {
        OpenFile file;
        file.bytes.resize(size);
        openFiles.emplace(++lastFile, std::move(file));
        return lastFile;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* marlock_file_bytes(int id) {
    OpenFile* file = fileOf(id);
    return file ? file->bytes.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE void marlock_file_free(int id) { openFiles.erase(id); }

// Finds the format and the records of the file, read as `marlock dump`
// reads them; returns {"format", "records", "size", "error"}. The index is
// read through marlock_file_offsets, marlock_file_lengths and
// marlock_file_types.
EMSCRIPTEN_KEEPALIVE const char* marlock_file_index(int id) {
    OpenFile* file = fileOf(id);
    if (!file)
        return noSuchFile();
    Json result{{"format", nullptr}, {"records", 0}, {"size", file->bytes.size()}};
    const int first = file->bytes.empty() ? -1 : file->bytes[0];
    file->known = format::formatFromFirstByte(first, file->format);
    if (!file->known) {
        result["error"] = format::formatProblem(first);
        return give(result);
    }
    result["format"] = format::formatName(file->format);
    file->offsets.clear();
    file->lengths.clear();
    file->types.clear();
    file->faults.clear();
    try {
        format::MemorySource source(file->bytes.data(), file->bytes.size());
        const auto reading = readingOf(*file, source);
        format::RecordConsumer none;
        FramedRecord r;
        while (reading->next(r, none)) {
            if (!reading->fault().empty())
                file->faults[static_cast<std::uint32_t>(file->offsets.size())] = reading->fault();
            file->offsets.push_back(static_cast<std::uint32_t>(r.offset));
            file->lengths.push_back(static_cast<std::uint32_t>(r.sizeInFile()));
            file->types.push_back(r.type);
        }
        if (reading->incomplete())
            result["error"] = errorOf(reading->incomplete(), file->format);
    } catch (const std::bad_alloc&) {
        // The records found so far are shown.
        result["error"] = "too many records to list them all in the browser; the first " +
                          std::to_string(file->offsets.size()) + " are shown";
    }
    result["records"] = file->offsets.size();
    return give(result);
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* marlock_file_offsets(int id) {
    OpenFile* file = fileOf(id);
    return file ? file->offsets.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* marlock_file_lengths(int id) {
    OpenFile* file = fileOf(id);
    return file ? file->lengths.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* marlock_file_types(int id) {
    OpenFile* file = fileOf(id);
    return file ? file->types.data() : nullptr;
}

// Record `index` of the file as `marlock dump --json` gives it.
EMSCRIPTEN_KEEPALIVE const char* marlock_record(int id, std::uint32_t index) {
    return guarded([&]() -> const char* {
        OpenFile* file = fileOf(id);
        if (!file || index >= file->offsets.size())
            return noSuchFile();
        const std::uint32_t offset = file->offsets[index];
        format::MemorySource source(file->bytes.data() + offset, file->bytes.size() - offset);
        const auto reading = readingOf(*file, source, offset);
        format::RecordBuilder builder(file->format);
        FramedRecord r;
        reading->next(r, builder);
        const auto fault = file->faults.find(index);
        answer = format::jsonLine(
            builder.take(r, fault != file->faults.end() ? fault->second : reading->fault(),
                         reading->expectedChecksum()),
            r, nullptr);
        return answer.c_str();
    });
}

// The named symbols of the file as `marlock symbols --json` gives them, in
// the file's order, each with the path of its place as the tool's table
// shows it: {"symbols": [...], "error"}.
EMSCRIPTEN_KEEPALIVE const char* marlock_symbols(int id) {
    return guarded([&]() -> const char* {
        OpenFile* file = fileOf(id);
        if (!file || !file->known)
            return noSuchFile();
        format::SymbolListing listing(file->format, format::SymbolListing::Entries::Named, {});
        Json result{{"symbols", Json::array()}};
        format::MemorySource source(file->bytes.data(), file->bytes.size());
        if (const auto error = format::readAll(*readingOf(*file, source), listing))
            result["error"] = errorOf(error, file->format);
        listing.sort(format::SymbolListing::Order::None);
        // One text of lines, parsed by the page at once: far faster there than
        // a JSON value built here and written out again.
        answer = result.contains("error") ? "{\"error\":" + format::jsonText(result["error"]) + ","
                                          : std::string("{");
        answer += "\"symbols\":[";
        bool first = true;
        for (const auto& e : listing.all()) {
            answer += first ? "" : ",";
            answer += format::symbolJson(listing, e, nullptr, true);
            first = false;
        }
        answer += "]}";
        return answer.c_str();
    });
}

// The memory map: {"svg": the picture of `marlock map --svg`, "map": what
// `marlock map --json` gives, "error"}.
EMSCRIPTEN_KEEPALIVE const char* marlock_map(int id, const char* title) {
    return guarded([&]() -> const char* {
        OpenFile* file = fileOf(id);
        if (!file || !file->known)
            return noSuchFile();
        format::MemoryMap map(file->format);
        format::MemorySource source(file->bytes.data(), file->bytes.size());
        const auto error = format::readAll(*readingOf(*file, source), map);
        map.finish(source);
        if (error)
            map.markIncomplete(format::readErrorText(*error, file->format));
        Json result{{"svg", format::mapSvg(map, title)},
                    {"map", Json::parse(format::mapJson(map, nullptr))}};
        if (!map.incomplete().empty())
            result["error"] = map.incomplete();
        return give(result);
    });
}

// The differences of two files as `marlock diff --json` gives them:
// {"differences": [...], "error"}; at most `most` are listed, all counted.
EMSCRIPTEN_KEEPALIVE const char* marlock_diff(int idA, int idB, const char* nameA,
                                              const char* nameB, int ignorePath,
                                              std::uint32_t most) {
    return guarded([&]() -> const char* {
        OpenFile* a = fileOf(idA);
        OpenFile* b = fileOf(idB);
        if (!a || !b)
            return noSuchFile();
        class Collect : public format::DifferenceSink {
        public:
            explicit Collect(std::uint32_t most) : most_(most) {}
            void difference(const format::Difference& d) override {
                if (count++ < most_)
                    list.push_back(Json::parse(format::differenceJson(d)));
            }
            Json list = Json::array();
            std::uint64_t count = 0;

        private:
            std::uint32_t most_;
        } collect(most);
        Json result;
        const format::DiffRules rules{ignorePath != 0, nameA, nameB};
        if (a->bytes.empty() != b->bytes.empty()) {
            collect.difference(format::emptinessDifference(a->bytes.empty(), rules));
        } else if (!a->bytes.empty()) {
            // As `marlock diff` says it.
            for (const auto& [file, name] : {std::pair{a, rules.nameA}, std::pair{b, rules.nameB}})
                if (!file->known)
                    return give(Json{{"error", name + ": " + format::formatProblem(file->bytes[0])}});
            if (a->format != b->format)
                return give(Json{{"error", rules.nameB + ": " +
                                               format::mismatchedFormats(a->format, b->format,
                                                                         rules.nameA)}});
            format::MemorySource sourceA(a->bytes.data(), a->bytes.size());
            format::MemorySource sourceB(b->bytes.data(), b->bytes.size());
            try {
                format::compareRecords(*readingOf(*a, sourceA), *readingOf(*b, sourceB), rules,
                                       collect);
            } catch (const format::UnreadableSide& trouble) {
                result["error"] = (trouble.side == 0 ? rules.nameA : rules.nameB) + ": " +
                                  trouble.what();
            }
        }
        result["differences"] = std::move(collect.list);
        result["count"] = collect.count;
        return give(result);
    });
}

} // extern "C"
