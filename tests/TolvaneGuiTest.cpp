// The real wxWidgets dialog: it runs here, on the GUI thread, while a user
// acts on it from another thread through the X server (xdotool), as a
// person at the keyboard would, and the test looks at the windows that
// result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/html/helpdlg.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h> // after wx/msgdlg.h, which it builds on
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "MainApp.h"
#include "RecordBuilder.h"
#include "TestSupport.h"
#include "WxToolkit.h"

namespace {

// The longest path the dialog holds, counted in bytes of UTF-8 here.
const std::string kPathLimit = "at most 259 bytes (a letter outside ASCII takes two or more)";

std::string artefacts; // where screenshots go
std::string program;   // the Tolvane program, for the help book's name

struct Shown {
    std::string text;
    std::string caption;
    unsigned type;
    std::string icon; // as the box shows it: "information", "exclamation" or "none"
    int width = 0;    // of the box on the screen
};

// --- acting on the screen ----------------------------------------------------

int shell(const std::string& command) { return std::system(command.c_str()); }

// The X window id of a visible window whose title matches `title`; empty
// when none shows within 15 seconds. (A search can fail while windows come
// and go, so it is tried again rather than left to wait on its own.)
std::string waitWindow(const std::string& title) {
    const std::string command = "xdotool search --onlyvisible --name '" + title + "' 2>/dev/null";
    for (int i = 0; i < 150; ++i) {
        std::string id;
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[64];
            if (std::fgets(line, sizeof line, out))
                id = std::string(line, std::strcspn(line, "\n"));
            pclose(out);
        }
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

// Gives the window of that title the keyboard (the tests run without a
// window manager to do it) and presses `keys`.
bool keysTo(const std::string& title, const std::string& keys) {
    const std::string id = waitWindow(title);
    if (id.empty())
        return false;
    shell("xdotool windowfocus --sync " + id + " 2>/dev/null; sleep 0.3");
    return shell("xdotool key --delay 80 " + keys) == 0;
}

// Waits until no visible window has a title matching `title`, looking
// `tries` times, 0.1 seconds apart.
bool waitGone(const std::string& title, int tries = 150) {
    return shell("for i in $(seq " + std::to_string(tries) + "); do xdotool search --onlyvisible --name '" +
                 title + "' >/dev/null 2>&1 || exit 0; sleep 0.1; done; exit 1") == 0;
}

// Runs `f` on the GUI thread and returns its result. The dialog must still
// be running: a test whose dialog has gone ends here.
template <class F> auto onScreen(F f) -> decltype(f()) {
    using Result = decltype(f());
    auto done = std::make_shared<std::promise<Result>>();
    wxTheApp->CallAfter([done, f] {
        if constexpr (std::is_void_v<Result>) {
            f();
            done->set_value();
        } else {
            done->set_value(f());
        }
    });
    std::future<Result> result = done->get_future();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "the dialog no longer answers\n");
        std::abort();
    }
    return result.get();
}

// Waits until `condition`, checked on the GUI thread, holds.
bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 150; ++i) {
        if (onScreen(condition))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

template <class T> T* findDescendant(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = findDescendant<T>(child))
            return found;
    }
    return nullptr;
}

template <class T> T* shownWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(w); found && found->IsShown())
            return found;
    return nullptr;
}

// Which of the message-box icons the open message box shows.
std::string iconOfOpenMessageBox() {
    auto* box = shownWindow<wxGenericMessageDialog>();
    if (!box)
        return "no box";
    auto* picture = findDescendant<wxStaticBitmap>(box);
    if (!picture)
        return "none";
    const wxImage shown = picture->GetBitmap().ConvertToImage();
    const struct {
        long style;
        const char* name;
    } icons[] = {{wxICON_INFORMATION, "information"}, {wxICON_EXCLAMATION, "exclamation"},
                 {wxICON_ERROR, "error"}, {wxICON_QUESTION, "question"}};
    for (const auto& icon : icons) {
        const wxImage art = wxArtProvider::GetMessageBoxIcon(icon.style).ConvertToImage();
        if (art.GetSize() == shown.GetSize() &&
            std::equal(art.GetData(), art.GetData() + art.GetWidth() * art.GetHeight() * 3,
                       shown.GetData()))
            return icon.name;
    }
    return "another picture";
}

const char* const kMain = "^Ostrelle $";
const char* const kMessage = "^Tolvane$";

