/*
 * Reads an OMF XA file record by record: next scans a record, tells the consumer of it, judges its
 * checksum and decodes its fields through KeptFields, which passes every field on while keeping
 * those that steer the structure. A scope record that decodes cleanly then moves the ScopeTracker
 * before the consumer's endRecord sees it. A record cut short, or a file that runs out without an
 * end record, is kept as the reading's incomplete error.
 */
#include "OmfReading.h"

#include <cstring>
#include <optional>
#include <string>

#include "OmfRecords.h"
#include "Text.h"

namespace format {
namespace {

// Hands the fields on, and keeps those that change the structure (of a
// scope record) or the shape of the rest (a symbol record's layout).
class KeptFields : public FieldSink {
public:
    explicit KeptFields(FieldSink& sink) : sink_(sink) {}

    // A field is kept when it matters and is passed on in any case, so the consumer sees every
    // field as it came.
    void number(const char* key, std::uint32_t value, int digits) override {
        if (std::strcmp(key, "kind") == 0)
            kind = value;
        else if (std::strcmp(key, "attribute") == 0)
            attribute = static_cast<std::uint8_t>(value);
        else if (std::strcmp(key, "layout") == 0)
            layout = value;
        sink_.number(key, value, digits);
    }
    void text(const char* key, ByteSpan chars) override {
        // The last text field read becomes the name that a module or scope is opened with.
        name.assign(reinterpret_cast<const char*>(chars.data()), chars.size());
        sink_.text(key, chars);
    }
    void bytes(const char* key, ByteSpan bytes) override { sink_.bytes(key, bytes); }
    void entries(const char* key) override { sink_.entries(key); }
    void beginEntry() override { sink_.beginEntry(); }
    void endEntries() override { sink_.endEntries(); }
    void code(const CodeFields& fields) override { sink_.code(fields); }

    // These stay empty when a record has no such field, so unknownShape judges only what was read.
    std::optional<std::uint32_t> kind, layout;
    std::uint8_t attribute = 0;
    std::string name;

private:
    FieldSink& sink_;
};

// Why a record of a known type cannot be read on, from the fields read:
// a scope kind or a symbol layout that no OMF XA file has, which leaves
// the structure, or the entries, unknown.
std::string unknownShape(std::uint8_t type, const KeptFields& fields) {
    if (type == static_cast<std::uint8_t>(OmfRecord::Scope) && fields.kind &&
        !scopeKindName(*fields.kind))
        return "scope kind " + std::to_string(*fields.kind) + " is unknown";
    if (type == static_cast<std::uint8_t>(OmfRecord::Symbols) && fields.layout &&
        *fields.layout != static_cast<std::uint8_t>(SymbolLayout::Named) &&
        *fields.layout != static_cast<std::uint8_t>(SymbolLayout::Numbered))
        return "symbol layout " + hex(static_cast<std::uint8_t>(*fields.layout)) + " is unknown";
    // An empty string means the record's shape is known.
    return "";
}

// Moves the structure as the scope record's kind directs; a module start takes the record's name
// and attribute.
void follow(ScopeTracker& structure, const KeptFields& scope) {
    switch (static_cast<ScopeKind>(*scope.kind)) {
    case ScopeKind::ModuleStart:
        structure.startModule(scope.name, scope.attribute);
        break;
    case ScopeKind::ModuleEnd:
        structure.endModule();
        break;
    case ScopeKind::ScopeOpen:
    case ScopeKind::ScopeOpenZero:
        structure.openScope(scope.name);
        break;
    case ScopeKind::ScopeClose:
    case ScopeKind::ScopeCloseZero:
        structure.closeScope();
        break;
    }
}

} // namespace

bool OmfReading::next(FramedRecord& record, RecordConsumer& consumer) {
    // fault and note describe only the current record.
    fault_.clear();
    note_.clear();
    // Once a truncated record has stopped the reading, every later call returns false without
    // scanning again.
    if (stopped_ || !scanner_.next(record)) {
        // A missing end record is noted only when the file runs out cleanly after at least one
        // record; an empty file, or a reading stopped by a truncated record, is not reported here.
        if (!stopped_ && !ended_ && records_ > 0)
            incomplete_ = ReadError{scanner_.offset(), -1,
                                    "the file does not end with an end record 0x04"};
        return false;
    }
    ++records_;
    consumer.beginRecord(record);
    judgeChecksum(record);
    // A record of an unknown type is not decoded and gets no endRecord call.
    if (!omfRecordName(record.type)) {
        fault_ = "its type is not one of an OMF XA file";
    } else {
        KeptFields fields(consumer);
        const std::optional<ReadError> error = decodeOmfFields(record, fields);
        // An unknown scope kind or symbol layout takes precedence over the decoder's own error as
        // the fault.
        fault_ = unknownShape(record.type, fields);
        if (fault_.empty() && error)
            fault_ = error->reason;
        if (fault_.empty()) {
            // The structure moves before endRecord, so the consumer sees the structure as it
            // stands after this record.
            if (record.type == static_cast<std::uint8_t>(OmfRecord::Scope))
                follow(structure_, fields);
            consumer.endRecord(structure_);
        }
    }
    // Every record sets this, so an end record counts only while it is the last record read.
    ended_ = record.type == static_cast<std::uint8_t>(OmfRecord::FileEnd);
    if (record.truncated) {
        stopped_ = true;
        // The error keeps the record's type, which tells it apart from the missing end record's
        // -1.
        incomplete_ = ReadError{record.offset, record.type,
                                "does not decode: the file ends inside the record"};
    }
    return true;
}

} // namespace format
