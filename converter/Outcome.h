// What the dialog program says of each result of fConvert, the same words
// wherever a conversion's outcome is shown to its user as the dialog shows
// it (the browser page too): `source` and `destination` as the user chose
// them.
#ifndef MARLOCK_OUTCOME_H
#define MARLOCK_OUTCOME_H

#include <string>

#include "Marlock.h"

namespace marlock {

inline std::string outcomeText(unsigned result, const std::string& source,
                               const std::string& destination) {
    switch (result) {
    case CONVERT_OK:
        return "The convertion completed successfully!";
    case CONVERT_CANNOT_OPEN_SOURCE:
        return "Can't open " + source + " file!";
    case CONVERT_CANNOT_OPEN_DESTINATION:
        return "Can't open " + destination + " file!";
    case CONVERT_NOT_AOMF:
    case CONVERT_UNHANDLED_RECORD:
        return "File format error!";
    }
    return "Error!Please call support!";
}

} // namespace marlock

#endif
