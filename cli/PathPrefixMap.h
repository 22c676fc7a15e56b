// --path-prefix-map OLD=NEW, as GCC's -ffile-prefix-map: a path that begins
// with OLD is recorded with NEW in its place, so that builds of the same
// sources in different folders record the same paths.
#ifndef MARLOCK_CLI_PATH_PREFIX_MAP_H
#define MARLOCK_CLI_PATH_PREFIX_MAP_H

#include <string>
#include <vector>

namespace cli {

class PathPrefixMap {
public:
    // Adds a mapping "OLD=NEW", split at its first '='; false when there is
    // none.
    bool add(const std::string& mapping);
    // `path` with the prefix of the last mapping given that matches it
    // replaced; as it is when none does. On Windows prefixes match without
    // regard to case, and '/' matches '\', as the system names files.
    std::string apply(const std::string& path) const;

private:
    struct Mapping {
        std::string from, to;
    };
    std::vector<Mapping> mappings_;
};

} // namespace cli

#endif
