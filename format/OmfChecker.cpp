/*
 * Checks an OMF XA file one record at a time. next pulls each record through the reading, which
 * feeds its fields to the nested Fields consumer; next then judges the record's place in the file,
 * its checksum and its content against those fields. Fields also takes a snapshot of the scope
 * structure before each record, so checkStructure can compare a scope record with what was open
 * when it arrived. Findings gather in found_ and are handed out after each record; once the
 * reading runs dry, finish adds what the file as a whole lacks.
 */
#include "OmfChecker.h"

#include <cstring>
#include <utility>

#include "OmfRecords.h"
#include "Text.h"

namespace format {

// type_ tags the finding with the record being checked, or with -1 once finish has set it.
void OmfChecker::problem(std::uint64_t offset, const std::string& text) {
    found_.push_back({offset, text, Finding::Severity::Problem, type_});
}

void OmfChecker::warning(std::uint64_t offset, const std::string& text) {
    found_.push_back({offset, text, Finding::Severity::Warning, type_});
}

// Before its fields, the record and the structure it comes into.
void OmfChecker::Fields::beginRecord(const FramedRecord&) {
    // Every field is reset, so a record that lacks one never shows the previous record's value.
    kind = layout = inner = ownIndex = 0;
    codeBytes = afterFields = 0;
    path.clear();
    name.clear();
    decoded = kindRead = false;
    // The reading calls beginRecord before it follows a scope record, so this is the structure the
    // record came into, not the one it leaves.
    const ScopeTracker& s = c_.reading_.structure();
    c_.moduleOpen_ = s.module() != ScopeTracker::kNoModule;
    const std::vector<std::string> scopes = s.scopes();
    c_.openScopes_ = scopes.size();
    c_.innermost_ = scopes.empty() ? std::string() : scopes.back();
}

void OmfChecker::Fields::number(const char* key, std::uint32_t value, int) {
    if (std::strcmp(key, "kind") == 0) {
        kind = value;
        // kindRead tells a kind of 0 apart from a record with no kind at all.
        kindRead = true;
    } else if (std::strcmp(key, "layout") == 0)
        layout = value;
    else if (std::strcmp(key, "inner_length") == 0)
        inner = value;
    else if (std::strcmp(key, "own_index") == 0)
        ownIndex = value;
}

void OmfChecker::Fields::text(const char* key, ByteSpan chars) {
    const std::string value(reinterpret_cast<const char*>(chars.data()), chars.size());
    // Any text other than the path is taken as the name; when a record has several, the last one
    // wins.
    if (std::strcmp(key, "path") == 0)
        path = value;
    else
        name = value;
}

void OmfChecker::Fields::bytes(const char* key, ByteSpan bytes) {
    if (std::strcmp(key, "code") == 0)
        codeBytes = bytes.size();
    else if (std::strcmp(key, "after_fields") == 0)
        afterFields = bytes.size();
}

// The reading calls endRecord only for a record whose fields decoded without fault, so decoded
// stays false when they could not be decoded.
void OmfChecker::Fields::endRecord(const ScopeTracker&) { decoded = true; }

bool OmfChecker::next(Findings& found) {
    FramedRecord r;
    if (!reading_.next(r, fields_)) {
        // The findings from finish come out with the false, so the caller must still take found
        // after the last call.
        finish();
        found = std::exchange(found_, {});
        return false;
    }
    type_ = r.type;
    // Only the first record after the end record is reported; the flag keeps all later ones
    // silent.
    if (seenEnd_ && !reportedAfterEnd_) {
        problem(r.offset, "record " + hex(r.type) + " after the end record");
        reportedAfterEnd_ = true; // one line for all that follow
    }
    // A truncated record is reported once and nothing else about it is checked.
    if (r.truncated) {
        problem(r.offset, "the file ends inside a record of type " + hex(r.type));
    } else {
        checkPlace(r);
        // With length 0 the record has no checksum byte, so neither the checksum nor the content
        // is judged.
        if (r.length == 0) {
            problem(r.offset, "length 0 leaves no room for the checksum");
        } else {
            // The last byte of the body is the stored checksum.
            if (!reading_.checksumRight())
                problem(r.offset, "checksum " + hex(r.body.back()) + " is wrong, expected " +
                                      hex(reading_.expectedChecksum()));
            checkContent(r);
            // Only a complete end record with a length counts as the end for the records that
            // follow.
            if (r.type == static_cast<std::uint8_t>(OmfRecord::FileEnd))
                seenEnd_ = true;
        }
    }
    // records_ is counted after the checks, so checkPlace sees 0 for the first record and 1 for
    // the second.
    ++records_;
    found = std::exchange(found_, {});
    return true;
}

// The header first, the banner second, neither anywhere else.
void OmfChecker::checkPlace(const FramedRecord& r) {
    const bool header = r.type == static_cast<std::uint8_t>(OmfRecord::FileHeader);
    const bool banner = r.type == static_cast<std::uint8_t>(OmfRecord::Banner);
    // Several rules can fire for one record: a banner first gives both "does not begin with a
    // header" and "banner out of place", and the next record, not being a banner, adds another.
    if (records_ == 0 && !header)
        problem(r.offset, "the file does not begin with a header record 0xFF");
    if (records_ == 1 && !banner)
        problem(r.offset, "the header record is not followed by the banner record 0x37");
    if (records_ > 0 && header)
        problem(r.offset, "a second header record");
    if (records_ != 1 && banner)
        problem(r.offset, "a banner record out of place");
}

void OmfChecker::checkContent(const FramedRecord& r) {
    const Fields& f = fields_;
    // Unknown types, symbol layouts and scope kinds get their own message and return early, so
    // they are not also reported as a decode failure below.
    switch (static_cast<OmfRecord>(r.type)) {
    case OmfRecord::Symbols:
        if (f.layout != static_cast<std::uint8_t>(SymbolLayout::Named) &&
            f.layout != static_cast<std::uint8_t>(SymbolLayout::Numbered)) {
            problem(r.offset, "unknown symbol layout " + hex(f.layout));
            return;
        }
        break;
    case OmfRecord::Scope:
        // A scope record whose kind was never read falls through to the decode check instead.
        if (f.kindRead && !scopeKindName(f.kind)) {
            problem(r.offset, "unknown scope kind " + std::to_string(f.kind));
            return;
        }
        break;
    case OmfRecord::FileHeader:
    case OmfRecord::FileEnd:
    case OmfRecord::Banner:
    case OmfRecord::Code:
    case OmfRecord::TypeDefinition:
        break;
    default:
        problem(r.offset, "unknown record type " + hex(r.type));
        return;
    }
    if (!f.decoded) {
        problem(r.offset, "the length field is too short: " + reading_.fault());
        return;
    }
    switch (static_cast<OmfRecord>(r.type)) {
    case OmfRecord::FileHeader:
        headerPath_ = f.path;
        break;
    case OmfRecord::FileEnd:
        // The end record's path is compared only once a decoded header record has set headerPath_.
        if (headerPath_ && *headerPath_ != f.path)
            problem(r.offset, "the end record's path " + quoted(f.path) +
                                  " differs from the header's " + quoted(*headerPath_));
        break;
    case OmfRecord::Code:
        if (f.codeBytes == 0)
            problem(r.offset, "a code record without code bytes");
        break;
    case OmfRecord::TypeDefinition:
        // The inner length byte should hold the record length less two, kept to its low byte: a
        // length of 0x105 expects 0x03.
        if (f.inner != ((r.length - 2) & 0xFF))
            problem(r.offset, "inner length " + std::to_string(f.inner) + " should be " +
                                  std::to_string((r.length - 2) & 0xFF));
        // The index is marked again after a warning, so a third definition warns as well.
        if (definedIndices_.test(f.ownIndex))
            warning(r.offset, "type index " + hex(f.ownIndex, 4) + " defined twice in one module");
        definedIndices_.set(f.ownIndex);
        break;
    case OmfRecord::Scope:
        checkStructure(r);
        break;
    default:
        break;
    }
    // Applies to every decoded record of a known type, after its type's own checks.
    if (f.afterFields > 0)
        problem(r.offset, "the length field leaves " + std::to_string(f.afterFields) +
                              " byte(s) after the record's fields");
}

// A scope record against the structure it came into. A close names the
// scope it closes, which should be the innermost open one.
void OmfChecker::checkStructure(const FramedRecord& r) {
    const Fields& f = fields_;
    switch (static_cast<ScopeKind>(f.kind)) {
    case ScopeKind::ModuleStart:
        if (moduleOpen_)
            warning(r.offset, "a module starts before the previous one ended");
        // Starting a module clears the type indices, as ending one does, so indices are judged per
        // module even when the previous module never ended.
        definedIndices_.reset();
        break;
    case ScopeKind::ModuleEnd:
        if (!moduleOpen_)
            warning(r.offset, "a module ends that was not started");
        if (openScopes_ > 0)
            warning(r.offset, "the module ends with " + std::to_string(openScopes_) +
                                  " scope(s) still open");
        definedIndices_.reset(); // the next module numbers its types afresh
        break;
    case ScopeKind::ScopeOpen:
    case ScopeKind::ScopeOpenZero:
        break;
    case ScopeKind::ScopeClose:
    case ScopeKind::ScopeCloseZero:
        // With nothing open there is no innermost name to compare against.
        if (openScopes_ == 0)
            warning(r.offset, "a scope closes that was not opened");
        else if (innermost_ != f.name)
            warning(r.offset, "scope " + quoted(f.name) + " closes while " + quoted(innermost_) +
                                  " is open");
        break;
    }
}

// The file as a whole, once its last record has been checked.
void OmfChecker::finish() {
    // Findings made from here on belong to the file as a whole.
    type_ = -1;
    // The reading's offset at the end, where modules and scopes left open are reported.
    const std::uint64_t size = reading_.offset();
    if (records_ == 0) {
        problem(0, "the file is empty");
        // An empty file gets this one finding and no other.
        return;
    }
    // A file cut short has been said to be; its missing end record is the
    // same problem.
    const auto& incomplete = reading_.incomplete();
    // Only the missing end record, which carries type -1, is reported here; a record cut short was
    // already reported by next under its own type.
    if (incomplete && incomplete->type < 0)
        problem(incomplete->offset, incomplete->reason);
    const ScopeTracker& s = reading_.structure();
    if (s.module() != ScopeTracker::kNoModule)
        warning(size, "the last module has no module end scope record");
    if (!s.scopes().empty())
        warning(size, std::to_string(s.scopes().size()) + " scope(s) never closed");
}

Findings checkOmfFile(const std::uint8_t* bytes, std::size_t size) {
    MemorySource source(bytes, size);
    OmfReading reading{RecordScanner(source)};
    OmfChecker checker(reading);
    Findings all, found;
    bool more = true;
    // Runs until next returns false, keeping the file-level findings of that last call as well.
    while (more) {
        more = checker.next(found);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

} // namespace format
