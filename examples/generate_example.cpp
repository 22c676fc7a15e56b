// Writes blink.aof, the example AOMF object file kept beside this program: a
// small program for an XA controller that blinks an LED. It has two modules,
// BLINK (the main loop) and DELAY (a busy-wait delay), each with its code,
// a function scope, symbols of the three kinds and type definitions of all
// six kinds.
//
//   generate_example PATH     writes the file to PATH
#include <cstdio>
#include <fstream>

#include "RecordBuilder.h"

namespace {

using namespace aomf;

// Memory spaces and predefined types as the AOMF input codes them.
constexpr std::uint16_t kCode = 0x0007;
constexpr std::uint16_t kData = 0x0004;
constexpr std::uint16_t kBit = 0x000E;
constexpr std::uint16_t kSfr = 0x0003;
constexpr std::uint16_t kVoid = 0x0000;
constexpr std::uint16_t kBitType = 0x0001;
constexpr std::uint16_t kChar = 0x0003;
constexpr std::uint16_t kInt = 0x0005;
constexpr std::uint16_t kUnsignedInt = 0x0004;

Bytes blinkModule() {
    return cat({
        moduleStart("BLINK"),
        moduleAttribute('0'),
        // Reset vector: initial status word and start address 0x0120.
        code(0x0001, 0x00000000, {0x8F, 0x00, 0x01, 0x20}),
        // main: clear the counter, then forever toggle the LED, count and
        // call delay(500).
        code(0x0001, 0x00000120,
             {0x99, 0x08, 0x04, 0x00, 0x00, 0x00, 0x08, 0x90, 0x39, 0x99, 0x18, 0x01, 0xF4,
              0xC5, 0x00, 0x60, 0x88, 0x08, 0x04, 0x00, 0x01, 0xFE, 0xF2}),
        scopeOpen("main"),
        symbols(0x00, cat({namedSymbol(kCode, 0x00000120, 0x0084, "?main"),
                           namedSymbol(kData, 0x00000400, kUnsignedInt, "blinkCount"),
                           namedSymbol(kData, 0x00000402, 0x0082, "ledState")})),
        symbols(0x01, cat({namedSymbol(kBit, 0x00000390, kBitType, "_LED"),
                           namedSymbol(kSfr, 0x00000430, kChar, "P1")}),
                0x75),
        // Source lines of main and their addresses.
        symbols(0x03, numberedBody(cat({numberedSymbol(12, 0x00000120),
                                        numberedSymbol(14, 0x00000126),
                                        numberedSymbol(15, 0x00000129),
                                        numberedSymbol(16, 0x0000012D),
                                        numberedSymbol(17, 0x00000130)}))),
        // 0x80: a type in data space built on char.
        spaceTyped(kData, kChar, 0x02),
        // 0x81, 0x82: the LED states, a named type with two members.
        memberList({member(kChar, 0x00000000, "LED_OFF"), member(kChar, 0x00010000, "LED_ON")}),
        namedWithMembers(0x00010000, "LedState"),
        // 0x83, 0x84: main's type, over void, with one member.
        memberList({member(kUnsignedInt, 0x00000000, "period")}),
        typeWithMembers(kVoid, 0x0000),
        // 0x85: a chain of three values over unsigned int.
        valueChain(kUnsignedInt, {0x00020000, 0x00040000, 0x00080000}),
        // 0x86: two parameter bytes on the type 0x80.
        typeWithParameters(0x0080, 0x01, 0x00),
        scopeClose(),
        moduleEnd(),
    });
}

Bytes delayModule() {
    return cat({
        moduleStart("DELAY"),
        moduleAttribute('0'),
        // delay: count the argument down to zero, an inner loop per step.
        code(0x0001, 0x00000180,
             {0x99, 0x28, 0x00, 0x64, 0xA9, 0x28, 0xF2, 0xFC, 0xA9, 0x18, 0xF2, 0xF6, 0xD6,
              0x80}),
        scopeOpen("delay"),
        symbols(0x00, cat({namedSymbol(kCode, 0x00000180, 0x0083, "?delay"),
                           namedSymbol(kData, 0x00000404, kUnsignedInt, "ms")}),
                0x75),
        symbols(0x01, namedSymbol(kData, 0x00000406, kInt, "inner")),
        symbols(0x03, numberedBody(cat({numberedSymbol(5, 0x00000180),
                                        numberedSymbol(6, 0x00000184),
                                        numberedSymbol(8, 0x0000018C)})),
                0x75),
        // 0x80: one value over int.
        valueChain(kInt, {0x00640000}),
        // 0x81: a type over void without a member list (list code 11).
        typeWithMembers(kVoid, 0x000B),
        // 0x82, 0x83: delay's type, with its one member.
        memberList({member(kUnsignedInt, 0x00000000, "ms")}),
        typeWithMembers(kVoid, 0x0000),
        // 0x84: a type in code space on 0x80; 0x85: a named type without
        // members; 0x86: parameters on int.
        spaceTyped(kCode, 0x0080, 0x02),
        namedWithMembers(0x00020000, "Ticks"),
        typeWithParameters(kInt, 0x00, 0x02),
        scopeClose(),
        moduleEnd(),
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 2;
    }
    const Bytes file = cat({fileStart(), blinkModule(), delayModule()});
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
