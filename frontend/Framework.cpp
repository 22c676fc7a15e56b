/*
 * Implements the framework. The current CWinApp is registered by its constructor and looked up
 * through AfxGetApp, and most calls reach the Toolkit that way, so they need a live application
 * object. Message boxes go through that Toolkit, and CDialog::UpdateData drives the DDX/DDV
 * exchange. DoModal keeps a stack of running dialogs in the application so that OnHelp can find
 * the top one.
 */
#include "Framework.h"

#include <algorithm>
#include <string>

#include "PathSplit.h"
#include "Resource.h"

const char* const kMaxCharsMessage = "Please enter no more than %1 characters.";
const char* const kFailedToLaunchHelp = "Failed to launch help.";

namespace {
CWinApp* currentApp = nullptr;

// The framework's way of filling in "%1".
CString formatMessage(const char* pattern, const CString& argument) {
    std::string text = pattern;
    // Only the first "%1" is replaced; a pattern without one comes back unchanged.
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, argument.str());
    return CString(text);
}
} // namespace

CWinApp* AfxGetApp() { return currentApp; }

int AfxMessageBox(const CString& text, unsigned type) {
    CWinApp* app = AfxGetApp();
    // Without an application there is nothing to show, so the box counts as cancelled.
    if (!app)
        return IDCANCEL;
    const unsigned buttons = type & MB_TYPEMASK;
    // For example, MB_OKCANCEL (0x01) with no icon bits becomes 0x31. MB_RETRYCANCEL, or any type
    // that already has an icon, is left alone.
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNO ||
         buttons == MB_YESNOCANCEL))
        type |= MB_ICONEXCLAMATION;
    return app->toolkit().messageBox(text, app->m_pszAppName, type);
}

std::uint32_t helpContextOf(const std::uint32_t* table, int controlId) {
    // Walks the pairs until the (0, 0) terminator, which the table must have. A control id listed
    // twice yields its first context.
    for (; table[0] != 0 || table[1] != 0; table += 2)
        if (static_cast<int>(table[0]) == controlId)
            return table[1];
    return 0;
}

// --- data exchange -------------------------------------------------------

void CDataExchange::Fail() {
    failed_ = true;
    // The focus returns to the control exchanged last, which is why DDX_Text records its id before
    // any DDV check on that value.
    if (AfxGetApp() && m_idLastControl != 0)
        AfxGetApp()->toolkit().focusAndSelectAll(m_idLastControl);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    if (pDX->failed())
        return;
    pDX->m_idLastControl = id;
    Toolkit& toolkit = AfxGetApp()->toolkit();
    if (pDX->m_bSaveAndValidate) {
        value = toolkit.windowText(id);
    } else if (toolkit.windowText(id) != value) {
        toolkit.setWindowText(id, value);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
    if (pDX->failed())
        return;
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > maxChars) {
            AfxMessageBox(formatMessage(kMaxCharsMessage, CString(std::to_string(maxChars))),
                          MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else {
        // Towards the controls, the limit applies to the control that DDX_Text handled just
        // before, so each DDV_MaxChars must follow its own DDX_Text.
        AfxGetApp()->toolkit().limitText(pDX->m_idLastControl, maxChars);
    }
}

// --- dialog --------------------------------------------------------------

Toolkit& CDialog::toolkit() const { return AfxGetApp()->toolkit(); }

int CDialog::DoModal() {
    CWinApp* app = AfxGetApp();
    app->running_.push_back(this);
    const int result = app->toolkit().runModal(*this);
    // The dialog is removed from wherever it sits in the stack, not only from the top.
    app->running_.erase(std::find(app->running_.begin(), app->running_.end(), this));
    return result;
}

void CDialog::EndDialog(int result) { toolkit().endDialog(*this, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // The previous flag is restored rather than cleared, so a nested call leaves the outer
    // exchange still marked.
    const bool wasExchanging = exchanging_;
    exchanging_ = true;
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(&dx);
    exchanging_ = wasExchanging;
    return dx.failed() ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnCommand(int id) {
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
    else if (CWinApp* app = AfxGetApp())
        app->OnCommand(id);
}

void CDialog::OnOK() {
    // A failed check leaves the dialog open, with the focus placed by Fail.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnEditChange(int id) {
    // The exchange's own writes into the boxes are not the user's changes.
    if (!exchanging_)
        OnEditChanged(id);
}

// A dialog without help handling of its own passes F1 on as the help command
// to the main window, which shows the topic of the dialog on top.
BOOL CDialog::OnHelpInfo(const HELPINFO&) {
    CWinApp* app = AfxGetApp();
    // Without a main window the request is dropped, but it is still reported as handled.
    if (app && app->m_pMainWnd)
        app->m_pMainWnd->OnCommand(ID_HELP);
    return TRUE;
}

void CDialog::OnContextMenu(int, Point) {}

void CDialog::OnSysCommand(unsigned id, std::intptr_t param) {
    toolkit().defaultSysCommand(id, param);
}

void CDialog::OnPaint() { toolkit().defaultPaint(); }

void CDialog::WinHelp(std::uintptr_t data, unsigned command) {
    CWinApp* app = AfxGetApp();
    if (!toolkit().winHelp(app->m_pszHelpFilePath, command, data, kDialogItself))
        AfxMessageBox(kFailedToLaunchHelp);
}

// --- application ---------------------------------------------------------

CWinApp::CWinApp(Toolkit& toolkit, const CString& programPath)
    : m_pszAppName(appNameFor(programPath)),
      m_pszHelpFilePath(helpFilePathFor(programPath)),
      toolkit_(toolkit) {
    currentApp = this;
}

CWinApp::~CWinApp() {
    // The most recently constructed application becomes current. Destruction clears the pointer
    // only while it still points here, so destroying an older object does not unset a newer one.
    if (currentApp == this)
        currentApp = nullptr;
}

void CWinApp::OnCommand(int id) {
    if (id == ID_HELP)
        OnHelp();
}

void CWinApp::OnHelp() {
    CDialog* top = topDialog();
    if (!top || !m_pMainWnd)
        return;
    // Runs only when a dialog is running and a main window is set. For example, a dialog on
    // template IDD_MAIN asks for topic 0x20000 + IDD_MAIN with HELP_CONTEXT.
    m_pMainWnd->WinHelp(HID_BASE_RESOURCE + top->templateId(), HELP_CONTEXT);
}