// The main dialog of a running Tolvane with a user at it: the dialog runs on
// this thread until `user`, on another, is done (a dialog it left open is
// ended for it).
class Session {
public:
    explicit Session(const std::string& programPath) : app_(toolkit_, programPath.c_str()) {
        toolkit_.setMessageObserver([this](const CString& text, const CString& caption, unsigned type) {
            shown.push_back({text.str(), caption.str(), type, ""});
            // Looked at once the box is on the screen, before the user
            // answers it.
            const std::size_t index = shown.size() - 1;
            wxTheApp->CallAfter([this, index, alive = alive_] {
                if (!*alive)
                    return;
                shown[index].icon = iconOfOpenMessageBox();
                if (auto* box = shownWindow<wxGenericMessageDialog>())
                    shown[index].width = box->GetSize().x;
            });
        });
    }

    CMainApp& app() { return app_; }
    CMainDlg& dialog() { return *dynamic_cast<CMainDlg*>(app_.m_pMainWnd); }

    void run(const std::function<void()>& user) {
        std::thread person([&] {
            user();
            wxTheApp->CallAfter([alive = alive_] {
                if (!*alive)
                    return; // the user closed it
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                        d->EndModal(IDCANCEL);
            });
        });
        app_.InitInstance();
        *alive_ = false; // what is still queued for this dialog is not for the next one
        person.join();
        // The closed windows leave the screen before the next test looks for
        // windows of the same titles.
        for (int i = 0; i < 100 && !waitGone(kMain, 1); ++i)
            wxYield();
    }

    // Waits for message box number `n` (counted from 1) to be looked at.
    bool waitForMessage(std::size_t n) {
        return waitUntil([&] { return shown.size() >= n && !shown[n - 1].icon.empty(); });
    }

    std::vector<Shown> shown; // written on the GUI thread only

private:
    WxToolkit toolkit_;
    CMainApp app_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // used on the GUI thread
};


