// Tolvane's entry on Windows: --help and --version answer in a message box;
// otherwise the application object runs the main dialog once, with the file
// named on the command line, and the program ends when the dialog closes. A
// file whose name the code page cannot hold is refused as the file chooser
// refuses it, and the dialog starts without it.
#include <string>
#include <vector>

#include "CommandLine.h"
#include "MainApp.h"
#include "Win32Toolkit.h"
#include "Win32Window.h"

int main() {
    std::string unheld;
    const std::vector<std::string> words = win32::programArguments(unheld);
    CommandLine line = parseCommandLine(std::vector<CString>(words.begin(), words.end()));
    switch (line.action) {
    case CommandLine::Action::Help:
        win32::messageBox(0, usageText().str(), "Tolvane", MB_OK | MB_ICONINFORMATION);
        return 0;
    case CommandLine::Action::Version:
        win32::messageBox(0, versionText().str(), "Tolvane", MB_OK | MB_ICONINFORMATION);
        return 0;
    case CommandLine::Action::Refuse:
        win32::messageBox(0, refusalText(line).str(), "Tolvane", MB_OK | MB_ICONEXCLAMATION);
        return exitStatusOf(line);
    case CommandLine::Action::Run:
        break;
    }
    if (!unheld.empty())
        win32::messageBox(0, outsideCodePageText(unheld, "file").str(), "Tolvane",
                          MB_OK | MB_ICONEXCLAMATION);
    win32::initialiseShell();
    Win32Toolkit toolkit;
    CMainApp app(toolkit, win32::programPath());
    app.setStartSource(line.source);
    app.InitInstance();
    return 0;
}
