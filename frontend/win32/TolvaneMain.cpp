// Tolvane's entry on Windows: --help and --version answer in a message box;
// otherwise the application object runs the main dialog once, with the file
// named on the command line, and the program ends when the dialog closes.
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
    if (!unheld.empty() && line.action == CommandLine::Action::Run) {
        line.action = CommandLine::Action::Refuse;
        line.reason = "the name " + CString(unheld.c_str()) + " has characters that code page " +
                      CString(std::to_string(win32::codePage()).c_str()) + " cannot hold";
    }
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
    win32::initialiseShell();
    Win32Toolkit toolkit;
    CMainApp app(toolkit, win32::programPath());
    app.setStartSource(line.source);
    app.InitInstance();
    return 0;
}
