#include "Win32Toolkit.h"

#include "Framework.h"
#include "HelpTopics.h"
#include "MainDlg.h"
#include "MessageLayout.h"

// A dialog window while it runs: passes what the window reports on to the
// dialog's logic, and remembers whether the logic left a message to the
// dialog manager's default handling.
class Win32Toolkit::Running : public win32::DialogEvents {
public:
    Running(Win32Toolkit& toolkit, CDialog& dialog) : toolkit_(toolkit), dialog_(dialog) {}

    CDialog& dialog() const { return dialog_; }
    win32::Handle window() const { return window_; }
    win32::Handle paintDC() const { return paintDC_; }
    void leaveToDefault() { leftToDefault_ = true; }

    bool initDialog(win32::Handle window) override {
        window_ = window;
        toolkit_.running_.push_back(this);
        return dialog_.OnInitDialog() != FALSE;
    }

    void command(int id, bool editChange) override {
        if (editChange)
            dialog_.OnEditChange(id);
        else
            dialog_.OnCommand(id);
    }

    void help(bool aboutWindow, int controlId, win32::Handle item, std::uint32_t contextId, int x,
              int y) override {
        HELPINFO info;
        info.iContextType = aboutWindow ? HELPINFO_WINDOW : HELPINFO_MENUITEM;
        info.iCtrlId = controlId;
        info.hItemHandle = idOf(item);
        info.dwContextId = contextId;
        info.MousePos = {x, y};
        dialog_.OnHelpInfo(info);
    }

    void contextMenu(win32::Handle window, int x, int y) override {
        dialog_.OnContextMenu(window ? idOf(window) : kNoWindow, {x, y});
    }

    bool sysCommand(unsigned id, std::intptr_t param) override {
        leftToDefault_ = false;
        dialog_.OnSysCommand(id, param);
        return !leftToDefault_;
    }

    bool paint(win32::Handle paintDC) override {
        leftToDefault_ = false;
        paintDC_ = paintDC;
        dialog_.OnPaint();
        paintDC_ = 0;
        return !leftToDefault_;
    }

    win32::Handle dragIcon() override {
        if (auto* main = dynamic_cast<CMainDlg*>(&dialog_))
            return main->OnQueryDragIcon();
        return 0;
    }

    void destroy() override { dialog_.OnDestroy(); }

private:
    // Windows are named by control id; the dialog itself by kDialogItself.
    int idOf(win32::Handle w) const {
        return w == window_ ? kDialogItself : win32::controlId(window_, w);
    }

    Win32Toolkit& toolkit_;
    CDialog& dialog_;
    win32::Handle window_ = 0;
    win32::Handle paintDC_ = 0;
    bool leftToDefault_ = false;
};

Win32Toolkit::Win32Toolkit() = default;
Win32Toolkit::~Win32Toolkit() = default;

win32::Handle Win32Toolkit::top() const { return running_.empty() ? 0 : running_.back()->window(); }

win32::Handle Win32Toolkit::window(int controlId) const {
    if (controlId == kNoWindow)
        return 0;
    if (controlId == kDialogItself)
        return top();
    return win32::controlWindow(top(), controlId);
}

int Win32Toolkit::runModal(CDialog& dialog) {
    Running running(*this, dialog);
    const int result = win32::runDialog(dialog.templateId(), top(), running);
    // The window is gone; it was on top unless it never came up.
    if (!running_.empty() && running_.back() == &running)
        running_.pop_back();
    return result;
}

void Win32Toolkit::endDialog(CDialog& dialog, int result) {
    for (Running* r : running_)
        if (&r->dialog() == &dialog)
            win32::endDialog(r->window(), result);
}

CString outsideCodePageText(const std::string& path, const char* what) {
    return CString("The path " + path + " has characters that this program cannot hold! Choose a " +
                   what + " whose path has only characters of code page " +
                   std::to_string(win32::codePage()) + ".");
}

