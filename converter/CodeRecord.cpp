// Code record 0x66 becomes output record 0x06 with the same first word,
// address and code bytes; only the two ignored bytes are left out.
//
//   input:  66 L(2) firstWord(2) ignored(2) address(4, MSB first) code(L-9) checksum
//   output: 06 L-1(2) 06 firstWord(2) address(4) code(L-9) checksum
#include "Converter.h"

MARLOCK_ALWAYS_INLINE void RecordConversion::code(CInputReader& in, std::uint16_t firstWord, std::uint16_t,
                            std::uint32_t address, std::uint32_t count) {
    record_.beginRecord(format::OmfRecord::Code);
    record_.putByte(format::kCodeOpening);
    record_.putWordLE(firstWord);
    record_.putDwordBE(address);
    in.readBytes(record_.extend(count), count);
}

template void format::aomf::readCode(CInputReader&, RecordConversion&, format::aomf::State&);
