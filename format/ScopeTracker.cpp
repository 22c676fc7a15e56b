#include "ScopeTracker.h"

#include <cstdio>

#include "AomfRecords.h"
#include "OmfRecords.h"

namespace format {

bool ScopeTracker::changesPlace(std::uint8_t type, Format format) {
    if (format == Format::Omf)
        return type == static_cast<std::uint8_t>(OmfRecord::Scope);
    switch (static_cast<AomfRecord>(type)) {
    case AomfRecord::ModuleStart:
    case AomfRecord::ModuleEnd:
    case AomfRecord::ScopeOpen:
    case AomfRecord::ScopeClose:
        return true;
    default:
        return false;
    }
}

namespace {
// A name as the converter reads it from an AOMF file: up to a NUL byte.
std::string asRead(const std::string& name) { return name.substr(0, name.find('\0')); }
} // namespace

void ScopeTracker::record(const DecodedRecord& d) {
    if (!d.decoded)
        return;
    if (d.format == Format::Aomf) {
        switch (static_cast<AomfRecord>(d.type)) {
        case AomfRecord::ModuleStart:
            startModule(asRead(d.fields.textOf("module")));
            break;
        case AomfRecord::ModuleEnd:
            if (!endSeen_)
                endModule();
            break;
        case AomfRecord::ScopeOpen:
            openScope(asRead(d.fields.textOf("scope")));
            break;
        case AomfRecord::ScopeClose:
            closeScope();
            break;
        default:
            break;
        }
        return;
    }
    if (d.type != static_cast<std::uint8_t>(OmfRecord::Scope))
        return;
    switch (static_cast<ScopeKind>(d.fields.numberOf("kind"))) {
    case ScopeKind::ModuleStart:
        startModule(d.fields.textOf("name"));
        break;
    case ScopeKind::ModuleEnd:
        endModule();
        break;
    case ScopeKind::ScopeOpen:
    case ScopeKind::ScopeOpenZero:
        openScope(d.fields.textOf("name"));
        break;
    case ScopeKind::ScopeClose:
    case ScopeKind::ScopeCloseZero:
        closeScope();
        break;
    }
}

void ScopeTracker::startModule(const std::string& name) {
    module_ = modules_++;
    moduleName_ = name;
    scopes_.clear();
    endSeen_ = false;
    ++place_;
}

void ScopeTracker::endModule() {
    module_ = kNoModule;
    moduleName_.clear();
    scopes_.clear();
    endSeen_ = true;
    ++place_;
}

void ScopeTracker::openScope(const std::string& name) {
    scopes_.push_back(name);
    ++place_;
}

void ScopeTracker::closeScope() {
    if (scopes_.empty())
        return;
    scopes_.pop_back();
    ++place_;
}

namespace {
void appendEscaped(std::string& out, const std::string& name) {
    if (name.empty()) {
        out += "\"\""; // an empty name still takes its place in the path
        return;
    }
    char escape[8];
    for (unsigned char c : name) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c <= 0x20 || c >= 0x7F || c == '/' || c == '"') {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
}
} // namespace

std::string scopePath(const std::string* module, const std::vector<std::string>& scopes) {
    std::string path;
    // A module named "-" must not read as no module at all.
    if (!module)
        path = "-";
    else if (*module == "-")
        path = "\\x2D";
    else
        appendEscaped(path, *module);
    for (const std::string& scope : scopes) {
        path += '/';
        appendEscaped(path, scope);
    }
    return path;
}

std::string scopePath(const ScopeTracker& place) {
    return scopePath(place.module() == ScopeTracker::kNoModule ? nullptr : &place.moduleName(),
                     place.scopes());
}

} // namespace format
