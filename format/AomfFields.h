// The fields of an AOMF record as the tools show them: a consumer of the
// reading of AomfLayout.h that hands each field, under its key, to a
// FieldSink (dump's text and JSON, diff, symbols, map, image), while the
// consumer it wraps, `Inner`, goes on with the record: the conversion, so
// that the tools stop where a conversion stops, or one that only reads on.
//
// The record being read lies whole in memory (converter/FileReading.h
// makes sure of it), so that a run of bytes is at hand where it lies
// before `Inner` reads past it.
#ifndef MARLOCK_FORMAT_AOMF_FIELDS_H
#define MARLOCK_FORMAT_AOMF_FIELDS_H

#include <cstdint>
#include <string>

#include "AomfLayout.h"
#include "ByteSpan.h"
#include "RecordDecoder.h"

namespace format {
namespace aomf {

// Reads on without a conversion: what a tool reads of a file after the
// record that a conversion stops at. The runs are passed over; a record
// that cannot be read stops with Stopped.
struct ReadOn {
    // The exception that fail throws, so that the caller can catch it and learn which
    // InternalError ended the reading.
    struct Stopped {
        InternalError error;
    };

    // Hooks that only observe the reading do nothing here; ReadOn consumes only what the layout
    // leaves to its consumer, which is the passed-over runs and the code bytes.
    void beginRecord(std::uint64_t, std::uint8_t) {}
    template <class In>
    void skip(In& in, std::uint32_t count) {
        in.skipBytes(count);
    }
    // Throwing keeps the no-return promise that detail::stop and the readers rely on: nothing
    // after a failed field is read.
    [[noreturn]] void fail(InternalError error, const std::string&) { throw Stopped{error}; }
    void moduleStart(const Name&, const State&) {}
    void moduleEnd(std::uint8_t, bool, const State&) {}
    void scopeOpen(const std::uint8_t*, const Name&, const State&) {}
    void scopeClose(const std::string&, const State&) {}
    template <class In>
    void code(In& in, std::uint16_t, std::uint16_t, std::uint32_t, std::uint32_t count) {
        // Only the code bytes are consumed here; the layout reads the checksum after this hook
        // returns.
        in.skipBytes(count);
    }
    void endCode() {}
    void beginNamedSymbols(std::uint8_t) {}
    void namedSymbol(const NamedEntry&) {}
    void beginNumberedSymbols(const std::uint8_t*) {}
    void numberedSymbol(const NumberedEntry&) {}
    void endSymbols() {}
    void beginTypeDefinition(const State&) {}
    void typeDefinitionKind(std::uint8_t) {}
    void beginMembers(std::uint16_t) {}
    void memberType(std::uint32_t, std::uint16_t) {}
    void member(std::uint32_t, const Member&) {}
    void endMembers() {}
    void spaceTyped(std::uint16_t, std::uint16_t, std::uint8_t, const State&) {}
    void endSpaceTyped(std::uint8_t) {}
    void valueChain(std::uint8_t, std::uint16_t, const std::uint32_t*, std::uint32_t,
                    const State&) {}
    void beginTypeWithMembers(const State&) {}
    void leadingType(std::uint16_t, const State&) {}
    void listCode(std::uint16_t, const State&) {}
    void beginNamedWithMembers(const State&) {}
    void namedWithMembers(std::uint32_t, std::uint16_t, const Name&, const State&) {}
    void typeWithParameters(std::uint16_t, std::uint8_t, std::uint8_t, const State&) {}
    void endTypeDefinition() {}
};

// Each hook first hands its fields to sink_ and only then forwards the same arguments to inner_,
// so the sink already holds a record's fields when inner_ fails or throws on them.
template <class Inner>
class Fields {
public:
    Fields(Inner& inner, FieldSink& sink) : inner_(inner), sink_(sink) {}

