// The thin layer over the Windows API that Tolvane's Win32 backend stands
// on. It is kept apart from the dialog framework because <windows.h> and the
// framework name the same things (MB_OK, IDOK, HELPINFO, ...): only this
// layer's source includes <windows.h>, and this header uses plain types.
#ifndef TOLVANE_WIN32_WINDOW_H
#define TOLVANE_WIN32_WINDOW_H

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// A window, icon or device context handle as an integer; 0 is none.
using Handle = std::uintptr_t;

// What a running dialog window reports to the backend.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    // The window and its controls exist (WM_INITDIALOG). Returns true when
    // the dialog manager is to give the focus to the first control.
    virtual bool initDialog(Handle window) = 0;
    // A button was clicked (or Enter, Escape, closing: IDOK, IDCANCEL), or
    // an edit control's text changed (`editChange`).
    virtual void command(int id, bool editChange) = 0;
    // WM_HELP: `aboutWindow` is false for a request about a menu item.
    virtual void help(bool aboutWindow, int controlId, Handle item, std::uint32_t contextId,
                      int x, int y) = 0;
    // WM_CONTEXTMENU on `window` (0 when none).
    virtual void contextMenu(Handle window, int x, int y) = 0;
    // WM_SYSCOMMAND and WM_PAINT: return false to leave the message to the
    // dialog manager's default handling.
    virtual bool sysCommand(unsigned id, std::intptr_t param) = 0;
    virtual bool paint(Handle paintDC) = 0;
    // WM_QUERYDRAGICON: the icon shown while the minimised window is dragged.
    virtual Handle dragIcon() = 0;
    // WM_DESTROY.
    virtual void destroy() = 0;
};

// Runs dialog template `templateId` of the program's resources modally,
// owned by `owner`, until endDialog; returns the code given to it, or -1
// when the window cannot be created. A window that comes up at 0,0 is
// centred over its owner, or on the screen when it has none.
int runDialog(unsigned templateId, Handle owner, DialogEvents& events);
void endDialog(Handle dialog, int result);

// Whether `window` is minimised (the paint handler draws its icon then).
bool isIconic(Handle window);

// The control `id` of `dialog`, and back: the control id of `window` within
// `dialog` (0 for the dialog itself or a window that is no control of it).
Handle controlWindow(Handle dialog, int id);
int controlId(Handle dialog, Handle window);

// The edit boxes among the children of `window` pass a right click on to
// it, and keep the caret and the selection through a change by the user
// that setWindowText undoes. Every dialog's edit boxes do.
void adoptEditBoxes(Handle window);

std::string windowText(Handle window);
void setWindowText(Handle window, const std::string& text);
void limitText(Handle edit, int maxChars);
void focusAndSelectAll(Handle edit);

// What the user did in a chooser. A path with characters that the system's
// code page lacks comes back with them replaced, for the message that
// refuses it.
enum class Choice { Cancelled, Chosen, OutsideCodePage };

// The system's 8-bit code page (1252, say).
unsigned codePage();
// `path` in the system's code page: Chosen, or OutsideCodePage when a
// character of it has no place there and would come out as another ('?',
// or a look-alike letter), naming another file or none.
Choice toCodePage(const wchar_t* path, std::string& narrow);

// The file chooser (GetOpenFileName); `filter` uses '|' between its parts.
Choice openFileDialog(Handle owner, const std::string& filter, const std::string& defaultExtension,
                      unsigned flags, const std::string& title, std::string& path);
// The shell's folder browser (SHBrowseForFolder, SHGetPathFromIDList):
// Cancelled also when the chosen item has no file-system path.
Choice browseForFolder(Handle owner, const std::string& title, unsigned flags, std::string& path);

int messageBox(Handle owner, const std::string& text, const std::string& caption, unsigned type);

// The HTML Help engine (hhctrl.ocx, loaded at the first request) shows page
// `page` of the compiled help file `helpFile` in its window, a window of its
// own that opens beside the `dialogs` on the screen and stays where the user
// puts it while it is open. False when the engine, the file or the page
// cannot be had.
bool showHelpPage(const std::vector<Handle>& dialogs, const std::string& helpFile,
                  const std::string& page);
// A control's help: `title` and `text` in a small window below `control`,
// which closes at the next key or click, as the engine's pop-ups do.
void showHelpPopup(Handle control, const std::string& title, const std::string& text);
// The help context menu at the mouse pointer: true when the user takes
// "What's This?". On an edit box it also offers Copy and Select All, which
// it carries out itself.
bool contextHelpMenu(Handle owner, Handle control);
// Closes the engine's windows and a help pop-up.
void closeHelp();

Handle loadIcon(unsigned iconId);
void setIcons(Handle window, Handle big, Handle small);
bool hasSystemMenu(Handle window);
void appendSystemMenuSeparator(Handle window);
void appendSystemMenuItem(Handle window, unsigned commandId, const std::string& text);

void eraseIconBackground(Handle window, Handle paintDC);
void clientSize(Handle window, int& width, int& height);
void iconSize(int& width, int& height);
void drawIcon(Handle paintDC, Handle icon, int x, int y);

// The program's own file, as the system names it.
std::string programPath();
// Prepares the shell's folder browser (COM) for this thread.
void initialiseShell();

// The program's arguments, in the code page; file names made absolute, as
// the file chooser hands them over. A name the code page cannot hold comes
// back in `unheld`, and the arguments stop there.
std::vector<std::string> programArguments(std::string& unheld);

} // namespace win32

#endif
