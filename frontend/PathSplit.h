// Splitting a path into drive, directory, name and extension, and the names
// the program derives from its own path.
#ifndef TOLVANE_PATH_SPLIT_H
#define TOLVANE_PATH_SPLIT_H

#include "CString.h"

struct PathParts {
    CString drive;     // "C:" or empty
    CString directory; // up to and including the last '\' or '/'
    CString name;
    CString extension; // from the last '.' after the directory, dot included
};

// Splits `path` the way the C run time's _splitpath does. Characters are
// single bytes here: the double-byte lead bytes of East Asian code pages are
// not recognised. Directory, name and extension are cut to 255 bytes each.
PathParts splitPath(const CString& path);

// The help file of a program: its path with the extension replaced by
// ".HLP", or with ".HLP" appended when the file name has no extension (as
// programs on Linux have none). A dot in a directory is not an extension.
CString helpFilePathFor(const CString& programPath);

// The application's name: the program's file name without its extension.
CString appNameFor(const CString& programPath);

#endif
