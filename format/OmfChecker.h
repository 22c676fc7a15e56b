// The rules by which `marlock check` judges an OMF XA file, apart from any
// printing: it reads the file through OmfReading.h, the records' fields as
// the decoder gives them and the structure as ScopeTracker follows it, and
// returns what it finds.
//
// A problem makes the file unreadable or inconsistent as a file: its
// framing, a length field, the inner length byte of a type definition, a
// checksum, the order header, banner, ..., end, a header and end record that
// name different paths, content that does not decode. A warning is structure
// that a faithful conversion carries over from its input as it stands:
// scopes and modules that do not pair up, a type index defined twice in one
// module.
#ifndef MARLOCK_FORMAT_OMF_CHECKER_H
#define MARLOCK_FORMAT_OMF_CHECKER_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OmfReading.h"

namespace format {

struct Finding {
    enum class Severity { Problem, Warning };

    std::uint64_t offset; // in the file, where the finding applies
    std::string text;
    Severity severity;
    int type = -1; // the type byte of the record it is about; -1 for the file as a whole

    bool isProblem() const { return severity == Severity::Problem; }
};
using Findings = std::vector<Finding>;

class OmfChecker {
public:
    explicit OmfChecker(OmfReading& reading) : reading_(reading), fields_(*this) {}

    // Checks the file's next record: false once there is none, and then
    // `found` holds what the file as a whole lacks.
    bool next(Findings& found);
    // The number of records checked.
    std::size_t records() const { return records_; }

private:
    // What of a record's fields the rules look at.
    class Fields : public RecordConsumer {
    public:
        explicit Fields(OmfChecker& checker) : c_(checker) {}
        void beginRecord(const FramedRecord& record) override;
        void number(const char* key, std::uint32_t value, int digits) override;
        void text(const char* key, ByteSpan chars) override;
        void bytes(const char* key, ByteSpan bytes) override;
        void endRecord(const ScopeTracker& structure) override;

        std::uint32_t kind = 0, layout = 0, inner = 0, ownIndex = 0;
        std::size_t codeBytes = 0, afterFields = 0;
        std::string path, name;
        bool kindRead = false;
        bool decoded = false;

    private:
        OmfChecker& c_;
    };

    void problem(std::uint64_t offset, const std::string& text);
    void warning(std::uint64_t offset, const std::string& text);
    void checkPlace(const FramedRecord& r);
    void checkContent(const FramedRecord& r);
    void checkStructure(const FramedRecord& r);
    void finish();

    OmfReading& reading_;
    Fields fields_;
    Findings found_;
    int type_ = -1; // of the record being checked
    std::size_t records_ = 0;
    bool seenEnd_ = false;
    bool reportedAfterEnd_ = false;
    std::optional<std::string> headerPath_;
    // The structure before the record being checked.
    bool moduleOpen_ = false;
    std::size_t openScopes_ = 0;
    std::string innermost_;
    std::bitset<65536> definedIndices_; // own type indices of the current module
};

// Checks a whole OMF XA file held in memory.
Findings checkOmfFile(const std::uint8_t* bytes, std::size_t size);

} // namespace format

#endif
