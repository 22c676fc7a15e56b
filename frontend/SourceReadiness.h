// Whether a source can be read without waiting for data that may never
// come. The conversion opens and reads its source on the dialog's thread:
// a named pipe without a writer, or a terminal, would hold the program there,
// unanswering, until the window manager offers to kill it.
#ifndef TOLVANE_SOURCE_READINESS_H
#define TOLVANE_SOURCE_READINESS_H

#include "CString.h"

// False for a pipe or a socket, and for a device with nothing to read at
// once; true for a regular file, a device that has data, and for anything
// the conversion itself will refuse (a path that names nothing, a folder).
bool readableAtOnce(const CString& path);

#endif
