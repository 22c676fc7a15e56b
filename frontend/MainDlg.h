// The main dialog: the source and destination paths, the two "..." buttons,
// Convert with its message per result, and the help hooks.
#ifndef TOLVANE_MAIN_DLG_H
#define TOLVANE_MAIN_DLG_H

#include <cstdint>

#include "Framework.h"
#include "Marlock.h"
#include "Resource.h"

// Pairs of control id and help context, ended by a pair of zeros.
extern const std::uint32_t helpIdTable[];

// Where a minimised window of `client` size draws an icon of `icon` size:
// centred, rounding the odd pixel the way integer division does.
Point iconPosition(Point client, Point icon);

// The longest path the choosers hand over: their buffers hold 260
// characters with the terminator. Some choosers return longer paths, which
// the dialog refuses rather than cut: a cut path names another file.
constexpr int kMaxChosenPath = 259;

// Whether a file path from the chooser can be taken whole: at most
// kMaxChosenPath characters, and no part longer than the path split keeps.
bool sourceFits(const CString& path);

// The destination path for `destName` inside folder `folder`. A folder
// written with '/' only is a POSIX path and is joined with '/'; any other is
// joined with '\', and one of fewer than four characters is a drive root
// such as C:\, whose drive alone is kept. Empty when the folder's path
// cannot be taken whole (see kMaxChosenPath).
CString destinationInFolder(const CString& folder, const CString& destName);

class CMainDlg : public CDialog {
public:
    using ConvertFunction = unsigned (*)(CString source, CString destination);

    explicit CMainDlg(CDialog* pParent = nullptr);

    // The conversion that OnConvert runs; fConvert unless a test fakes it.
    void setConverter(ConvertFunction convert) { convert_ = convert; }
    // A file to start with (from the command line), taken when the dialog
    // opens as if it had been chosen with the "..." button.
    void setStartSource(const CString& path) { startSource_ = path; }

    CString m_strDestName;
    CString m_strChosenFile;
    CString m_strSource;
    CString m_strDestination;
    IconHandle m_hIcon;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id) override;
    BOOL OnHelpInfo(const HELPINFO& info) override;
    void OnContextMenu(int window, Point pos) override;
    void OnSysCommand(unsigned id, std::intptr_t param) override;
    void OnPaint() override;
    IconHandle OnQueryDragIcon() const { return m_hIcon; }
    void OnDestroy() override;

    void OnBrowseSource();
    void OnBrowseDestination();
    void OnChangeSource();
    void OnChangeDestination();
    void OnConvert();
    void OnAbout();

protected:
    void OnEditChanged(int id) override;

private:
    void showAndReadBack(const CString& tested);
    void takeChosenSource(const CString& chosen);

    ConvertFunction convert_ = fConvert;
    CString startSource_;
    CString readBack_; // both paths as the boxes showed them when read back last
};

#endif
