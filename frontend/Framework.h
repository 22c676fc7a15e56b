// The small application framework under Tolvane's dialogs: the application
// object with its help routing, the modal dialog with data exchange, and the
// message box. It keeps the shape and the names the dialogs are written
// against and does all drawing through a Toolkit.
#ifndef TOLVANE_FRAMEWORK_H
#define TOLVANE_FRAMEWORK_H

#include <cstdint>
#include <vector>

#include "CString.h"
#include "Toolkit.h"

using BOOL = int;
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// Message box types: buttons in the low four bits, the icon in the next four.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_RETRYCANCEL = 0x05;
constexpr unsigned MB_TYPEMASK = 0x0F;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// Help engine commands.
constexpr unsigned HELP_CONTEXT = 0x01;
constexpr unsigned HELP_QUIT = 0x02;
constexpr unsigned HELP_CONTEXTMENU = 0x0A;
constexpr unsigned HELP_WM_HELP = 0x0C;

// Kinds of help request.
constexpr int HELPINFO_WINDOW = 1;
constexpr int HELPINFO_MENUITEM = 2;

// Help topics of whole dialogs are this base plus the template id.
constexpr std::uint32_t HID_BASE_RESOURCE = 0x20000;

// File chooser and folder chooser options.
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
constexpr unsigned BIF_EDITBOX = 0x0010;

// The framework's own messages.
extern const char* const kMaxCharsMessage;     // "... no more than %1 characters."
extern const char* const kFailedToLaunchHelp;

struct HELPINFO {
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    int hItemHandle = kNoWindow; // the control the request is about
    std::uint32_t dwContextId = 0;
    Point MousePos;
};

class CDialog;
class CWinApp;

// The running application object; null outside its lifetime.
CWinApp* AfxGetApp();

// Shows `text` in a message box owned by the top dialog, captioned with the
// application's name. An OK, OK/Cancel, Yes/No or Yes/No/Cancel box for which
// the caller chose no icon gets the exclamation icon.
int AfxMessageBox(const CString& text, unsigned type = MB_OK);

// The help context of control `controlId` in a help-id table (pairs of
// control id and context, ended by a pair of zeros); 0 when it has none.
std::uint32_t helpContextOf(const std::uint32_t* table, int controlId);

// One run of a dialog's data exchange.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(&dialog) {}

    // Ends the exchange: the control exchanged last gets the focus with all
    // its text selected, and every later DDX_/DDV_ call does nothing.
    void Fail();
    bool failed() const { return failed_; }

    const BOOL m_bSaveAndValidate; // TRUE: from the controls into the members
    CDialog* const m_pDlgWnd;
    int m_idLastControl = 0;

private:
    bool failed_ = false;
};

// Exchanges the text of edit control `id` with `value`. Towards the control
// the text is written only where it differs.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Towards the control: limits typing to `maxChars`. From the control: a value
// longer than that shows the framework's message and fails the exchange.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);

// A modal dialog built on a dialog template.
class CDialog {
public:
    explicit CDialog(unsigned templateId) : templateId_(templateId) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    unsigned templateId() const { return templateId_; }

    // Runs the dialog until EndDialog and returns its code (-1 on failure).
    int DoModal();
    void EndDialog(int result);

    // FALSE: members to controls; TRUE: controls to members, with checks.
    // Returns false when a check failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // True while UpdateData runs; change notifications are then ignored.
    bool exchanging() const { return exchanging_; }

    // Window handling of a running dialog, called by the toolkit.
    virtual BOOL OnInitDialog();
    virtual void OnCommand(int id);        // a button, or a command passed on
    void OnEditChange(int id);             // a text change in an edit control
    virtual BOOL OnHelpInfo(const HELPINFO& info);
    virtual void OnContextMenu(int window, Point pos);
    virtual void OnSysCommand(unsigned id, std::intptr_t param);
    virtual void OnPaint();
    virtual void OnDestroy() {}

    // Asks the help engine about the application's help file on behalf of this
    // dialog; a failure shows "Failed to launch help.".
    void WinHelp(std::uintptr_t data, unsigned command = HELP_CONTEXT);

    virtual void DoDataExchange(CDataExchange* pDX);

protected:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnEditChanged(int /*id*/) {}
    Toolkit& toolkit() const;

private:
    const unsigned templateId_;
    bool exchanging_ = false;
};

// The application object: its name and help file, its main window, and the
// routing of the help command.
class CWinApp {
public:
    // `programPath` is the program's own file; the application's name and its
    // help file are derived from it.
    CWinApp(Toolkit& toolkit, const CString& programPath);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return FALSE; }

    // A command no dialog handled: ID_HELP goes to OnHelp, others are dropped.
    virtual void OnCommand(int id);
    // Shows the help topic of the top dialog: HID_BASE_RESOURCE plus its
    // template id, through the main window.
    void OnHelp();

    Toolkit& toolkit() const { return toolkit_; }
    CDialog* topDialog() const { return running_.empty() ? nullptr : running_.back(); }

    CString m_pszAppName;
    CString m_pszHelpFilePath;
    CDialog* m_pMainWnd = nullptr;

private:
    friend class CDialog;
    Toolkit& toolkit_;
    std::vector<CDialog*> running_;
};

#endif
