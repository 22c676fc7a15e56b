// What Tolvane's dialogs need from a windowing toolkit, and nothing more.
//
// The dialog logic (CMainDlg, CAboutDlg, CMainApp and the small framework
// layer in Framework.h) talks to the screen only through this interface, so
// that a backend for another window system is one class, and so that the
// tests can drive every rule of the dialogs with a scripted fake.
//
// Windows are named by control id within the dialog that is running at the
// top (the one most recently started with runModal); kDialogItself names that
// dialog, kNoWindow stands for "no window at all".
#ifndef TOLVANE_TOOLKIT_H
#define TOLVANE_TOOLKIT_H

#include <cstdint>

#include "CString.h"

class CDialog;

constexpr int kDialogItself = 0;
constexpr int kNoWindow = -2;

// An icon loaded from the program's own resources; 0 when there is none.
using IconHandle = std::uintptr_t;

struct Point {
    int x = 0;
    int y = 0;
};

// Settings of the file-open chooser.
struct FileOpenRequest {
    CString defaultExtension; // appended to a typed name without extension, where supported
    CString filter;           // "Name|pattern|Name|pattern"
    unsigned flags = 0;       // OFN_* bits
    CString title;            // empty: the system's default for an open dialog
};

// Settings of the folder chooser.
struct FolderRequest {
    CString title;
    unsigned flags = 0; // BIF_* bits
    // Where a chooser without a tree of its own opens (GTK's, which would
    // otherwise open on "Recent", where a typed path does nothing). The
    // shell's browser shows its tree and preselects nothing.
    CString startFolder;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Builds `dialog`'s window from its template, calls dialog.OnInitDialog(),
    // centres it (on the screen when no dialog runs yet, else over the dialog
    // that does) and runs it modally until endDialog. Returns the code given
    // to endDialog, or -1 when the window cannot be created. Before the window
    // goes away, dialog.OnDestroy() runs.
    virtual int runModal(CDialog& dialog) = 0;
    virtual void endDialog(CDialog& dialog, int result) = 0;

    // Modal choosers owned by the top dialog. They return false, leaving
    // `path` alone, when the user cancels (or the folder has no file-system
    // path). A chosen path comes back whole, however long: the dialog
    // decides what it can hold.
    virtual bool chooseFile(const FileOpenRequest& request, CString& path) = 0;
    virtual bool chooseFolder(const FolderRequest& request, CString& path) = 0;

    // A modal message box owned by the top dialog; `type` holds MB_* bits.
    // Returns the id of the button that closed it.
    virtual int messageBox(const CString& text, const CString& caption, unsigned type) = 0;

    // The edit controls of the top dialog.
    virtual CString windowText(int controlId) = 0;
    virtual void setWindowText(int controlId, const CString& text) = 0;
    virtual void limitText(int controlId, int maxChars) = 0;
    virtual void focusAndSelectAll(int controlId) = 0;

    // The help engine: `command` is one of the HELP_* values, `data` its
    // argument (a context number, or the address of a help-id table), and
    // `window` the control the request is about. Topics are shown on behalf
    // of the main dialog, so that they outlive a dialog on top of it.
    // Returns false on failure.
    virtual bool winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                         int window) = 0;

    // The top dialog's window frame.
    virtual IconHandle loadIcon(unsigned iconId) = 0;
    virtual void setIcons(IconHandle big, IconHandle small) = 0;
    virtual bool hasSystemMenu() = 0;
    virtual void appendSystemMenuSeparator() = 0;
    virtual void appendSystemMenuItem(unsigned commandId, const CString& text) = 0;
    virtual void defaultSysCommand(unsigned commandId, std::intptr_t param) = 0;

    // Painting of the top dialog; only valid while its OnPaint runs.
    virtual bool isIconic() = 0;
    virtual void eraseIconBackground() = 0;
    virtual Point clientSize() = 0;
    virtual Point iconSize() = 0;
    virtual void drawIcon(IconHandle icon, int x, int y) = 0;
    virtual void defaultPaint() = 0;
};

#endif
