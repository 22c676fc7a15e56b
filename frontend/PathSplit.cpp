/*
 * Splits a path in one left-to-right scan into drive, directory, name and extension, each cut to
 * 255 bytes; both the help-file path and the application name come from that split of the
 * program's path.
 */
#include "PathSplit.h"

namespace {
constexpr int kMaxPart = 255;

bool isSeparator(char c) { return c == '\\' || c == '/'; }
} // namespace

PathParts splitPath(const CString& path) {
    PathParts parts;
    int rest = 0;
    if (path.GetLength() >= 2 && path.GetAt(1) == ':') {
        parts.drive = path.Left(2);
        rest = 2;
    }
    // One scan from the left: the position after the last separator and the
    // position of the last dot.
    int nameStart = rest;
    int lastDot = -1;
    for (int i = rest; i < path.GetLength(); ++i) {
        const char c = path.GetAt(i);
        if (isSeparator(c))
            nameStart = i + 1;
        else if (c == '.')
            lastDot = i;
    }
    // A dot before the name belongs to a directory: for "C:\a.b\c", lastDot 4 is below nameStart
    // 7, so the name is "c" and the extension empty.
    const int nameEnd = lastDot >= nameStart ? lastDot : path.GetLength();
    parts.directory = path.Mid(rest, nameStart - rest).Left(kMaxPart);
    parts.name = path.Mid(nameStart, nameEnd - nameStart).Left(kMaxPart);
    parts.extension = path.Mid(nameEnd).Left(kMaxPart);
    return parts;
}

CString helpFilePathFor(const CString& programPath) {
    const PathParts parts = splitPath(programPath);
    const int withoutExtension = programPath.GetLength() - parts.extension.GetLength();
    return programPath.Left(withoutExtension) + ".HLP";
}

CString appNameFor(const CString& programPath) { return splitPath(programPath).name; }
