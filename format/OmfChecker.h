// The rules by which `marlock check` judges an OMF XA file, apart from any
// printing: fed the records of one file in order, it returns what it finds.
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

#include "ByteCursor.h"
#include "OmfRecords.h"
#include "RecordScanner.h"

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
    // Checks the file's next record.
    Findings record(const FramedRecord& r);
    // Checks the file as a whole once its last record has been fed; `size`
    // is the file's size.
    Findings finish(std::uint64_t size);

private:
    void problem(std::uint64_t offset, const std::string& text);
    void warning(std::uint64_t offset, const std::string& text);
    void checkPlace(const FramedRecord& r);
    void checkContent(const FramedRecord& r);
    void checkScope(const FramedRecord& r, ByteCursor& c);
    void checkSymbols(const FramedRecord& r, ByteCursor& c);
    void checkTypeDefinition(const FramedRecord& r, ByteCursor& c);
    void startModule(std::uint64_t offset);
    void endModule(std::uint64_t offset);
    void closeScope(std::uint64_t offset, const std::string& name);

    Findings found_;
    int type_ = -1; // of the record being checked
    std::size_t records_ = 0;
    bool ended_ = false; // the latest record is an end record
    bool seenEnd_ = false;
    bool reportedAfterEnd_ = false;
    bool cutShort_ = false; // the file ends inside a record
    std::optional<std::string> headerPath_;
    bool moduleOpen_ = false;
    std::vector<std::string> openScopes_;
    std::bitset<65536> definedIndices_; // own type indices of the current module
};

// Checks a whole OMF XA file held in memory.
Findings checkOmfFile(const std::uint8_t* bytes, std::size_t size);

} // namespace format

#endif
