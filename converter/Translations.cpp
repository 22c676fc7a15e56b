// Type codes and memory-space codes of the input become the type indices and
// space codes of the output through two fixed tables.
#include "Converter.h"

#include <array>

namespace {
constexpr std::int32_t kFatal = -1;

// Predefined type codes 0x00 to 0x0B; every other code below 0x80 is fatal.
constexpr std::int32_t kTypeIndex[] = {
    0x0000, 0x000A, 0x0001, 0x0002, 0x0003, 0x0004,
    0x0005, 0x0006, 0x0007, kFatal, kFatal, 0x0008,
};

// Space codes 0x00 to 0x14; every code above is fatal.
constexpr std::int32_t kSpaceCode[] = {
    0x00,   kFatal, 0x01,   0x01,   0x03,   0x00,   0x00,
    0x01,   kFatal, kFatal, kFatal, kFatal, kFatal, kFatal,
    0x20,   0x11,   kFatal, 0x04,   0x03,   0x06,   0x11,
};

// `codes` spread over a table of every code, with `none` for the codes
// that it does not list or marks fatal.
template <typename Index, std::size_t kCodes, std::size_t kListed>
constexpr std::array<Index, kCodes> everyCode(const std::int32_t (&codes)[kListed], Index none) {
    std::array<Index, kCodes> table{};
    for (std::size_t code = 0; code < kCodes; ++code)
        table[code] = code < kListed && codes[code] != kFatal ? static_cast<Index>(codes[code]) : none;
    return table;
}
} // namespace

const std::array<std::uint32_t, 0x80> CConverter::kPredefinedTypeIndex =
    everyCode<std::uint32_t, 0x80>(kTypeIndex, kNoTypeIndex);

void CConverter::typeConversionFailed() {
    marlock::fatalError(marlock::InternalError::TypeConversion);
}

const std::array<std::uint16_t, 0x100> CConverter::kSpaceCodeOf =
    everyCode<std::uint16_t, 0x100>(kSpaceCode, kNoSpaceCode);

void CConverter::spaceTranslationFailed() {
    marlock::fatalError(marlock::InternalError::SpaceTranslation);
}
