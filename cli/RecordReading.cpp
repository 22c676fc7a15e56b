/*
 * Gathers the problems met while reading records and reports them under the input's name. take()
 * is called for each framed record, failed() when the system cannot read, and finish() once at the
 * end. The per-sort counts decide whether a problem is printed or only counted, and finish() turns
 * them into summary lines and the exit status.
 */
#include "RecordReading.h"

#include "Text.h"

namespace cli {

void RecordReading::note(Sort sort, std::uint64_t offset, const std::string& text) {
    const std::string line = "offset " + std::to_string(offset) + ": " + text;
    // Under Refuse every wrong checksum is an error of its own; any other problem is warned about
    // only the first time its sort occurs, and after that it is only counted.
    if (sort == Checksum && checksums_ == Checksums::Refuse)
        report_.error(input_.name(), line);
    else if (counts_[sort] == 0)
        report_.warning(input_.name(), line);
    ++counts_[sort];
}

bool RecordReading::take(const format::FramedRecord& r, const std::string& reason) {
    // A record that does not decode stops the reading; failure_ keeps the message for failure(),
    // and whole() turns false.
    if (!reason.empty()) {
        failed_ = true;
        failure_ = "offset " + std::to_string(r.offset) + ": record " + format::hex(r.type) +
                   " (" + format::recordTypeName(r.type, format_) + ") does not decode: " + reason;
        report_.error(input_.name(), failure_);
        return false;
    }
    if (!format::isKnownRecord(r.type, format_))
        note(Unknown, r.offset,
             "record type " + format::hex(r.type) + " is unknown" +
                 (format_ == format::Format::Aomf ? " (convert stops at it)" : "") +
                 "; it is passed over");
    if (r.lastByteMissing)
        note(LastByte, r.offset,
             "the file ends one byte short, without the record's checksum; convert reads it so");
    else if (r.body.size() != r.length)
        note(Length, r.offset,
             "the length field of record " + format::hex(r.type) + " says " +
                 std::to_string(r.length) + " bytes, its fields take " +
                 std::to_string(r.body.size()) + "; it is read by its fields, as convert reads it");
    // Only OMF XA records carry a checksum that is checked here: the last body byte is compared
    // with the sum of everything before it.
    if (format_ == format::Format::Omf) {
        const std::uint8_t expected = r.plainSum();
        if (r.body.back() != expected)
            note(Checksum, r.offset,
                 "checksum " + format::hex(r.body.back()) + " is wrong, expected " +
                     format::hex(expected));
    }
    return true;
}

void RecordReading::failed(const std::string& why) {
    failed_ = true;
    failure_ = why;
    report_.error(input_.name(), why);
}

int RecordReading::finish() {
    static const char* const more[kSorts] = {
        " records are of unknown types",
        " records have a wrong checksum; marlock check names them all",
        " records' length fields disagree with their fields",
        "",
    };
    // A count of one was already shown by its single warning, so only counts above one get a
    // summary line.
    for (int sort = 0; sort < kSorts; ++sort)
        if (counts_[sort] > 1 && !(sort == Checksum && checksums_ == Checksums::Refuse))
            report_.warning(input_.name(), std::to_string(counts_[sort]) + more[sort]);
    // A refused checksum fails the file even when the reading reached the end.
    const bool refused = checksums_ == Checksums::Refuse && counts_[Checksum] > 0;
    if (refused)
        report_.error(input_.name(), "records with a wrong checksum make no image; nothing "
                                     "written (--ignore-checksums takes them as they are)");
    return failed_ || refused ? 1 : 0;
}

} // namespace cli
