// `marlock dump --json`: a record as one line of JSON (JSON Lines).
//
//   {"file": ..., "offset": 89, "type": 6, "name": "code", "length": 10,
//    "checksum": 42, "checksum_ok": true,
//    "fields": {"opening": 0, "first_word": 4660, "address": 74565, "code": "AABB"}}
//
// "file" only when several files are dumped, in UTF-8; "checksum_ok" only
// for OMF XA files. Numbers are JSON numbers; byte fields are hex strings, whole; a
// name gives each of its bytes as the character of that code (U+0000 to
// U+00FF), so that any name round-trips. Records made of entries hold them
// as an array of objects under their key in "fields" (symbols, lines,
// members, values). A record that does not decode has "error" and "raw" (its
// bytes after the length field, in hex) instead of "fields".
#ifndef MARLOCK_FORMAT_JSON_DUMP_H
#define MARLOCK_FORMAT_JSON_DUMP_H

#include <string>

#include "RecordDecoder.h"

namespace format {

// The record's JSON object on one line, without the line end; `file` is
// left out when null.
std::string jsonLine(const DecodedRecord& record, const std::string* file);

} // namespace format

#endif
