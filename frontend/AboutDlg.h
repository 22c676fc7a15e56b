// The About box: the framework's dialog behaviour on template 100, nothing
// of its own.
#ifndef TOLVANE_ABOUT_DLG_H
#define TOLVANE_ABOUT_DLG_H

#include "Framework.h"
#include "Resource.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};

#endif
