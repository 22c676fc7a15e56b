/*
 * Drives the main dialog. Choosing a source fills both path members from one split of the chosen
 * path. Choosing a folder rebuilds the destination from that folder and the remembered destination
 * name. Each change is shown in the boxes and then read back through the data exchange. Convert
 * checks the source, runs the converter and shows its outcome, and the help hooks pass helpIdTable
 * to the help engine.
 */
#include "MainDlg.h"

#include "AboutDlg.h"
#include "Outcome.h"
#include "PathSplit.h"
#include "Resources.h"
#include "SourceReadiness.h"

const std::uint32_t helpIdTable[] = {
    IDC_SOURCE,             2,
    IDC_DESTINATION,        3,
    IDC_BROWSE_SOURCE,      4,
    IDC_BROWSE_DESTINATION, 5,
    IDC_CONVERT,            6,
    IDC_ABOUT,              7,
    ID_HELP,                8,
    IDCANCEL,               9,
    0,                      0,
};

namespace {
constexpr int kMaxPathChars = 256;

// How the longest path the dialog holds is counted: paths are 8-bit
// strings, of the system's code page on Windows (a byte a character) and of
// UTF-8 elsewhere, where a letter outside ASCII takes two bytes or more.
#if defined(_WIN32)
const char kPathLimit[] = "at most 259 characters";
#else
const char kPathLimit[] = "at most 259 bytes (a letter outside ASCII takes two or more)";
#endif

// The help-id table as the help engine receives it.
std::uintptr_t helpTableAddress() { return reinterpret_cast<std::uintptr_t>(helpIdTable); }
} // namespace

Point iconPosition(Point client, Point icon) {
    // Rounds half up: a client 33 pixels wide with a 16-pixel icon gives (33 - 16 + 1) / 2 = 9.
    return {(client.x - icon.x + 1) / 2, (client.y - icon.y + 1) / 2};
}

bool sourceFits(const CString& path) {
    const PathParts parts = splitPath(path);
    // If splitPath cuts any part short, the joined parts no longer equal path and the file is
    // refused.
    return path.GetLength() <= kMaxChosenPath &&
           parts.drive + parts.directory + parts.name + parts.extension == path;
}

CString destinationInFolder(const CString& folder, const CString& destName) {
    if (folder.GetLength() > kMaxChosenPath)
        return CString();
    // A folder counts as POSIX only if it has a '/' and no '\' anywhere, so "C:/x\y" is joined
    // with '\'.
    const bool posix = folder.Find('/') >= 0 && folder.Find('\\') < 0;
    if (posix) {
        // Only "/" itself ends with a separator among POSIX folder paths.
        const bool endsWithSeparator = folder.Right(1) == CString("/");
        return folder + (endsWithSeparator ? "" : "/") + destName;
    }
    // The folder with a file pattern behind it, so that its last component
    // counts as a directory.
    const PathParts parts = splitPath(folder + "\\*.abs");
    if (folder.GetLength() < 4)
        return parts.drive + "\\" + destName;
    // For example, "C:\work" split as "C:\work\*.abs" must give "C:\work\" as drive plus
    // directory; any cut in the directory makes the two differ.
    if (parts.drive + parts.directory != folder + "\\")
        return CString(); // the split would cut the directory
    return parts.drive + parts.directory + destName;
}

CMainDlg::CMainDlg(CDialog*) : CDialog(IDD_MAIN) {
    m_strSource = "";
    m_strDestination = "";
    // toolkit() goes through AfxGetApp, so a CMainDlg must be constructed while an application
    // object exists.
    m_hIcon = toolkit().loadIcon(IDI_MAIN);
}

void CMainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Each DDV_MaxChars follows the DDX_Text of its own box, whose id it uses both for the typing
    // limit and for the focus on failure.
    DDX_Text(pDX, IDC_SOURCE, m_strSource);
    DDV_MaxChars(pDX, m_strSource, kMaxPathChars);
    DDX_Text(pDX, IDC_DESTINATION, m_strDestination);
    DDV_MaxChars(pDX, m_strDestination, kMaxPathChars);
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (toolkit().hasSystemMenu()) {
        const CString about = loadResourceString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            toolkit().appendSystemMenuSeparator();
            toolkit().appendSystemMenuItem(IDM_ABOUTBOX, about);
        }
    }
    toolkit().setIcons(m_hIcon, m_hIcon);
    // A start file goes through the same checks as a chosen one. If it is refused, m_strSource
    // stays empty and OnChangeSource only pushes the members to the boxes.
    if (!startSource_.IsEmpty()) {
        takeChosenSource(startSource_);
        OnChangeSource();
    }
    return TRUE; // the focus goes to the first control, Convert
}

void CMainDlg::OnCommand(int id) {
    switch (id) {
    case IDC_BROWSE_SOURCE: OnBrowseSource(); break;
    case IDC_BROWSE_DESTINATION: OnBrowseDestination(); break;
    case IDC_CONVERT: OnConvert(); break;
    case IDC_ABOUT: OnAbout(); break;
    default: CDialog::OnCommand(id); break;
    }
}

void CMainDlg::OnEditChanged(int id) {
    if (id == IDC_SOURCE)
        OnChangeSource();
    else if (id == IDC_DESTINATION)
        OnChangeDestination();
}