namespace {

// A chosen path that the program's 8-bit strings cannot hold is refused, as
// an over-long one is, and the choice counts as cancelled: altered, it
// would name another file, or none.
bool taken(win32::Choice choice, const std::string& chosen, const char* what, CString& path) {
    if (choice == win32::Choice::OutsideCodePage) {
        AfxMessageBox(outsideCodePageText(chosen, what), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (choice != win32::Choice::Chosen)
        return false;
    path = chosen;
    return true;
}

} // namespace

bool Win32Toolkit::chooseFile(const FileOpenRequest& request, CString& path) {
    std::string chosen;
    const win32::Choice choice =
        win32::openFileDialog(top(), request.filter.str(), request.defaultExtension.str(),
                              request.flags, request.title.str(), chosen);
    return taken(choice, chosen, "file", path);
}

bool Win32Toolkit::chooseFolder(const FolderRequest& request, CString& path) {
    std::string chosen;
    const win32::Choice choice =
        win32::browseForFolder(top(), request.title.str(), request.flags, chosen);
    return taken(choice, chosen, "directory", path);
}

int Win32Toolkit::messageBox(const CString& text, const CString& caption, unsigned type) {
    return win32::messageBox(top(), breakLongWords(text.str(), kMessageColumns), caption.str(),
                             type);
}

CString Win32Toolkit::windowText(int controlId) { return win32::windowText(window(controlId)); }

void Win32Toolkit::setWindowText(int controlId, const CString& text) {
    win32::setWindowText(window(controlId), text.str());
}

void Win32Toolkit::limitText(int controlId, int maxChars) {
    win32::limitText(window(controlId), maxChars);
}

void Win32Toolkit::focusAndSelectAll(int controlId) {
    win32::focusAndSelectAll(window(controlId));
}

// The help engine of Windows is HTML Help with its compiled help file (the
// help book compiled under the name the program looks for): a context number
// opens its topic's page; a control's topic shows in a pop-up from the text
// built into the program, so that it looks the same wherever it runs.
bool Win32Toolkit::winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                           int window) {
    switch (command) {
    case HELP_CONTEXT: {
        const HelpTopic* topic = findHelpTopic(static_cast<std::uint32_t>(data));
        std::vector<win32::Handle> dialogs;
        for (const Running* running : running_)
            dialogs.push_back(running->window());
        return topic && win32::showHelpPage(dialogs, helpFile.str(), topic->page);
    }
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
        const HelpTopic* topic =
            findHelpTopic(helpContextOf(reinterpret_cast<const std::uint32_t*>(data), window));
        if (!topic) // a window without a topic of its own
            return true;
        if (command == HELP_CONTEXTMENU && !win32::contextHelpMenu(top(), this->window(window)))
            return true;
        win32::showHelpPopup(this->window(window), topic->title, topic->text);
        return true;
    }
    case HELP_QUIT:
        win32::closeHelp();
        return true;
    default:
        return false;
    }
}

IconHandle Win32Toolkit::loadIcon(unsigned iconId) { return win32::loadIcon(iconId); }

void Win32Toolkit::setIcons(IconHandle big, IconHandle small) {
    win32::setIcons(top(), big, small);
}

bool Win32Toolkit::hasSystemMenu() { return win32::hasSystemMenu(top()); }

void Win32Toolkit::appendSystemMenuSeparator() { win32::appendSystemMenuSeparator(top()); }

void Win32Toolkit::appendSystemMenuItem(unsigned commandId, const CString& text) {
    win32::appendSystemMenuItem(top(), commandId, text.str());
}

void Win32Toolkit::defaultSysCommand(unsigned, std::intptr_t) {
    if (!running_.empty())
        running_.back()->leaveToDefault();
}

bool Win32Toolkit::isIconic() { return win32::isIconic(top()); }

void Win32Toolkit::eraseIconBackground() {
    if (!running_.empty())
        win32::eraseIconBackground(top(), running_.back()->paintDC());
}

Point Win32Toolkit::clientSize() {
    Point size;
    win32::clientSize(top(), size.x, size.y);
    return size;
}

Point Win32Toolkit::iconSize() {
    Point size;
    win32::iconSize(size.x, size.y);
    return size;
}

void Win32Toolkit::drawIcon(IconHandle icon, int x, int y) {
    if (!running_.empty())
        win32::drawIcon(running_.back()->paintDC(), icon, x, y);
}

void Win32Toolkit::defaultPaint() {
    if (!running_.empty())
        running_.back()->leaveToDefault();
}
