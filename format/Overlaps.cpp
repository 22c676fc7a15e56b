#include "Overlaps.h"

#include <cstdio>

namespace format {

std::string overlapText(const Overlap& o) {
    static const char* const bytes[] = {"the bytes there are the same",
                                        "the bytes there differ",
                                        "the bytes there cannot be compared, as the file cannot "
                                        "be read again"};
    char range[64];
    std::snprintf(range, sizeof range, "%08llX to %08llX",
                  static_cast<unsigned long long>(o.start),
                  static_cast<unsigned long long>(o.end - 1));
    return "the records at offsets " + std::to_string(o.first) + " and " +
           std::to_string(o.second) + " both place bytes at " + range + "; " +
           bytes[static_cast<int>(o.bytes)];
}

} // namespace format
