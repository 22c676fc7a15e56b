#include "OmfChecker.h"

#include <utility>

#include "ByteCursor.h"
#include "Text.h"

namespace format {
namespace {

void append(Findings& to, Findings&& more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

} // namespace

void OmfChecker::problem(std::uint64_t offset, const std::string& text) {
    found_.push_back({offset, text, Finding::Severity::Problem, type_});
}

void OmfChecker::warning(std::uint64_t offset, const std::string& text) {
    found_.push_back({offset, text, Finding::Severity::Warning, type_});
}

Findings OmfChecker::record(const FramedRecord& r) {
    type_ = r.type;
    if (seenEnd_ && !reportedAfterEnd_) {
        problem(r.offset, "record " + hex(r.type) + " after the end record");
        reportedAfterEnd_ = true; // one line for all that follow
    }
    ended_ = false;
    if (r.truncated) {
        cutShort_ = true;
        problem(r.offset, "the file ends inside a record of type " + hex(r.type));
    } else {
        checkPlace(r);
        if (r.length == 0) {
            problem(r.offset, "length 0 leaves no room for the checksum");
        } else {
            const std::uint8_t sum = r.plainSum();
            if (r.body.back() != sum)
                problem(r.offset,
                        "checksum " + hex(r.body.back()) + " is wrong, expected " + hex(sum));
            checkContent(r);
            if (r.type == static_cast<std::uint8_t>(OmfRecord::FileEnd))
                ended_ = seenEnd_ = true;
        }
    }
    ++records_;
    return std::exchange(found_, {});
}

// The header first, the banner second, neither anywhere else.
void OmfChecker::checkPlace(const FramedRecord& r) {
    const bool header = r.type == static_cast<std::uint8_t>(OmfRecord::FileHeader);
    const bool banner = r.type == static_cast<std::uint8_t>(OmfRecord::Banner);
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
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        switch (static_cast<OmfRecord>(r.type)) {
        case OmfRecord::FileHeader:
            c.take(2, "the opening bytes");
            headerPath_ = c.name("the path");
            break;
        case OmfRecord::FileEnd: {
            const std::string path = c.name("the path");
            if (headerPath_ && *headerPath_ != path)
                problem(r.offset, "the end record's path " + format::quoted(path) +
                                      " differs from the header's " + format::quoted(*headerPath_));
            break;
        }
        case OmfRecord::Banner:
            c.take(4, "the opening bytes");
            c.name("the banner");
            break;
        case OmfRecord::Scope:
            checkScope(r, c);
            break;
        case OmfRecord::Code:
            c.take(7, "the fixed fields");
            if (c.left() == 0)
                problem(r.offset, "a code record without code bytes");
            c.take(c.left(), "the code bytes");
            break;
        case OmfRecord::Symbols:
            checkSymbols(r, c);
            break;
        case OmfRecord::TypeDefinition:
            checkTypeDefinition(r, c);
            break;
        default:
            problem(r.offset, "unknown record type " + hex(r.type));
            return;
        }
        if (c.left() > 0)
            problem(r.offset, "the length field leaves " + std::to_string(c.left()) +
                                  " byte(s) after the record's fields");
    } catch (const ByteCursor::Short& why) {
        problem(r.offset, std::string("the length field is too short: ") + why.what());
    }
}

void OmfChecker::checkScope(const FramedRecord& r, ByteCursor& c) {
    c.byte("the opening byte");
    const std::uint8_t kind = c.byte("the scope kind");
    c.byte("the attribute");
    const std::string name = c.name("the name");
    switch (static_cast<ScopeKind>(kind)) {
    case ScopeKind::ModuleStart:
        startModule(r.offset);
        break;
    case ScopeKind::ScopeOpen:
    case ScopeKind::ScopeOpenZero:
        openScopes_.push_back(name);
        break;
    case ScopeKind::ModuleEnd:
        endModule(r.offset);
        break;
    case ScopeKind::ScopeClose:
    case ScopeKind::ScopeCloseZero:
        closeScope(r.offset, name);
        break;
    default:
        problem(r.offset, "unknown scope kind " + std::to_string(kind));
    }
}

void OmfChecker::startModule(std::uint64_t offset) {
    if (moduleOpen_)
        warning(offset, "a module starts before the previous one ended");
    moduleOpen_ = true;
    definedIndices_.reset();
}

void OmfChecker::endModule(std::uint64_t offset) {
    if (!moduleOpen_)
        warning(offset, "a module ends that was not started");
    if (!openScopes_.empty())
        warning(offset, "the module ends with " + std::to_string(openScopes_.size()) +
                            " scope(s) still open");
    openScopes_.clear();
    moduleOpen_ = false;
    definedIndices_.reset(); // the next module numbers its types afresh
}

// A close names the scope it closes, which should be the innermost open one.
void OmfChecker::closeScope(std::uint64_t offset, const std::string& name) {
    if (openScopes_.empty()) {
        warning(offset, "a scope closes that was not opened");
        return;
    }
    if (openScopes_.back() != name)
        warning(offset, "scope " + format::quoted(name) + " closes while " +
                            format::quoted(openScopes_.back()) + " is open");
    openScopes_.pop_back();
}

void OmfChecker::checkSymbols(const FramedRecord& r, ByteCursor& c) {
    c.byte("the kind");
    const std::uint8_t layout = c.byte("the layout byte");
    switch (static_cast<SymbolLayout>(layout)) {
    case SymbolLayout::Named:
        while (c.left() > 0) {
            c.take(7, "an entry");
            c.wordLE("an entry's type index");
            c.name("an entry's name");
        }
        break;
    case SymbolLayout::Numbered:
        while (c.left() > 0)
            c.take(10, "an entry");
        break;
    default:
        problem(r.offset, "unknown symbol layout " + hex(layout));
        c.take(c.left(), "the entries");
    }
}

void OmfChecker::checkTypeDefinition(const FramedRecord& r, ByteCursor& c) {
    const std::uint8_t inner = c.byte("the inner length");
    const std::uint32_t expected = (r.length - 2) & 0xFF;
    if (inner != expected)
        problem(r.offset, "inner length " + std::to_string(inner) + " should be " +
                              std::to_string(expected));
    c.byte("the opening byte");
    const std::uint16_t own = c.wordLE("the own type index");
    if (definedIndices_.test(own))
        warning(r.offset, "type index " + hex(own, 4) + " defined twice in one module");
    definedIndices_.set(own);
    c.take(c.left(), "the fields");
}

Findings OmfChecker::finish(std::uint64_t size) {
    type_ = -1;
    if (records_ == 0) {
        problem(0, "the file is empty");
        return std::exchange(found_, {});
    }
    // A file cut short has been reported as such; its missing end record
    // is the same problem.
    if (!ended_ && !cutShort_)
        problem(size, "the file does not end with an end record 0x04");
    if (moduleOpen_)
        warning(size, "the last module has no module end scope record");
    if (!openScopes_.empty())
        warning(size, std::to_string(openScopes_.size()) + " scope(s) never closed");
    return std::exchange(found_, {});
}

Findings checkOmfFile(const std::uint8_t* bytes, std::size_t size) {
    MemorySource source(bytes, size);
    RecordScanner scanner(source);
    OmfChecker checker;
    Findings all;
    FramedRecord r;
    while (scanner.next(r))
        append(all, checker.record(r));
    append(all, checker.finish(scanner.offset()));
    return all;
}

} // namespace format
