// Tolvane's resources: the dialog templates 100 and 102, the string table,
// the icons and the version record. Backends build their windows from these
// descriptions; positions and sizes are in dialog units.
#ifndef TOLVANE_RESOURCES_H
#define TOLVANE_RESOURCES_H

#include <cstddef>

#include "CString.h"

enum class ControlKind {
    DefaultButton, // the push button that Enter presses
    Button,
    Label,         // static text, left aligned
    Edit,          // single-line edit box
    Icon,          // static picture showing an icon resource
};

// Style bits of controls (those the program's templates use).
enum ControlStyle : unsigned {
    kTabStop = 0x0001,
    kGroup = 0x0002,
    kBorder = 0x0004,
    kAutoHScroll = 0x0008,
    kNoPrefix = 0x0010, // '&' is shown, not taken as a mnemonic
};

// Style bits of dialogs.
enum DialogStyle : unsigned {
    kHelpButton = 0x0001,   // a help button in the caption
    kShowInTaskbar = 0x0002,
    kVisible = 0x0004,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // the label, or for an icon nothing
    unsigned iconId;   // the icon resource of an Icon control
    int x, y, cx, cy;
    unsigned style;
};

// The controls come in template order, which is also the tab order.
struct DialogTemplate {
    unsigned id;
    const char* caption;
    int x, y, cx, cy;
    const char* fontName;
    int pointSize;
    unsigned style;
    const ControlTemplate* controls;
    std::size_t controlCount;
};

// The template `id`, or null when the program has none.
const DialogTemplate* findDialogTemplate(unsigned id);

// String resource `id`; empty when the program has none.
CString loadResourceString(unsigned id);

// An icon image in XPM form; an icon resource has one or more, in
// increasing size.
struct IconImage {
    int size;
    const char* const* xpm;
};
struct IconResource {
    unsigned id;
    const IconImage* images;
    std::size_t imageCount;
};
const IconResource* findIconResource(unsigned id);

// The version record.
struct VersionRecord {
    unsigned short fileVersion[4];
    unsigned short productVersion[4];
    const char* fileVersionText;    // "2.03.01.03" for 2.3.1.3
    const char* productVersionText;
    unsigned short language;        // 0x0409 U.S. English
    unsigned short codePage;        // 0x04B0 Unicode
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* companyName;
    const char* legalCopyright;
};
extern const VersionRecord kVersionRecord;

#endif
