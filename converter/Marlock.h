// Marlock: converts one Raisonance AOMF object file (.aof) into one
// OMF XA file (.abs). This header is shared by the library and its callers.
#ifndef MARLOCK_H
#define MARLOCK_H

#include "CString.h"

#if defined(_WIN32)
#  if defined(MARLOCK_BUILDING_LIBRARY)
#    define MARLOCK_EXPORT __declspec(dllexport)
#  elif defined(MARLOCK_STATIC)
#    define MARLOCK_EXPORT
#  else
#    define MARLOCK_EXPORT __declspec(dllimport)
#  endif
#else
#  define MARLOCK_EXPORT __attribute__((visibility("default")))
#endif

// Result codes of fConvert.
enum : unsigned {
    CONVERT_OK = 0,                      // the whole input was converted
    CONVERT_CANNOT_OPEN_SOURCE = 1,      // the source cannot be opened for reading
    CONVERT_CANNOT_OPEN_DESTINATION = 2, // the destination cannot be opened or written
    CONVERT_NOT_AOMF = 3,                // the source does not begin with 0xC4
    CONVERT_UNHANDLED_RECORD = 4,        // an input record of an unknown type ended the conversion
};

// Converts the AOMF file `source` into the OMF XA file `destination` and
// returns one of the result codes above. On an internal error (input that
// cannot be made sense of in the middle of a record) it shows the message
// and ends the process with exit status 1. Calls run one at a time.
MARLOCK_EXPORT unsigned fConvert(CString source, CString destination);

#endif