    void beginRecord(std::uint64_t offset, std::uint8_t type) {
        // Remembered so that skip can tell a module attribute record from the other passed-over
        // records, which share the same hook.
        type_ = type;
        inner_.beginRecord(offset, type);
    }
    template <class In>
    void skip(In& in, std::uint32_t count) {
        // lookAt peeks without advancing and gives null when the run does not lie in memory; then
        // nothing is shown, but inner_ still consumes the bytes. `count` includes the checksum,
        // which is never shown.
        const std::uint8_t* at = in.lookAt(count);
        // Content and checksum; a record of length 0 has neither.
        if (at && count > 0) {
            // For count 2, a single content byte, only first_content_byte is written; for count 4,
            // after_fields holds the two bytes between that first byte and the checksum.
            if (type_ == static_cast<std::uint8_t>(AomfRecord::ModuleAttribute)) {
                if (count > 1)
                    sink_.number("first_content_byte", at[0], 2);
                if (count > 2)
                    sink_.bytes("after_fields", ByteSpan(at + 1, count - 2));
            } else if (count > 1) {
                sink_.bytes("content", ByteSpan(at, count - 1));
            }
        }
        inner_.skip(in, count);
    }
    [[noreturn]] void fail(InternalError error, const std::string& reason) {
        // Saved before forwarding, because inner_.fail does not return; the tool reads it through
        // reason() after catching what it throws.
        reason_ = reason;
        inner_.fail(error, reason);
    }
    // Why the record cannot be read, when the reading says so.
    const std::string& reason() const { return reason_; }

    void moduleStart(const Name& name, const State& state) {
        text("module", name);
        inner_.moduleStart(name, state);
    }
    void moduleEnd(std::uint8_t content, bool ends, const State& state) {
        sink_.bytes("content", ByteSpan(&content, 1));
        inner_.moduleEnd(content, ends, state);
    }
    void scopeOpen(const std::uint8_t* reserved, const Name& name, const State& state) {
        // Ten bytes, the size of the reserved field that readScopeOpen reads.
        sink_.bytes("reserved", ByteSpan(reserved, 10));
        text("scope", name);
        inner_.scopeOpen(reserved, name, state);
    }
    void scopeClose(const std::string& name, const State& state) { inner_.scopeClose(name, state); }

    template <class In>
    void code(In& in, std::uint16_t firstWord, std::uint16_t reserved, std::uint32_t address,
              std::uint32_t count) {
        sink_.number("first_word", firstWord, 4);
        bytes("reserved", reserved);
        sink_.number("address", address, 8);
        // The code bytes are peeked before inner_ consumes them; when they do not lie in memory
        // the span is empty, and tellInput still gives the position where they start.
        const std::uint8_t* at = in.lookAt(count);
        const ByteSpan code(at, at ? count : 0);
        sink_.bytes("code", code);
        sink_.code({firstWord, address, code, in.tellInput()});
        inner_.code(in, firstWord, reserved, address, count);
    }
    void endCode() { inner_.endCode(); }

    void beginNamedSymbols(std::uint8_t kind) {
        sink_.number("kind", kind, 2);
        sink_.entries("symbols");
        inner_.beginNamedSymbols(kind);
    }
    void namedSymbol(const NamedEntry& entry) {
        sink_.beginEntry();
        sink_.bytes("reserved", ByteSpan(entry.reserved(), 2));
        sink_.number("space", entry.space(), 4);
        // The address is stored most significant byte first, so it is assembled here rather than
        // read as a word.
        sink_.number("address", dword(entry.address()), 8);
        sink_.number("type", entry.type(), 4);
        sink_.text("name", ByteSpan(entry.name(), entry.nameCount()));
        inner_.namedSymbol(entry);
    }
    void beginNumberedSymbols(const std::uint8_t* header) {
        // The kind byte is not passed to this hook, so it is written from SymbolKind::Numbered,
        // the only kind that reaches it.
        sink_.number("kind", static_cast<std::uint8_t>(SymbolKind::Numbered), 2);
        sink_.bytes("header", ByteSpan(header, NumberedEntry::kHeader));
        sink_.entries("lines");
        inner_.beginNumberedSymbols(header);
    }
    void numberedSymbol(const NumberedEntry& entry) {
        sink_.beginEntry();
        sink_.number("number", entry.number(), 0);
        sink_.number("address", dword(entry.address()), 8);
        inner_.numberedSymbol(entry);
    }
    void endSymbols() {
        sink_.endEntries();
        inner_.endSymbols();
    }

