/*
 * Carries out the `map` command. For each named file, FileRecords reads the code records into a
 * MemoryMap, and warnings are given for bytes placed past the top of memory and for overlapping
 * records. The map is then printed as text or JSON, and it can also be drawn as an SVG picture.
 * addMapCommand registers the options with CLI11 and returns a Command whose callback checks how
 * the options combine before runMap visits the files in order. runMap ORs each file's status
 * together and gives up with 1 once standard output fails.
 */
#include "MapCommand.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <iostream>

#include "Command.h"
#include "InputFile.h"
#include "MapPicture.h"
#include "MemoryMap.h"
#include "OutputFile.h"
#include "FileRecords.h"

namespace cli {

using format::MemoryMap;

namespace {

// Reads every record of the file into `map`. Returns the file's status
// (FileRecords.h).
int read(InputFile& input, FileRecords& records, MemoryMap& map) {
    // The loop has an empty body because records.read does all the work, adding one record to the
    // map per call until it returns false.
    while (records.read(map)) {
    }
    map.finish(input);
    // When reading stopped before the end of the file, the map records why, using the reader's
    // failure text.
    if (!records.whole())
        map.markIncomplete(records.failure());
    return records.finish();
}

// These are only warnings, so none of them changes the status that mapFile returns.
void warnOfOverlaps(const MemoryMap& map, const std::string& file, const Reporter& report) {
    for (const MemoryMap::PastTheTop& p : map.pastTheTop())
        report.warning(file, "offset " + std::to_string(p.offset) + ": the record places " +
                                 std::to_string(p.bytes) +
                                 " byte(s) past address 0xFFFFFFFF, which are left out");
    for (const MemoryMap::Overlap& o : map.overlaps())
        report.warning(file, format::overlapText(o));
    // overlaps() does not hold every overlap, so the ones left out are counted in a single closing
    // warning.
    if (map.overlapsNotListed() > 0)
        report.warning(file, std::to_string(map.overlapsNotListed()) +
                                 " more overlaps are not listed");
}

// Draws the map into options.svg, as a whole file or not at all. Returns 0,
// or 1 when it cannot be written.
int drawPicture(const MemoryMap& map, const std::string& path, const std::string& svgPath,
                const std::string& name, const Reporter& report) {
    OutputFile picture(svgPath);
    std::string why;
    // prepare runs before the SVG text is built, so an output that cannot be written is refused
    // before any drawing is done.
    if (!picture.prepare({path}, why)) {
        report.error(name, "cannot write the picture to " + picture.name() + ": " + why);
        return 1;
    }
    const std::string svg = format::mapSvg(map, name);
    int error = picture.open();
    if (error == 0) {
        picture.write(svg.data(), svg.size());
        error = picture.finish();
    }
    if (error == 0)
        return 0;
    // errno holds this error before the standard-output case is reported, since that report is
    // passed no error code.
    errno = error;
    if (picture.toStandardOutput())
        reportOutputFailure(report);
    else
        report.error(name, "cannot write the picture to " + picture.name() + ": " +
                               std::strerror(error));
    return 1;
}

int mapFile(const std::string& path, InputFile& input, const MapOptions& options, bool several,
            bool& mappedBefore, std::ostream& out, const Reporter& report) {
    FileRecords records(input, report,
                        options.ignoreChecksums ? FileRecords::Checksums::Warn
                                                : FileRecords::Checksums::Refuse);
    if (!records.open())
        return 1;
    MemoryMap map(records.format());
    const int status = read(input, records, map);
    warnOfOverlaps(map, input.name(), report);
    // One entry of modules() is not counted, so a map with three entries reports 2 modules.
    report.info(printable(input.name()) + ": " + std::to_string(map.records()) +
                " code records in " + std::to_string(map.modules().size() - 1) + " modules");
    if (!options.svg.empty()) {
        const int drawn = drawPicture(map, path, options.svg, input.name(), report);
        // With --svg -, the picture takes standard output and the tables are skipped; the read
        // status and the drawing status, each 0 or 1, are ORed.
        if (options.svg == "-")
            return status | drawn; // the picture takes standard output
        if (drawn != 0)
            return 1;
    }
    if (options.json) {
        // The file's name goes to mapJson only when several files are mapped; with one file it
        // gets nullptr.
        out << format::mapJson(map, several ? &input.name() : nullptr) << "\n";
    } else {
        if (several)
            out << (mappedBefore ? "\n" : "") << printable(input.name()) << ":\n";
        out << format::mapText(map);
    }
    mappedBefore = true;
    return status;
}

} // namespace

int runMap(const std::vector<std::string>& paths, const MapOptions& options, std::ostream& out,
           const Reporter& report) {
    int status = 0;
    bool mappedBefore = false;
    for (const std::string& path : paths) {
        InputFile input(path);
        status |= mapFile(path, input, options, paths.size() > 1, mappedBefore, out, report);
        // Flushing after each file means that a closed or full standard output ends the run before
        // the next file is read.
        if (!out.flush()) {
            reportOutputFailure(report);
            return 1;
        }
    }
    return status;
}

Command addMapCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<MapOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "map", "Show where the code of AOMF or OMF XA files lands in memory, module by module");
    parser->add_option("FILE", *files, "Files to map; - is standard input");
    parser->add_flag("--json", options->json,
                     "One JSON object per file, on one line each, and nothing else");
    CLI::Option* svg = parser->add_option("--svg", options->svg,
                       "Also draw the address space, each module's runs as bars, into the "
                       "SVG file PICTURE (one FILE only; - draws to standard output instead "
                       "of the tables)")
        ->type_name("PICTURE");
    parser->add_flag("--ignore-checksums", options->ignoreChecksums,
                     "Take records with a wrong checksum as they are, with a warning");
    addVerbosityFlags(*parser, verbosity);
    parser->footer(
        "\nFor each module, the runs of contiguous addresses its code records fill (START\n"
        "and END, the last address, in hex; BYTES; RECORDS), then its total; then the\n"
        "file's total. Then the named symbols of each memory space by module, and the\n"
        "first words of the code records with the bytes they carry. Two records that\n"
        "place bytes at one address are warned about, with both records' offsets and\n"
        "whether the bytes there are the same.");
    // The callback runs after parsing, so these checks see every option together. svg->count()
    // tells an explicit empty --svg apart from no --svg, since both leave options->svg empty.
    return {parser, files, [files, options, svg](const Reporter& report) {
                if (files->empty())
                    return usageError("map: name at least one file", "map");
                // At most one "-" is allowed, because standard input can be read only once.
                if (std::count(files->begin(), files->end(), "-") > 1)
                    return usageError("map: standard input can be only one of the files", "map");
                if (!options->svg.empty() && files->size() > 1)
                    return usageError("--svg draws the map of one file", "map");
                if (options->svg == "-" && options->json)
                    return usageError("--svg - and --json would both take standard output",
                                      "map");
                if (svg->count() > 0 && options->svg.empty())
                    return usageError("--svg: an empty name names no file", "map");
                return runMap(*files, *options, std::cout, report);
            }};
}

} // namespace cli
