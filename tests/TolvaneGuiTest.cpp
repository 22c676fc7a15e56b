// Converts a file through the real wxWidgets dialog: the dialog runs here,
// and tolvane_gui.sh drives it with simulated keyboard input from another
// process, as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>

#include "MainApp.h"
#include "RecordBuilder.h"
#include "TestSupport.h"
#include "WxToolkit.h"

namespace {

std::string driver;    // tolvane_gui.sh
std::string artefacts; // where screenshots go
std::string program;   // the Tolvane program, for the help book's name

struct Shown {
    std::string text;
    std::string caption;
    unsigned type;
};

TEST(TolvaneGuiTest, ConvertsAFileThroughTheDialog) {
    support::TempDir dir;
    const std::string source = dir.file("blink.aof");
    support::writeFile(source, aomf::cat({aomf::fileStart(), aomf::moduleStart("blink"),
                                          aomf::code(0x0000, 0x00000100, {0x12, 0x34}),
                                          aomf::moduleEnd()}));

    WxToolkit toolkit;
    std::vector<Shown> shown;
    toolkit.setMessageObserver([&](const CString& text, const CString& caption, unsigned type) {
        shown.push_back({text.str(), caption.str(), type});
    });
    CMainApp app(toolkit, program.c_str());

    int driverStatus = -1;
    std::thread user([&] {
        driverStatus = std::system((driver + " convert '" + source + "' '" + artefacts + "'").c_str());
        if (driverStatus != 0) // end the dialog the driver could not end
            wxTheApp->CallAfter([] {
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                        d->EndModal(IDCANCEL);
            });
    });
    app.InitInstance(); // returns when the driver has ended the dialog
    user.join();

    EXPECT_EQ(driverStatus, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The convertion completed successfully!");
    EXPECT_EQ(shown[0].caption, "Tolvane");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONINFORMATION);

    // The destination beside the source: header 0xFF first, end record 0x04
    // with the destination's path last.
    const std::string destination = dir.file("blink.abs");
    const aomf::Bytes out = support::readFile(destination);
    ASSERT_GT(out.size(), destination.size() + 5);
    EXPECT_EQ(out[0], 0xFF);
    const std::size_t end = out.size() - destination.size() - 5;
    EXPECT_EQ(out[end], 0x04);
    EXPECT_EQ(out[end + 3], destination.size());
    EXPECT_EQ(std::string(out.end() - 1 - destination.size(), out.end() - 1), destination);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DRIVER ARTEFACT-DIR PROGRAM\n", argv[0]);
        return 2;
    }
    driver = argv[1];
    artefacts = argv[2];
    program = argv[3];
    // A plain application object: the test itself plays the program's part.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
        return 1;
    prepareHelpFileSystem();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
