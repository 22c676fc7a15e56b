// Writes Tolvane.rc, the Windows resource script, from the same tables that
// the other backends build their windows from (Resources.cpp), so that the
// Windows dialogs cannot drift from them. Run by the build target
// update_tolvane_rc; a test compares its output with the file kept in the
// repository.
//
// Styles are written as numbers: the templates' window and control styles
// are fixed values, and a number shows them as the compiled template holds
// them.
#include <cstdio>
#include <string>

#include "Resource.h"
#include "Resources.h"

namespace {

// Window, dialog and control style bits of the Windows API.
constexpr unsigned WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
constexpr unsigned DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_CONTEXTHELP = 0x2000;
constexpr unsigned WS_EX_APPWINDOW = 0x00040000;
constexpr unsigned BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1;
constexpr unsigned SS_LEFT = 0x0, SS_ICON = 0x3, SS_NOPREFIX = 0x80;
constexpr unsigned ES_LEFT = 0x0, ES_AUTOHSCROLL = 0x80;

unsigned dialogStyle(const DialogTemplate& d) {
    unsigned style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    if (d.style & kVisible)
        style |= WS_VISIBLE;
    if (d.style & kHelpButton)
        style |= DS_CONTEXTHELP;
    return style;
}

unsigned dialogExStyle(const DialogTemplate& d) {
    return (d.style & kShowInTaskbar) ? WS_EX_APPWINDOW : 0;
}

const char* controlClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button: return "Button";
    case ControlKind::Edit: return "Edit";
    case ControlKind::Label:
    case ControlKind::Icon: return "Static";
    }
    return "Static";
}

unsigned controlStyle(const ControlTemplate& c) {
    unsigned style = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
    case ControlKind::DefaultButton: style |= BS_DEFPUSHBUTTON; break;
    case ControlKind::Button: style |= BS_PUSHBUTTON; break;
    case ControlKind::Edit: style |= ES_LEFT; break;
    case ControlKind::Label: style |= SS_LEFT; break;
    case ControlKind::Icon: style |= SS_ICON; break;
    }
    if (c.style & kTabStop)
        style |= WS_TABSTOP;
    if (c.style & kGroup)
        style |= WS_GROUP;
    if (c.style & kBorder)
        style |= WS_BORDER;
    if (c.style & kAutoHScroll)
        style |= ES_AUTOHSCROLL;
    if (c.style & kNoPrefix)
        style |= SS_NOPREFIX;
    return style;
}

// A string literal of the resource compiler: quotes are doubled.
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p)
        out += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return out + "\"";
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

void writeDialog(std::FILE* out, const DialogTemplate& d) {
    const unsigned exStyle = dialogExStyle(d);
    // An extended style needs the extended template.
    std::fprintf(out, "%u %s %d, %d, %d, %d\n", d.id, exStyle ? "DIALOGEX" : "DIALOG", d.x, d.y,
                 d.cx, d.cy);
    std::fprintf(out, "STYLE %s\n", hex(dialogStyle(d)).c_str());
    if (exStyle)
        std::fprintf(out, "EXSTYLE %s\n", hex(exStyle).c_str());
    std::fprintf(out, "CAPTION %s\n", quoted(d.caption).c_str());
    std::fprintf(out, "FONT %d, %s\n", d.pointSize, quoted(d.fontName).c_str());
    std::fprintf(out, "BEGIN\n");
    for (std::size_t i = 0; i < d.controlCount; ++i) {
        const ControlTemplate& c = d.controls[i];
        // An icon control names its icon resource by number in place of a
        // text (the ICON statement would drop its size).
        if (c.kind == ControlKind::Icon)
            std::fprintf(out, "    CONTROL %u, %d, \"%s\", %s, %d, %d, %d, %d\n", c.iconId, c.id,
                         controlClass(c.kind), hex(controlStyle(c)).c_str(), c.x, c.y, c.cx, c.cy);
        else
            std::fprintf(out, "    CONTROL %s, %d, \"%s\", %s, %d, %d, %d, %d\n",
                         quoted(c.text).c_str(), c.id, controlClass(c.kind),
                         hex(controlStyle(c)).c_str(), c.x, c.y, c.cx, c.cy);
    }
    std::fprintf(out, "END\n\n");
}

// The version itself is the project's, which MarlockVersion.h gives the
// resource compiler.
void writeVersion(std::FILE* out, const VersionRecord& v) {
    std::fprintf(out,
                 "1 VERSIONINFO\n"
                 "FILEVERSION MARLOCK_VERSION_PARTS\n"
                 "PRODUCTVERSION MARLOCK_VERSION_PARTS\n"
                 "FILEFLAGSMASK 0x3F\n"
                 "FILEFLAGS 0x0\n"
                 "FILEOS 0x4\n"   // VOS__WINDOWS32
                 "FILETYPE 0x1\n" // VFT_APP
                 "FILESUBTYPE 0x0\n"
                 "BEGIN\n"
                 "    BLOCK \"StringFileInfo\"\n"
                 "    BEGIN\n"
                 "        BLOCK \"%04X%04X\"\n"
                 "        BEGIN\n",
                 v.language, v.codePage);
    const struct {
        const char* key;
        const char* value;
    } fields[] = {
        {"FileDescription", v.productName},   {"FileVersion", v.fileVersionText},
        {"InternalName", v.internalName},     {"OriginalFilename", v.originalFilename},
        {"ProductName", v.productName},       {"ProductVersion", v.productVersionText},
        {"CompanyName", v.companyName},       {"LegalCopyright", v.legalCopyright},
    };
    for (const auto& f : fields)
        std::fprintf(out, "            VALUE \"%s\", %s\n", f.key,
                     f.value == v.fileVersionText || f.value == v.productVersionText
                         ? "MARLOCK_VERSION_TEXT"
                         : quoted(f.value).c_str());
    std::fprintf(out,
                 "        END\n"
                 "    END\n"
                 "    BLOCK \"VarFileInfo\"\n"
                 "    BEGIN\n"
                 "        VALUE \"Translation\", 0x%04X, 0x%04X\n"
                 "    END\n"
                 "END\n",
                 v.language, v.codePage);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.rc\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Tolvane's resources for Windows. Written by RcWriter from Resources.cpp:\n"
                 "// do not edit; change the tables and build the target update_tolvane_rc.\n\n"
                 "#include \"MarlockVersion.h\"\n\n"
                 "LANGUAGE 0x%02X, 0x%02X\n\n",
                 kVersionRecord.language & 0x3FFu, kVersionRecord.language >> 10);
    for (unsigned id : {IDD_ABOUTBOX, IDD_MAIN})
        writeDialog(out, *findDialogTemplate(id));
    std::fprintf(out, "STRINGTABLE\nBEGIN\n    %u, %s\nEND\n\n", IDS_ABOUTBOX,
                 quoted(loadResourceString(IDS_ABOUTBOX).c_str()).c_str());
    // The icon files are converted from the same pictures at build time.
    for (unsigned id : {IDR_MAINFRAME, IDI_ABOUT, IDI_MAIN})
        std::fprintf(out, "%u ICON \"icon%u.ico\"\n", id, id);
    // The application manifest (resource 1 of type 24, RT_MANIFEST): common
    // controls 6 and DPI awareness.
    std::fprintf(out, "\n1 24 \"Tolvane.manifest\"\n\n");
    writeVersion(out, kVersionRecord);
    return std::fclose(out) == 0 ? 0 : 1;
}
