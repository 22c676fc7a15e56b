// Tolvane's entry on Windows: the application object runs the main dialog
// once, and the program ends when the dialog closes.
#include "MainApp.h"
#include "Win32Toolkit.h"
#include "Win32Window.h"

int main() {
    win32::initialiseShell();
    Win32Toolkit toolkit;
    CMainApp app(toolkit, win32::programPath());
    app.InitInstance();
    return 0;
}
