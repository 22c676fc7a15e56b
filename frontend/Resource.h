// Resource and control ids of Tolvane: the dialog templates, string 101, the
// icons and the controls of the main dialog and the About box.
#ifndef TOLVANE_RESOURCE_H
#define TOLVANE_RESOURCE_H

// Dialog templates, string and icons.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_MAIN = 102;
// The program file's icon: Explorer shows a program's first icon group, so
// the main picture is given again under an id below the others.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDI_ABOUT = 130;
constexpr unsigned IDI_MAIN = 131;

// The system-menu entry that opens the About box.
constexpr unsigned IDM_ABOUTBOX = 0x10;

// Standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int ID_HELP = 57670;

// Controls of the main dialog.
constexpr int IDC_ABOUT = 1000;
constexpr int IDC_CONVERT = 1001;
constexpr int IDC_SOURCE = 1002;
constexpr int IDC_DESTINATION = 1003;
constexpr int IDC_BROWSE_SOURCE = 1004;
constexpr int IDC_BROWSE_DESTINATION = 1005;

// Controls without an id of their own (the static texts and the icon).
constexpr int IDC_STATIC = -1;

#endif
