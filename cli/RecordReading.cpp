#include "RecordReading.h"

#include "Text.h"

namespace cli {

void RecordReading::checksum(std::uint64_t offset, bool right, std::uint8_t found,
                             std::uint8_t expected) {
    if (right || format_ != format::Format::Omf)
        return;
    if (wrongChecksums_++ == 0)
        report_.warning(input_.name(), "offset " + std::to_string(offset) + ": checksum " +
                                           format::hex(found) + " is wrong, expected " +
                                           format::hex(expected));
}

bool RecordReading::take(const format::FramedRecord& r, const std::string& reason) {
    if (!reason.empty()) {
        failed_ = true;
        report_.error(input_.name(), "offset " + std::to_string(r.offset) + ": record " +
                                         format::hex(r.type) + " (" +
                                         format::recordTypeName(r.type, format_) +
                                         ") does not decode: " + reason);
        return false;
    }
    const std::uint8_t expected = r.plainSum();
    checksum(r.offset, r.body.back() == expected, r.body.back(), expected);
    return true;
}

void RecordReading::failed(const std::string& why) {
    failed_ = true;
    report_.error(input_.name(), why);
}

int RecordReading::finish() {
    if (wrongChecksums_ > 1)
        report_.warning(input_.name(), std::to_string(wrongChecksums_) +
                                           " records have a wrong checksum; marlock check "
                                           "names them all");
    return failed_ ? 1 : 0;
}

} // namespace cli
