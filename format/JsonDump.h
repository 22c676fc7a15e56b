// `marlock dump --json`: a first object for each file,
//
//   {"file": ..., "format": "OMF XA", "tool": "marlock", "version": "1.2.0"}
//
// then each record as one line of JSON (JSON Lines):
//
//   {"file": ..., "offset": 89, "end": 102, "type": 6, "name": "code",
//    "length": 10, "checksum": 42, "checksum_ok": true,
//    "fields": {"opening": 6, "first_word": 4660, "address": 74565, "code": "AABB"},
//    "raw": "060A0006341200012345AABB2A"}
//
// "file" only when several files are dumped, in UTF-8; "checksum" and
// "checksum_ok" where the record has one; "end" is the offset after the record's last byte in the
// file, and "raw" those bytes, from the type byte on. Numbers are JSON
// numbers; byte fields are hex strings, whole; a name gives each of its
// bytes as the character of that code (U+0000 to U+00FF), so that any name
// round-trips. Records made of entries hold them as an array of objects
// under their key in "fields" (symbols, lines, members, values). A record
// that does not decode has "error", why, instead of "fields".
#ifndef MARLOCK_FORMAT_JSON_DUMP_H
#define MARLOCK_FORMAT_JSON_DUMP_H

#include <string>

#include "OmfChecker.h"
#include "RecordDecoder.h"
#include "RecordDiff.h"

namespace format {

// The objects on one line, without the line end; `file` is left out when
// null.
std::string dumpHeaderJson(Format format, const std::string& version, const std::string* file);
std::string jsonLine(const DecodedRecord& record, const FramedRecord& framed,
                     const std::string* file);

// `marlock check --json`: a finding of the rules of OmfChecker.h,
//   {"file": ..., "offset": 89, "type": 6, "severity": "problem", "text": ...}
// ("type" only for a finding about one record; "severity" is "problem" for
// what fails the file, else "warning"); a file that could not be checked,
//   {"file": ..., "severity": "problem", "text": "cannot open: ..."};
// and the summary that ends the output,
//   {"summary": {"files": 2, "failed": 1, "problems": 1, "warnings": 0}}.
struct CheckSummary {
    std::size_t files = 0, failed = 0, problems = 0, warnings = 0;
};
std::string findingJson(const std::string& file, const Finding& finding, bool fails);
std::string checkFailureJson(const std::string& file, const std::string& text);
std::string checkSummaryJson(const CheckSummary& summary);

// `marlock diff --json`: a difference of RecordDiff.h,
//   {"offset_a": 89, "offset_b": 89, "type": 6, "name": "code",
//    "field": "code", "a": "AABB", "b": "AABC", "text": "code: 1 of 2 ..."}
// with the values as dump --json gives them (null where a record lacks the
// field), "expected_a" / "expected_b" for a checksum that is wrong, and for
// a record that one file lacks "only_in": "a" or "b" in place of the
// field and its values, the other offset null; then the summary
//   {"summary": {"file_a": ..., "file_b": ..., "differences": 3, "shown": 3}}.
struct DiffSummary {
    std::string fileA, fileB;
    std::size_t differences = 0, shown = 0;
};
std::string differenceJson(const Difference& difference);
std::string diffSummaryJson(const DiffSummary& summary);

} // namespace format

#endif
