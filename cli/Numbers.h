// Numbers given on the command line: addresses, codes and sizes.
#ifndef MARLOCK_CLI_NUMBERS_H
#define MARLOCK_CLI_NUMBERS_H

#include <cstdint>
#include <string>

namespace cli {

// A number written in decimal or, after 0x, in hex ("4096", "0x1000"); with
// `sizes`, also with a suffix K, M or G for 2^10, 2^20 or 2^30 ("64M").
// False when `text` is none of these or its value is above `max`.
bool parseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value,
                 bool sizes = false);

} // namespace cli

#endif
