#include "Report.h"

#include <cstdio>

namespace cli {

void Reporter::error(const std::string& file, const std::string& message) const {
    std::fprintf(stderr, "marlock: %s: %s\n", file.c_str(), message.c_str());
}

void Reporter::warning(const std::string& file, const std::string& message) const {
    if (verbosity != Verbosity::Quiet)
        std::fprintf(stderr, "marlock: %s: warning: %s\n", file.c_str(), message.c_str());
}

void Reporter::info(const std::string& message) const {
    if (verbosity == Verbosity::Verbose)
        std::fprintf(stderr, "marlock: %s\n", message.c_str());
}

} // namespace cli
