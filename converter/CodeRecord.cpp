// Code record 0x66 becomes output record 0x06 with the same first word,
// address and code bytes; only the two ignored bytes are left out.
//
//   input:  66 L(2) firstWord(2) ignored(2) address(4, MSB first) code(L-9) checksum
//   output: 06 L-1(2) 06 firstWord(2) address(4) code(L-9) checksum
#include "Converter.h"

void CConverter::convertCodeRecord() {
    const std::uint16_t length = input.readWordLE();
    record.beginRecord(OmfRecord::Code);
    record.putByte(format::kCodeOpening);
    record.putWordLE(input.readWordLE());
    input.skipWord();
    record.putDwordBE(input.readDwordBE());
    // The fixed fields take 9 of the counted bytes with the checksum; a
    // record without a code byte after them cannot be converted.
    if (length <= 9)
        marlock::fatalError(marlock::InternalError::CodeConversion);
    const std::size_t codeBytes = length - 9u;
    input.readBytes(record.extend(codeBytes), codeBytes);
    input.skipByte();
    record.endRecord();
}
