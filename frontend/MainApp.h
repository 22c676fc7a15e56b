// The application object: runs the main dialog modally and ends the program
// when it closes.
#ifndef TOLVANE_MAIN_APP_H
#define TOLVANE_MAIN_APP_H

#include "Framework.h"
#include "MainDlg.h"

class CMainApp : public CWinApp {
public:
    using CWinApp::CWinApp;

    // The conversion the main dialog runs; fConvert unless a test fakes it.
    void setConverter(CMainDlg::ConvertFunction convert) { convert_ = convert; }
    // The file the dialog starts with, from the command line.
    void setStartSource(const CString& path) { startSource_ = path; }

    // Runs the main dialog; returns FALSE so that no message loop follows.
    BOOL InitInstance() override;

private:
    CMainDlg::ConvertFunction convert_ = fConvert;
    CString startSource_;
};

#endif
