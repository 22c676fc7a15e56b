// Internal errors: input that cannot be made sense of in the middle of a
// record. The core raises them as a C++ exception so that both entries can
// decide what happens next: fConvert shows the message and ends the process,
// the internal entry hands it back to the command-line tool as a value.
#ifndef MARLOCK_INTERNAL_ERROR_H
#define MARLOCK_INTERNAL_ERROR_H

#include "AomfFaults.h"

namespace marlock {

using format::InternalError;

// The exact text shown to the user, e.g. "Internal error 2: file reading!".
const char* internalErrorMessage(InternalError error);

// What the core throws; caught only by the two entries.
struct InternalFailure {
    InternalError error;
};

[[noreturn]] void fatalError(InternalError error);

} // namespace marlock

#endif