void CMainDlg::OnBrowseSource() {
    FileOpenRequest request;
    request.defaultExtension = "aof";
    request.filter = "Raisonance XA(*.aof)|*.aof";
    request.flags = OFN_FILEMUSTEXIST;
    CString chosen;
    if (toolkit().chooseFile(request, chosen))
        takeChosenSource(chosen);
    OnChangeSource();
}

void CMainDlg::takeChosenSource(const CString& chosen) {
    if (!sourceFits(chosen)) {
        AfxMessageBox("The path " + chosen + " is too long! Choose a file whose path has " +
                          kPathLimit + ".",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_strChosenFile = chosen;
    const PathParts parts = splitPath(m_strChosenFile);
    // The destination keeps the source's drive, directory and name part, with ".abs" in place of
    // the extension. For example, C:\xa\prog.aof gives prog.abs and C:\xa\prog.abs.
    m_strDestName = parts.name + ".abs";
    m_strSource = parts.drive + parts.directory + parts.name + parts.extension;
    m_strDestination = parts.drive + parts.directory + m_strDestName;
}

void CMainDlg::OnBrowseDestination() {
    // In this file only takeChosenSource sets m_strDestName, so a folder cannot be chosen before a
    // source file.
    if (m_strDestName.IsEmpty()) {
        AfxMessageBox("Choose the file that you want to convert!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FolderRequest request;
    request.title = "Directory Name: ";
    request.flags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    const PathParts current = splitPath(m_strDestination);
    request.startFolder = current.drive + current.directory;
    CString folder;
    if (!toolkit().chooseFolder(request, folder))
        return;
    const CString destination = destinationInFolder(folder, m_strDestName);
    if (destination.IsEmpty()) {
        AfxMessageBox("The path " + folder + " is too long! Choose a directory whose path has " +
                          kPathLimit + ".",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_strDestination = destination;
    OnChangeDestination();
}

// The boxes are read back, and their lengths checked with a message, once
// per change of what they show: a chooser cancelled or refused afterwards
// changes nothing and says nothing again.
void CMainDlg::showAndReadBack(const CString& tested) {
    UpdateData(FALSE);
    const CString shown = m_strSource + "\n" + m_strDestination;
    if (tested.IsEmpty() || shown == readBack_)
        return;
    // readBack_ is updated before UpdateData(TRUE), so an exchange that fails its length check is
    // not repeated for the same text.
    readBack_ = shown;
    UpdateData(TRUE);
}

void CMainDlg::OnChangeSource() { showAndReadBack(m_strSource); }

void CMainDlg::OnChangeDestination() { showAndReadBack(m_strDestination); }

void CMainDlg::OnConvert() {
    if (m_strSource.IsEmpty()) {
        AfxMessageBox("You must choose the file.Please, press the button for it.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A source for which readableAtOnce is false is refused, with a message naming it, before the
    // converter runs.
    if (!readableAtOnce(m_strSource)) {
        AfxMessageBox("The file " + m_strSource +
                          " is not a regular file but a pipe, a socket or a device, which "
                          "could keep Tolvane waiting for data forever! Choose a regular file.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The result code chooses both the outcome text and the icon: information for CONVERT_OK, and
    // otherwise the exclamation that AfxMessageBox adds to a plain MB_OK.
    const unsigned result = convert_(m_strSource, m_strDestination);
    const CString text(
        marlock::outcomeText(result, m_strSource.str(), m_strDestination.str()));
    if (result == CONVERT_OK)
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    else
        AfxMessageBox(text);
}

void CMainDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

BOOL CMainDlg::OnHelpInfo(const HELPINFO& info) {
    // Only a request about a window reaches the help engine, with the control's handle and
    // helpIdTable. Other kinds, such as menu items, are reported as handled and dropped.
    if (info.iContextType == HELPINFO_WINDOW)
        toolkit().winHelp(AfxGetApp()->m_pszHelpFilePath, HELP_WM_HELP, helpTableAddress(),
                          info.hItemHandle);
    return TRUE;
}

void CMainDlg::OnContextMenu(int window, Point) {
    toolkit().winHelp(AfxGetApp()->m_pszHelpFilePath, HELP_CONTEXTMENU, helpTableAddress(),
                      window);
}

void CMainDlg::OnSysCommand(unsigned id, std::intptr_t param) {
    // The low four bits of the command id are masked off before the comparison, so IDM_ABOUTBOX
    // must have them clear to ever match.
    if ((id & ~0xFu) == IDM_ABOUTBOX)
        OnAbout();
    else
        CDialog::OnSysCommand(id, param);
}

void CMainDlg::OnPaint() {
    if (!toolkit().isIconic()) {
        CDialog::OnPaint();
        return;
    }
    toolkit().eraseIconBackground();
    const Point at = iconPosition(toolkit().clientSize(), toolkit().iconSize());
    toolkit().drawIcon(m_hIcon, at.x, at.y);
}

void CMainDlg::OnDestroy() {
    // Sends HELP_QUIT through WinHelp when the dialog is destroyed; if the help engine fails, the
    // framework's help failure message appears.
    WinHelp(0, HELP_QUIT);
    CDialog::OnDestroy();
}
