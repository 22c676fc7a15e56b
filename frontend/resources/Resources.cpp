/*
 * Holds the tables that backends and RcWriter read: dialog templates with their controls, one
 * string, icon images from XPM files and the version record. Each lookup scans its table in order
 * and returns the first entry with the id, or null or an empty string when there is none.
 */
#include "Resources.h"

#include "MarlockVersion.h"
#include "Resource.h"

#include "icons/about32.xpm"
#include "icons/about48.xpm"
#include "icons/main32.xpm"

namespace {

// Template 100: the About box.
const ControlTemplate aboutControls[] = {
    {IDC_STATIC, ControlKind::Icon, "", IDI_ABOUT, 7, 16, 20, 20, 0},
    {IDC_STATIC, ControlKind::Label, "Ostrelle Version 2.3 ", 0, 33, 7, 93, 8, kGroup | kNoPrefix},
    {IDOK, ControlKind::DefaultButton, "OK", 0, 44, 46, 50, 14, kGroup | kTabStop},
};

// Template 102: the main dialog.
const ControlTemplate mainControls[] = {
    {IDC_CONVERT, ControlKind::DefaultButton, "&Convert", 0, 175, 7, 50, 14, kTabStop},
    {IDCANCEL, ControlKind::Button, "&Exit", 0, 175, 59, 50, 14, kTabStop},
    {ID_HELP, ControlKind::Button, "&Help", 0, 175, 24, 50, 14, kTabStop},
    {IDC_ABOUT, ControlKind::Button, "&About", 0, 175, 41, 50, 14, kTabStop},
    {IDC_STATIC, ControlKind::Label, "Choose the file you want to convert:", 0, 7, 9, 137, 9, kGroup},
    {IDC_SOURCE, ControlKind::Edit, "", 0, 7, 25, 146, 12, kBorder | kTabStop | kAutoHScroll},
    {IDC_STATIC, ControlKind::Label, "Choose destination location:", 0, 7, 44, 137, 8, kGroup},
    {IDC_DESTINATION, ControlKind::Edit, "", 0, 7, 60, 146, 12, kBorder | kTabStop | kAutoHScroll},
    {IDC_BROWSE_SOURCE, ControlKind::Button, "...", 0, 153, 25, 12, 12, kTabStop},
    {IDC_BROWSE_DESTINATION, ControlKind::Button, "...", 0, 153, 60, 12, 12, kTabStop},
};

// The control counts come from the array sizes, so a control added to aboutControls or
// mainControls is counted; its place in the array is its tab order.
const DialogTemplate dialogs[] = {
    {IDD_ABOUTBOX, "About Ostrelle", 0, 0, 141, 67, "MS Sans Serif", 8, 0, aboutControls,
     sizeof aboutControls / sizeof aboutControls[0]},
    {IDD_MAIN, "Ostrelle ", 0, 0, 232, 80, "MS Sans Serif", 8,
     kHelpButton | kShowInTaskbar | kVisible, mainControls,
     sizeof mainControls / sizeof mainControls[0]},
};

struct StringResource {
    unsigned id;
    const char* text;
};
const StringResource strings[] = {
    {IDS_ABOUTBOX, "&About Tolvane..."},
};

// IDR_MAINFRAME and IDI_MAIN share these images; each images array lists sizes in increasing
// order, and the imageCount written beside it must equal its length.
const IconImage mainImages[] = {{32, main32_xpm}};
const IconImage aboutImages[] = {{32, about32_xpm}, {48, about48_xpm}};
const IconResource icons[] = {
    {IDR_MAINFRAME, mainImages, 1},
    {IDI_ABOUT, aboutImages, 2},
    {IDI_MAIN, mainImages, 1},
};

} // namespace

const VersionRecord kVersionRecord = {
    {MARLOCK_VERSION_PARTS}, {MARLOCK_VERSION_PARTS}, MARLOCK_VERSION_TEXT, MARLOCK_VERSION_TEXT,
    0x0409, 0x04B0,
    "Tolvane", "Tolvane", "Tolvane",
    "Marlock developers", "Copyright (C) 2026 Marlock developers. MIT License.",
};

// RcWriter dereferences the result for 100 and 102 unchecked, so both templates must stay here.
const DialogTemplate* findDialogTemplate(unsigned id) {
    for (const DialogTemplate& d : dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
}

CString loadResourceString(unsigned id) {
    for (const StringResource& s : strings)
        if (s.id == id)
            return s.text;
    return CString();
}

const IconResource* findIconResource(unsigned id) {
    for (const IconResource& icon : icons)
        if (icon.id == id)
            return &icon;
    return nullptr;
}
