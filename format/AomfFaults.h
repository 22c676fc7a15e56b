// Why a conversion stops inside a record of an AOMF file: the library's
// internal errors, by the number each is known by. The reading of a record
// (AomfLayout.h) names those of the input's layout, the conversion those of
// its translation, and the reader the input's end.
#ifndef MARLOCK_FORMAT_AOMF_FAULTS_H
#define MARLOCK_FORMAT_AOMF_FAULTS_H

namespace format {

enum class InternalError {
    CodeConversion = 1,    // a code record without code bytes
    FileReading = 2,       // a read after the end of the input
    TypeConversion = 3,    // a type code outside the translation table
    TypeDefinition = 4,    // a type definition that cannot be converted
    SymbolDescription = 5, // a symbol record that cannot be converted
    SpaceTranslation = 6,  // a memory-space code outside the translation table
};

} // namespace format

#endif
