// Internal errors: input that cannot be made sense of in the middle of a
// record. The core raises them as a C++ exception so that both entries can
// decide what happens next: fConvert shows the message and ends the process,
// the internal entry hands it back to the command-line tool as a value.
#ifndef MARLOCK_INTERNAL_ERROR_H
#define MARLOCK_INTERNAL_ERROR_H

namespace marlock {

enum class InternalError {
    CodeConversion = 1,    // a code record without code bytes
    FileReading = 2,       // a read after the end of the input
    TypeConversion = 3,    // a type code outside the translation table
    TypeDefinition = 4,    // a type definition that cannot be converted
    SymbolDescription = 5, // a symbol record that cannot be converted
    SpaceTranslation = 6,  // a memory-space code outside the translation table
};

// The exact text shown to the user, e.g. "Internal error 2: file reading!".
const char* internalErrorMessage(InternalError error);

// What the core throws; caught only by the two entries.
struct InternalFailure {
    InternalError error;
};

[[noreturn]] void fatalError(InternalError error);

} // namespace marlock

#endif
