// Values and names as the tools show them in text.
#ifndef MARLOCK_FORMAT_TEXT_H
#define MARLOCK_FORMAT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace format {

// "0x1F" style hex of a value with `digits` digits.
std::string hex(std::uint32_t value, int digits = 2);
// Up to `limit` bytes as "AA BB CC", with " ..." when there are more.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count, std::size_t limit = 16);
// A name shown in quotes: a backslash doubled, quotes and non-printable
// characters escaped as \xNN. Call it as
// format::quoted: where <CLI/CLI.hpp> is included, argument-dependent lookup
// also finds std::quoted.
std::string quoted(const std::string& text);

} // namespace format

#endif
