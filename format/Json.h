// What every JSON output of the tools shares (nlohmann::json, within the
// format library): names as characters, file names in UTF-8, and one line
// of text per value.
#ifndef MARLOCK_FORMAT_JSON_H
#define MARLOCK_FORMAT_JSON_H

#include <string>

#include <nlohmann/json.hpp>

namespace format {

using Json = nlohmann::ordered_json;

// A name from a file: each byte as the character of the same code (U+0000
// to U+00FF) in UTF-8, so that any name round-trips.
std::string jsonName(const std::string& bytes);
// A file's name as given, in UTF-8: on Windows it is in the system's code
// page; elsewhere it is taken as UTF-8 already, and bytes that are not are
// replaced when the value is written.
std::string jsonFileName(const std::string& name);
// The value on one line, without the line end.
std::string jsonText(const Json& value);

} // namespace format

#endif