    // Nothing is written yet; the kind follows in typeDefinitionKind.
    void beginTypeDefinition(const State& state) { inner_.beginTypeDefinition(state); }
    void typeDefinitionKind(std::uint8_t kind) {
        sink_.number("kind", kind, 2);
        inner_.typeDefinitionKind(kind);
    }
    void beginMembers(std::uint16_t count) {
        sink_.number("count", count, 0);
        sink_.entries("members");
        inner_.beginMembers(count);
    }
    // Not shown here, since member() writes the type with the rest of the member; inner_ can
    // receive it before the value and the name are read.
    void memberType(std::uint32_t i, std::uint16_t type) { inner_.memberType(i, type); }
    void member(std::uint32_t i, const Member& member) {
        sink_.beginEntry();
        sink_.bytes("reserved", ByteSpan(member.reserved(), 2));
        sink_.number("type", member.type(), 4);
        sink_.number("value", member.value(), 8);
        sink_.text("name", ByteSpan(member.name(), member.nameCount()));
        inner_.member(i, member);
    }
    void endMembers() {
        sink_.endEntries();
        inner_.endMembers();
    }
    void spaceTyped(std::uint16_t space, std::uint16_t type, std::uint8_t size, const State& state) {
        sink_.number("space", space, 4);
        sink_.number("type", type, 4);
        sink_.number("size", size, 2);
        inner_.spaceTyped(space, type, size, state);
    }
    void endSpaceTyped(std::uint8_t ignored) {
        // The byte after the fields that a conversion uses.
        sink_.bytes("after_fields", ByteSpan(&ignored, 1));
        inner_.endSpaceTyped(ignored);
    }
    void valueChain(std::uint8_t reserved, std::uint16_t elementType, const std::uint32_t* values,
                    std::uint32_t count, const State& state) {
        // The count comes before the values, which are taken from the array the layout filled with
        // exactly `count` entries.
        sink_.number("count", count, 0);
        sink_.bytes("reserved", ByteSpan(&reserved, 1));
        sink_.number("element_type", elementType, 4);
        sink_.entries("values");
        for (std::uint32_t i = 0; i < count; ++i) {
            sink_.beginEntry();
            sink_.number("value", values[i], 8);
        }
        sink_.endEntries();
        inner_.valueChain(reserved, elementType, values, count, state);
    }
    void beginTypeWithMembers(const State& state) {
        // The number of members the latest member list stored, shown before inner_ uses them up;
        // the layout resets the count to zero only after endTypeDefinition.
        sink_.storedMembers(state.memberCount);
        inner_.beginTypeWithMembers(state);
    }
    void leadingType(std::uint16_t type, const State& state) {
        sink_.number("leading_type", type, 4);
        inner_.leadingType(type, state);
    }
    void listCode(std::uint16_t code, const State& state) {
        sink_.number("list_code", code, 0);
        inner_.listCode(code, state);
    }
    void beginNamedWithMembers(const State& state) {
        sink_.storedMembers(state.memberCount);
        inner_.beginNamedWithMembers(state);
    }
    void namedWithMembers(std::uint32_t value, std::uint16_t reserved, const Name& name,
                          const State& state) {
        sink_.number("value", value, 8);
        bytes("reserved", reserved);
        text("name", name);
        inner_.namedWithMembers(value, reserved, name, state);
    }
    void typeWithParameters(std::uint16_t type, std::uint8_t first, std::uint8_t second,
                            const State& state) {
        sink_.number("type", type, 4);
        // The two parameter bytes are copied into a local array so that the span has contiguous
        // memory; the span is used only during this call.
        const std::uint8_t parameters[] = {first, second};
        sink_.bytes("parameters", ByteSpan(parameters, 2));
        inner_.typeWithParameters(type, first, second, state);
    }
    void endTypeDefinition() { inner_.endTypeDefinition(); }

private:
    // Most significant byte first, the same as Member::value: bytes 00 00 01 20 give 0x00000120.
    static std::uint32_t dword(const std::uint8_t* at) {
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
               std::uint32_t{at[2]} << 8 | at[3];
    }
    // A name as the file holds it, all its characters.
    void text(const char* key, const Name& name) {
        // Uses name.count rather than name.length, so any characters after a NUL are shown as
        // well, although a conversion uses only those before it.
        sink_.text(key, ByteSpan(reinterpret_cast<const std::uint8_t*>(name.chars), name.count));
    }
    // Two bytes read as a word, low byte first: as they stand in the file.
    void bytes(const char* key, std::uint16_t word) {
        // The layout read the word low byte first, so 0x1234 becomes {0x34, 0x12}, the order the
        // bytes have in the file.
        const std::uint8_t both[] = {static_cast<std::uint8_t>(word),
                                     static_cast<std::uint8_t>(word >> 8)};
        sink_.bytes(key, ByteSpan(both, 2));
    }

    // Both are references: Fields owns neither, so the inner consumer and the sink must outlive
    // it.
    Inner& inner_;
    FieldSink& sink_;
    // Zero until the first beginRecord; skip is only reached after that call.
    std::uint8_t type_ = 0;
    std::string reason_;
};

} // namespace aomf
} // namespace format

#endif
