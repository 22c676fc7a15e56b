/*
 * Keeps the mappings in the order they were given and compares them by plain prefix; apply() walks
 * them from the last added backwards, so a later mapping wins over an earlier one whose prefix
 * overlaps it.
 */
#include "PathPrefixMap.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

bool sameCharacter(char a, char b) {
#if defined(_WIN32)
    // "C:/Src" matches "c:\src" because both sides are lowercased and '/' becomes '\' before
    // comparing.
    const auto folded = [](char c) {
        return c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    return folded(a) == folded(b);
#else
    return a == b;
#endif
}

bool startsWith(const std::string& path, const std::string& prefix) {
    return path.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), path.begin(), sameCharacter);
}

} // namespace

bool PathPrefixMap::add(const std::string& mapping) {
    // Splitting at the first '=' lets NEW hold '='; "a=b=c" maps "a" to "b=c".
    const std::size_t equals = mapping.find('=');
    if (equals == std::string::npos)
        return false;
    mappings_.push_back({mapping.substr(0, equals), mapping.substr(equals + 1)});
    return true;
}

std::string PathPrefixMap::apply(const std::string& path) const {
    for (auto m = mappings_.rbegin(); m != mappings_.rend(); ++m)
        if (startsWith(path, m->from))
            return m->to + path.substr(m->from.size());
    return path;
}

} // namespace cli
