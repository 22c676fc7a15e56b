// Which module and scopes a record stands in, followed record by record in
// either format as the converter carries them over, so that a symbol reads
// the same place in an AOMF file and in the OMF XA file made of it:
//
//   AOMF                                  OMF XA (scope record 0x0A)
//   0xC0 module start                     kind 0 module start
//   0xC6 module end, the first after 0xC0 kind 3 module end
//   0x70 scope open                       kind 1 (2: named "0") scope open
//   0x71 scope close                      kind 4 (5) scope close
//
// A module start opens a new module with no scope open; a module end
// leaves none. A scope close closes the innermost open scope, if any. The
// names of an AOMF file are taken as the converter reads them: up to a NUL
// byte.
#ifndef MARLOCK_FORMAT_SCOPE_TRACKER_H
#define MARLOCK_FORMAT_SCOPE_TRACKER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RecordDecoder.h"

namespace format {

class ScopeTracker {
public:
    static constexpr std::size_t kNoModule = static_cast<std::size_t>(-1);

    // Whether records of this type can change the place (module and scope
    // records): the only ones record() needs.
    static bool changesPlace(std::uint8_t type, Format format);

    // Follows `record`, the file's next one; records that did not decode
    // change nothing.
    void record(const DecodedRecord& record);

    // The module the next record stands in: its number, counting the
    // module starts of the file from 0, or kNoModule.
    std::size_t module() const { return module_; }
    const std::string& moduleName() const { return moduleName_; }
    // The open scopes, outermost first.
    const std::vector<std::string>& scopes() const { return scopes_; }
    // Changes with every module start, module end, scope open and close:
    // records with the same place have the same value.
    std::size_t place() const { return place_; }

private:
    void startModule(const std::string& name);
    void endModule();
    void openScope(const std::string& name);
    void closeScope();

    std::size_t module_ = kNoModule;
    std::size_t modules_ = 0;
    std::string moduleName_;
    std::vector<std::string> scopes_;
    bool endSeen_ = false; // AOMF: only the first module end after a start counts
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