TEST(TolvaneGuiTest, ConvertsAFileThroughTheDialog) {
    support::TempDir dir;
    const std::string source = dir.file("blink.aof");
    support::writeFile(source, aomf::cat({aomf::fileStart(), aomf::moduleStart("blink"),
                                          aomf::code(0x0000, 0x00000100, {0x12, 0x34}),
                                          aomf::moduleEnd()}));
    Session session(program);
    session.run([&] {
        // Convert has the focus; the source's "..." button is six tab stops on.
        ASSERT_TRUE(keysTo(kMain, "Tab Tab Tab Tab Tab Tab space"));
        ASSERT_TRUE(keysTo("^Open$", "ctrl+l"));
        shell("xdotool type --delay 10 '" + source + "'; sleep 0.3; xdotool key Return");
        ASSERT_TRUE(waitGone("^Open$"));
        ASSERT_TRUE(keysTo(kMain, "alt+c"));
        ASSERT_TRUE(session.waitForMessage(1));
        shell("import -window " + waitWindow(kMessage) + " '" + artefacts + "/tolvane-converted.png'");
        ASSERT_TRUE(keysTo(kMessage, "Return"));
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    ASSERT_EQ(session.shown.size(), 1u);
    EXPECT_EQ(session.shown[0].text, "The convertion completed successfully!");
    EXPECT_EQ(session.shown[0].caption, "Tolvane");
    EXPECT_EQ(session.shown[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(session.shown[0].icon, "information");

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

// Success and failure must not look alike: each box shows the theme's icon
// of its kind, the exclamation also where the framework adds it.
TEST(TolvaneGuiTest, MessageBoxesShowTheIconOfTheirKind) {
    support::TempDir dir; // no help book there
    Session session(dir.file("Tolvane"));
    static std::vector<unsigned> results;
    results = {CONVERT_OK, CONVERT_CANNOT_OPEN_SOURCE, 7};
    session.app().setConverter([](CString, CString) {
        const unsigned result = results.front();
        results.erase(results.begin());
        return result;
    });
    session.run([&] {
        ASSERT_TRUE(keysTo(kMain, "alt+c")); // no source yet
        ASSERT_TRUE(session.waitForMessage(1));
        ASSERT_TRUE(keysTo(kMessage, "Return"));
        onScreen([&] {
            session.dialog().m_strSource = "/tmp/x.aof";
            session.dialog().m_strDestination = "/tmp/x.abs";
        });
        for (std::size_t n = 2; n <= 4; ++n) {
            ASSERT_TRUE(keysTo(kMain, "alt+c"));
            ASSERT_TRUE(session.waitForMessage(n));
            ASSERT_TRUE(keysTo(kMessage, "Return"));
        }
        ASSERT_TRUE(keysTo(kMain, "alt+h"));
        ASSERT_TRUE(session.waitForMessage(5));
        ASSERT_TRUE(keysTo(kMessage, "Return"));
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"You must choose the file.Please, press the button for it.", "exclamation"},
        {"The convertion completed successfully!", "information"},
        {"Can't open /tmp/x.aof file!", "exclamation"},
        {"Error!Please call support!", "exclamation"},
        {"Failed to launch help.", "exclamation"},
    };
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Shown& box : session.shown)
        seen.push_back({box.text, box.icon});
    EXPECT_EQ(seen, expected);
}

// Typing into a box is undone at once; the caret and the selection stay
// where the user had them.
TEST(TolvaneGuiTest, UndoneTypingKeepsTheCaretAndTheSelection) {
    Session session(program);
    const std::string path = "/home/user/work/blink.aof";
    struct State {
        std::string text;
        long from, to;
    };
    const auto source = [] { return findDescendant<wxTextCtrl>(shownWindow<wxDialog>()); };
    const auto state = [&] {
        long from = 0, to = 0;
        source()->GetSelection(&from, &to);
        return State{source()->GetValue().ToStdString(), from, to};
    };
    std::vector<State> seen;
    session.run([&] {
        ASSERT_FALSE(waitWindow(kMain).empty());
        onScreen([&] {
            session.dialog().m_strSource = path.c_str();
            session.dialog().OnChangeSource();
            source()->SetFocus();
            source()->SetInsertionPoint(5);
        });
        ASSERT_TRUE(keysTo(kMain, "x")); // an insertion at the caret
        seen.push_back(onScreen(state));
        ASSERT_TRUE(keysTo(kMain, "BackSpace Delete")); // deletions at either side
        seen.push_back(onScreen(state));
        onScreen([&] { source()->SetSelection(11, 15); });
        ASSERT_TRUE(keysTo(kMain, "y")); // typing over a selection
        seen.push_back(onScreen(state));
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    ASSERT_EQ(seen.size(), 3u);
    for (const State& s : seen)
        EXPECT_EQ(s.text, path);
    EXPECT_EQ(std::make_pair(seen[0].from, seen[0].to), std::make_pair(5L, 5L));
    EXPECT_EQ(std::make_pair(seen[1].from, seen[1].to), std::make_pair(5L, 5L));
    EXPECT_EQ(std::make_pair(seen[2].from, seen[2].to), std::make_pair(11L, 15L));
}

// The help window carries the program's name, marks the topic it shows in
// its contents, and shows the contents' titles whole.
TEST(TolvaneGuiTest, HelpWindowMarksTheTopicShownInItsContents) {
    Session session(program);
    struct Seen {
        std::string title;
        std::string marked;
        std::vector<std::string> cutTitles;
    };
    const auto look = [] {
        Seen seen;
        auto* help = shownWindow<wxHtmlHelpDialog>();
        if (!help)
            return seen;
        seen.title = help->GetTitle().ToStdString();
        auto* contents = findDescendant<wxTreeCtrl>(help);
        if (!contents)
            return seen;
        if (contents->GetSelection().IsOk())
            seen.marked = contents->GetItemText(contents->GetSelection()).ToStdString();
        const int width = contents->GetClientSize().x;
        std::vector<wxTreeItemId> items{contents->GetRootItem()};
        while (!items.empty()) {
            const wxTreeItemId item = items.back();
            items.pop_back();
            wxRect rect;
            if (contents->GetBoundingRect(item, rect, true) && rect.GetRight() >= width)
                seen.cutTitles.push_back(contents->GetItemText(item).ToStdString());
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = contents->GetFirstChild(item, cookie); c.IsOk();
                 c = contents->GetNextChild(item, cookie))
                items.push_back(c);
        }
        return seen;
    };
    std::vector<Seen> seen;
    session.run([&] {
        ASSERT_TRUE(keysTo(kMain, "alt+h"));
        ASSERT_FALSE(waitWindow("^Tolvane Help$").empty());
        ASSERT_TRUE(waitUntil([] { return shownWindow<wxHtmlHelpDialog>() != nullptr; }));
        seen.push_back(onScreen(look));
        ASSERT_TRUE(keysTo("^Tolvane Help$", "Escape"));
        ASSERT_TRUE(keysTo(kMain, "alt+a"));
        ASSERT_TRUE(keysTo("^About Ostrelle$", "F1"));
        ASSERT_FALSE(waitWindow("^Tolvane Help$").empty());
        ASSERT_TRUE(waitUntil([] { return shownWindow<wxHtmlHelpDialog>() != nullptr; }));
        seen.push_back(onScreen(look));
        ASSERT_TRUE(keysTo("^Tolvane Help$", "Escape"));
        ASSERT_TRUE(keysTo("^About Ostrelle$", "Escape"));
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Tolvane Help");
    EXPECT_EQ(seen[0].marked, "The Ostrelle dialog");
    EXPECT_EQ(seen[0].cutTitles, std::vector<std::string>{});
    EXPECT_EQ(seen[1].marked, "About Ostrelle");
}

// The file chooser hands over paths of any length; one longer than the
// dialog holds is refused with a message and changes nothing.
TEST(TolvaneGuiTest, OverlongPathFromTheFileChooserIsRefused) {
    support::TempDir dir;
    const std::string folder = dir.file(std::string(120, 'a')) + "/" + std::string(120, 'b');
    support::fs::create_directories(folder);
    const std::string source = folder + "/blink.aof";
    ASSERT_GT(source.size(), 259u);
    support::writeFile(source, aomf::cat({aomf::fileStart(), aomf::moduleStart("blink"),
                                          aomf::moduleEnd()}));
    Session session(program);
    std::string sourceAfter = "unset";
    session.run([&] {
        // Convert has the focus; the source's "..." button is six tab stops on.
        ASSERT_TRUE(keysTo(kMain, "Tab Tab Tab Tab Tab Tab space"));
        ASSERT_TRUE(keysTo("^Open$", "ctrl+l"));
        shell("xdotool type --delay 5 '" + source + "'; sleep 0.3; xdotool key Return");
        ASSERT_TRUE(waitGone("^Open$"));
        ASSERT_TRUE(session.waitForMessage(1));
        ASSERT_TRUE(keysTo(kMessage, "Return"));
        sourceAfter = onScreen([&] { return session.dialog().m_strSource.str(); });
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    ASSERT_EQ(session.shown.size(), 1u);
    EXPECT_EQ(session.shown[0].text, "The path " + source +
                                         " is too long! Choose a file whose path has " +
                                         kPathLimit + ".");
    EXPECT_EQ(session.shown[0].icon, "exclamation");
    // The path and the sentence are broken over lines of 64 characters: the
    // box fits the screen with room to spare (before, the sentence after the
    // path made it wider than many screens).
    EXPECT_GT(session.shown[0].width, 0);
    EXPECT_LT(session.shown[0].width, 700);
    EXPECT_EQ(sourceAfter, "");
}

// A help book that cannot be read: the Help button gives the program's own
// message, and nothing of wxWidgets' on top of it; a control's help shows
// nothing at all.
TEST(TolvaneGuiTest, UnreadableHelpBookGivesTheProgramsMessageAlone) {
    support::TempDir dir;
    support::writeFile(dir.file("Tolvane.HLP"), {'P', 'K', 3, 4, 0, 0, 0});
    Session session(dir.file("Tolvane"));
    // wxWidgets shows its error boxes when it is idle, beside the program's.
    const auto errorBox = [] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const bool shown = !waitGone("Error", 1);
        if (shown)
            keysTo("Error", "Return");
        return shown;
    };
    bool errorBoxShown = false;
    session.run([&] {
        ASSERT_TRUE(keysTo(kMain, "alt+h"));
        ASSERT_TRUE(session.waitForMessage(1));
        errorBoxShown |= errorBox();
        ASSERT_TRUE(keysTo(kMessage, "Return"));
        ASSERT_TRUE(keysTo(kMain, "F1"));
        errorBoxShown |= errorBox();
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    EXPECT_FALSE(errorBoxShown);
    ASSERT_EQ(session.shown.size(), 1u);
    EXPECT_EQ(session.shown[0].text, "Failed to launch help.");
}

// A right click on a path box offers Copy and Select All beside the help.
TEST(TolvaneGuiTest, PathBoxMenuSelectsAllAndCopies) {
    Session session(program);
    const std::string path = "/home/user/work/blink.aof";
    const auto source = [] { return findDescendant<wxTextCtrl>(shownWindow<wxDialog>()); };
    long from = -1, to = -1;
    session.run([&] {
        ASSERT_FALSE(waitWindow(kMain).empty());
        onScreen([&] {
            session.dialog().m_strSource = path.c_str();
            session.dialog().OnChangeSource();
        });
        const wxPoint box = onScreen([&] {
            return source()->GetScreenPosition() + wxPoint(10, source()->GetSize().y / 2);
        });
        // "What's This?", then Copy (nothing is selected) and Select All.
        shell("xdotool mousemove " + std::to_string(box.x) + " " + std::to_string(box.y) +
              " click 3; sleep 0.8; xdotool key Up Return; sleep 0.5");
        onScreen([&] { source()->GetSelection(&from, &to); });
        ASSERT_TRUE(keysTo(kMain, "Escape"));
    });
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, static_cast<long>(path.size()));
    EXPECT_TRUE(session.shown.empty());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARTEFACT-DIR PROGRAM\n", argv[0]);
        return 2;
    }
    artefacts = argv[1];
    program = argv[2];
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
