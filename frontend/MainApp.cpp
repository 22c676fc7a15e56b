/*
 * Runs the main dialog, which is the main window only while it is open.
 */
#include "MainApp.h"

BOOL CMainApp::InitInstance() {
    CMainDlg dlg;
    dlg.setConverter(convert_);
    dlg.setStartSource(startSource_);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
