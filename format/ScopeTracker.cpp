/*
 * Tracks module and scope structure with one stack of open scope names kept across modules. base_
 * marks how deep the stack stood at the latest module start or end, so scopes() shows only the
 * scopes opened since. place_ changes on every event, which lets readers detect a new place.
 * scopePath() renders a place as an escaped, slash-joined path.
 */
#include "ScopeTracker.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace format {

void ScopeTracker::startModule(std::string name, std::uint8_t attribute) {
    // Modules are numbered by their starts: the third start in a file is module 2.
    module_ = modules_++;
    moduleName_ = std::move(name);
    attribute_ = attribute;
    ended_ = false;
    // Scopes still open stay on the stack for later closes, but below base_ they drop out of
    // scopes().
    base_ = open_.size();
    ++place_;
}

bool ScopeTracker::endModule() {
    // A second end after the same start does not end anything and leaves the place unchanged.
    if (ended_)
        return false;
    module_ = kNoModule;
    ended_ = true;
    base_ = open_.size();
    ++place_;
    return true;
}

void ScopeTracker::openScope(std::string name) {
    open_.push_back(std::move(name));
    ++place_;
}

std::string ScopeTracker::closeScope() {
    if (open_.empty())
        return {};
    std::string name = std::move(open_.back());
    open_.pop_back();
    // Closing a scope below base_ lowers base_, so base_ never exceeds the stack size, which
    // scopes() relies on.
    base_ = std::min(base_, open_.size());
    ++place_;
    return name;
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
