// The wxWidgets backend of Tolvane's dialogs: builds their windows from the
// dialog templates and passes the user's actions on to the dialog logic.
#ifndef TOLVANE_WX_TOOLKIT_H
#define TOLVANE_WX_TOOLKIT_H

#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "Toolkit.h"

class wxDialog;
class wxDC;
class HelpController;
class wxIcon;
class wxWindow;
class TemplateDialog;
class HelpPopup;

class WxToolkit : public Toolkit {
public:
    WxToolkit();
    ~WxToolkit() override;

    // Called with the text, caption and MB_* type of every message box just
    // before it is shown; lets a test see what the user is told.
    void setMessageObserver(std::function<void(const CString&, const CString&, unsigned)> observer) {
        messageObserver_ = std::move(observer);
    }

    int runModal(CDialog& dialog) override;
    void endDialog(CDialog& dialog, int result) override;
    bool chooseFile(const FileOpenRequest& request, CString& path) override;
    bool chooseFolder(const FolderRequest& request, CString& path) override;
    int messageBox(const CString& text, const CString& caption, unsigned type) override;
    CString windowText(int controlId) override;
    void setWindowText(int controlId, const CString& text) override;
    void limitText(int controlId, int maxChars) override;
    void focusAndSelectAll(int controlId) override;
    bool winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                 int window) override;
    IconHandle loadIcon(unsigned iconId) override;
    void setIcons(IconHandle big, IconHandle small) override;
    bool hasSystemMenu() override;
    void appendSystemMenuSeparator() override {}
    void appendSystemMenuItem(unsigned, const CString&) override {}
    void defaultSysCommand(unsigned, std::intptr_t) override {}
    bool isIconic() override;
    void eraseIconBackground() override;
    Point clientSize() override;
    Point iconSize() override;
    void drawIcon(IconHandle icon, int x, int y) override;
    void defaultPaint() override {}

    // Closes the help pop-up of a control, if one is open; true if it was.
    bool dismissHelpPopup();

    // Used by the dialog windows while they paint.
    void setPaintDC(wxDC* dc) { paintDC_ = dc; }

private:
    TemplateDialog* top() const { return running_.empty() ? nullptr : running_.back(); }
    wxWindow* owner() const;
    wxWindow* mainWindow() const;
    wxWindow* control(int controlId) const;
    bool openHelpBook(const CString& helpFile);
    void showHelpPopup(int context, wxWindow* near);
    bool contextHelpMenu(wxWindow* control);

    std::vector<TemplateDialog*> running_;
    std::vector<std::unique_ptr<wxIcon>> icons_;
    std::unique_ptr<HelpController> help_;
    CString helpBook_;
    HelpPopup* popup_ = nullptr;
    wxDC* paintDC_ = nullptr;
    std::function<void(const CString&, const CString&, unsigned)> messageObserver_;
};

// Text conversions between the dialogs' 8-bit strings and wxString; paths
// use the file-name encoding.
wxString toWx(const CString& text);
CString fromWx(const wxString& text);

// Makes the help book readable: zip archives in the virtual file system,
// and HTML pages known by their extension rather than by a MIME database
// that may not name them. Call once after wxWidgets is initialised.
void prepareHelpFileSystem();

// Installs the platform message presenter that shows the library's fatal
// messages in a message box of the running application.
void installMessageBoxPresenter();

#endif
