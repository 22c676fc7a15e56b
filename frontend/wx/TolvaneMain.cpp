// Tolvane's entry: the wxWidgets application runs the application object
// once and ends when its main dialog closes.
#include <wx/app.h>
#include <wx/stdpaths.h>

#include "MainApp.h"
#include "WxToolkit.h"

class TolvaneApp : public wxApp {
public:
    // The program takes no command-line arguments, so the base class's
    // parsing is left out.
    bool OnInit() override {
        prepareHelpFileSystem();
        installMessageBoxPresenter();
        return true;
    }

    int OnRun() override {
        WxToolkit toolkit;
        CMainApp app(toolkit, fromWx(wxStandardPaths::Get().GetExecutablePath()));
        app.InitInstance();
        return 0;
    }
};

wxIMPLEMENT_APP(TolvaneApp);
