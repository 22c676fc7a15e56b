#include "OmfReading.h"

#include <cstring>

#include "OmfRecords.h"
#include "Text.h"

namespace format {
namespace {

// Hands the fields on, and keeps those of a scope record, which change the
// structure.
class ScopeFields : public FieldSink {
public:
    explicit ScopeFields(FieldSink& sink) : sink_(sink) {}

    void number(const char* key, std::uint32_t value, int digits) override {
        if (std::strcmp(key, "kind") == 0)
            kind = value;
        else if (std::strcmp(key, "attribute") == 0)
            attribute = static_cast<std::uint8_t>(value);
        sink_.number(key, value, digits);
    }
    void text(const char* key, ByteSpan chars) override {
        name.assign(reinterpret_cast<const char*>(chars.data()), chars.size());
        sink_.text(key, chars);
    }
    void bytes(const char* key, ByteSpan bytes) override { sink_.bytes(key, bytes); }
    void entries(const char* key) override { sink_.entries(key); }
    void beginEntry() override { sink_.beginEntry(); }
    void endEntries() override { sink_.endEntries(); }
    void code(const CodeFields& fields) override { sink_.code(fields); }

    std::uint32_t kind = 0;
    std::uint8_t attribute = 0;
    std::string name;

private:
    FieldSink& sink_;
};

void follow(ScopeTracker& structure, const ScopeFields& scope) {
    switch (static_cast<ScopeKind>(scope.kind)) {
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
    fault_.clear();
    note_.clear();
    if (stopped_ || !scanner_.next(record)) {
        if (!stopped_ && !ended_ && records_ > 0)
            incomplete_ = ReadError{scanner_.offset(), -1,
                                    "the file does not end with an end record 0x04"};
        return false;
    }
    ++records_;
    consumer.beginRecord(record);
    ScopeFields fields(consumer);
    std::string reason;
    judgeChecksum(record);
    if (decodeOmfFields(record, fields, reason)) {
        if (record.type == static_cast<std::uint8_t>(OmfRecord::Scope))
            follow(structure_, fields);
        consumer.endRecord(structure_);
    } else {
        fault_ = reason;
    }
    if (!isKnownRecord(record.type, Format::Omf))
        note_ = "record type " + hex(record.type) + " is not one of an OMF XA file";
    ended_ = record.type == static_cast<std::uint8_t>(OmfRecord::FileEnd);
    if (record.truncated) {
        stopped_ = true;
        incomplete_ = ReadError{record.offset, record.type,
                                "does not decode: the file ends inside the record"};
    }
    return true;
}

} // namespace format
