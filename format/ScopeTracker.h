// Which module and scopes a record stands in: the one machine that follows
// the structure of a file of either format, as a conversion carries it
// over, so that a symbol reads the same place in an AOMF file and in the
// OMF XA file made of it, and the scope records a conversion writes name
// what this machine says:
//
//   AOMF                                  OMF XA (scope record 0x0A)
//   0xC0 module start                     kind 0 module start
//   0xC6 module end, the first after 0xC0 kind 3 module end
//   0x70 scope open                       kind 1 (2: named "0") scope open
//   0x71 scope close                      kind 4 (5) scope close
//
// A module start replaces the module and its attribute; only the first
// module end after it ends it (before any start, the first end counts
// too). Scopes nest: a close closes the innermost open scope and carries
// its name, or an empty name when none is open. A scope left open where a
// module starts or ends is no longer where the records after stand, but a
// close still finds it and carries its name, as a conversion carries it
// over. Names are as a conversion uses them: up to a NUL byte.
#ifndef MARLOCK_FORMAT_SCOPE_TRACKER_H
#define MARLOCK_FORMAT_SCOPE_TRACKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace format {

class ScopeTracker {
public:
    static constexpr std::size_t kNoModule = static_cast<std::size_t>(-1);

    void startModule(std::string name, std::uint8_t attribute);
    // Whether this end ends a module: the first after its start.
    bool endModule();
    void openScope(std::string name);
    // Closes the innermost open scope, if any; the name the close carries.
    std::string closeScope();

    // The module the next record stands in: its number, counting the
    // module starts of the file from 0, or kNoModule.
    std::size_t module() const { return module_; }
    // The name of the latest module started, "" before any.
    const std::string& moduleName() const { return moduleName_; }
    // The latest module's attribute, 1 before any: scope records carry it.
    std::uint8_t attribute() const { return attribute_; }
    // The scopes the next record stands in, outermost first: those opened
    // since the latest module start or end and still open.
    std::vector<std::string> scopes() const {
        return std::vector<std::string>(open_.begin() + static_cast<std::ptrdiff_t>(base_),
                                        open_.end());
    }
    // Changes with every module start, module end, scope open and close:
    // records with the same place have the same value.
    std::size_t place() const { return place_; }

private:
    std::size_t module_ = kNoModule;
    std::size_t modules_ = 0;
    std::string moduleName_;
    std::uint8_t attribute_ = 1;
    std::vector<std::string> open_; // every open scope, outermost first
    std::size_t base_ = 0;          // those open where the latest module started or ended
    bool ended_ = false;            // the latest module has ended
    std::size_t place_ = 0;
};

// A place as text: the module and scope names joined by "/", each escaped
// so that the path reads back unambiguously (a "/", a space, a backslash or
// an unprintable character as \xNN, an empty name as ""); "-" for the
// module outside any.
std::string scopePath(const ScopeTracker& place);
std::string scopePath(const std::string* module, const std::vector<std::string>& scopes);

} // namespace format

#endif
