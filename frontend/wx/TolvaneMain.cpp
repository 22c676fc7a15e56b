// Tolvane's entry: --help and --version answer without a display; otherwise
// the wxWidgets application runs the application object once, with the file
// named on the command line, and ends when its main dialog closes.
#include <cstdio>
#include <filesystem>
#include <vector>

#include <wx/app.h>
#include <wx/stdpaths.h>

#include "CommandLine.h"
#include "MainApp.h"
#include "WxToolkit.h"

namespace {
CommandLine commandLine;

// As the file chooser hands a path over: absolute, without "." and "..".
CString absolute(const CString& path) {
    std::error_code unknown; // the folder we are in is gone: the name as given
    const std::filesystem::path whole = std::filesystem::absolute(path.str(), unknown);
    return path.IsEmpty() || unknown ? path : CString(whole.lexically_normal().string().c_str());
}
} // namespace

class TolvaneApp : public wxApp {
public:
    // The command line was read before wxWidgets started.
    bool OnInit() override {
        prepareHelpFileSystem();
        installMessageBoxPresenter();
        return true;
    }

    int OnRun() override {
        WxToolkit toolkit;
        CMainApp app(toolkit, fromWx(wxStandardPaths::Get().GetExecutablePath()));
        app.setStartSource(absolute(commandLine.source));
        app.InitInstance();
        return 0;
    }
};

wxIMPLEMENT_APP_NO_MAIN(TolvaneApp);

int main(int argc, char** argv) {
    commandLine = parseCommandLine(std::vector<CString>(argv + 1, argv + argc));
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(usageText(), stdout);
        break;
    case CommandLine::Action::Version:
        std::fputs(versionText(), stdout);
        break;
    case CommandLine::Action::Refuse:
        std::fputs(refusalText(commandLine), stderr);
        break;
    case CommandLine::Action::Run: {
        // wxWidgets gets the program's name only: the file is Tolvane's.
        int wxArgc = 1;
        return wxEntry(wxArgc, argv);
    }
    }
    if (std::fflush(stdout) != 0)
        return 1;
    return exitStatusOf(commandLine);
}
