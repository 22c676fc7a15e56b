// The dialog program's logic, driven through a scripted fake toolkit: the
// path rules, every state change of the main dialog, the message per result,
// the data exchange with its length check, the help routing, and the shell.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "HelpTopics.h"
#include "MainApp.h"
#include "MainDlg.h"
#include "MarlockVersion.h"
#include "MessageLayout.h"
#include "PathSplit.h"
#include "WindowPlacement.h"

#if !defined(_WIN32) // (the test support brings <windows.h>, whose names the framework has)
#include "TestSupport.h"
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// The longest path the dialog holds, as its refusals count it: characters
// of the code page on Windows, bytes of UTF-8 elsewhere.
#if defined(_WIN32)
const std::string kPathLimit = "at most 259 characters";
#else
// The tests splice this text word for word into the expected refusal messages, so any change to
// the dialog's wording of its length limit must be made here as well.
const std::string kPathLimit = "at most 259 bytes (a letter outside ASCII takes two or more)";
#endif

// One recorded messageBox call; type keeps the flags exactly as the dialog passed them, so the
// tests can compare it against MB_ combinations.
struct Message {
    std::string text;
    std::string caption;
    unsigned type;
};

// One recorded winHelp call; data is compared either with the address of helpIdTable or with a
// plain context number, and window is the int id the request was made for.
struct HelpCall {
    std::string file;
    unsigned command;
    std::uintptr_t data;
    int window;
};

// Records what the dialogs ask of the screen and answers from a script.
class FakeToolkit : public Toolkit {
public:
    // Answers of the choosers; nullopt cancels.
    std::optional<std::string> file;
    // Like file: a value is returned as the chosen folder, and reset() makes chooseFolder report a
    // cancel and leave the path argument untouched.
    std::optional<std::string> folder;
    // What runs while a dialog of a template id is open.
    std::map<unsigned, std::function<void(CDialog&)>> whileOpen;
    // Returned by every winHelp call; the tests set it false to reach the "Failed to launch help."
    // message.
    bool helpSucceeds = true;
    // Answer of isIconic, which decides whether OnPaint draws the icon itself or falls back to the
    // default paint.
    bool iconic = false;
    // Answer of clientSize; 36 x 36 against the 32 x 32 icon puts the icon at (2, 2) by the
    // rounding that IconPositionTest pins.
    Point client{36, 36};

    std::vector<Message> messages;
    std::vector<FileOpenRequest> fileRequests;
    std::vector<FolderRequest> folderRequests;
    // Text of each edit box by control id, written by setWindowText and read back by windowText;
    // the tests also write here directly to act as typing.
    std::map<int, std::string> boxes;
    // Last limitText value per control id, checked against 256 after OnInitDialog.
    std::map<int, int> limits;
    // Control ids in the order focusAndSelectAll was called; a failed length check is expected to
    // add exactly one entry.
    std::vector<int> focused;
    std::vector<HelpCall> help;
    // Template id of each runModal call in call order, including dialogs nested inside another
    // dialog's script.
    std::vector<unsigned> dialogsRun;
    // System menu entries in order; a separator is recorded as the pair {0, ""} so it can be
    // compared in the same list as items.
    std::vector<std::pair<unsigned, std::string>> systemMenu;
    // Commands that the dialog passed on to default handling instead of handling itself.
    std::vector<unsigned> defaultSysCommands;
    std::vector<IconHandle> icons;
    // Stays empty until drawIcon is called, so the tests can tell whether OnPaint drew the icon at
    // all.
    std::optional<Point> drawnAt;
    int defaultPaints = 0;

    // Plays a modal loop without a screen: a fresh result slot is pushed, the dialog is
    // initialised, the script for its template runs, and the dialog is destroyed. Because slots
    // form a stack, a dialog opened inside a script (the about box from the main dialog) gets its
    // own slot. A dialog that nothing ended returns -1.
    int runModal(CDialog& dialog) override {
        dialogsRun.push_back(dialog.templateId());
        ended_.push_back(std::nullopt);
        dialog.OnInitDialog();
        if (auto script = whileOpen.find(dialog.templateId()); script != whileOpen.end())
            script->second(dialog);
        dialog.OnDestroy();
        const int result = ended_.back().value_or(-1);
        ended_.pop_back();
        return result;
    }
    // Only the first end request of the innermost open dialog counts; later ones, and any made
    // while no dialog is open, are ignored. The dialog argument is not used to choose the slot.
    void endDialog(CDialog&, int result) override {
        if (!ended_.empty() && !ended_.back())
            ended_.back() = result;
    }
    // The request is recorded even when cancelled, so the tests can inspect the chooser settings
    // in either case; on cancel the path is left as it was.
    bool chooseFile(const FileOpenRequest& request, CString& path) override {
        fileRequests.push_back(request);
        if (file)
            path = *file;
        return file.has_value();
    }
    bool chooseFolder(const FolderRequest& request, CString& path) override {
        folderRequests.push_back(request);
        if (folder)
            path = *folder;
        return folder.has_value();
    }
    // Always answers IDOK, so no test depends on the user's choice in a message box.
    int messageBox(const CString& text, const CString& caption, unsigned type) override {
        messages.push_back({text.str(), caption.str(), type});
        return IDOK;
    }
    // operator[] inserts an empty entry for an id never written, so reading an unset box yields
    // "".
    CString windowText(int id) override { return boxes[id]; }
    void setWindowText(int id, const CString& text) override { boxes[id] = text.str(); }
    void limitText(int id, int maxChars) override { limits[id] = maxChars; }
    void focusAndSelectAll(int id) override { focused.push_back(id); }
    bool winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                 int window) override {
        help.push_back({helpFile.str(), command, data, window});
        return helpSucceeds;
    }
    // The handle is the resource id itself, which lets the tests compare icons and OnQueryDragIcon
    // with IDI_MAIN.
    IconHandle loadIcon(unsigned id) override { return id; }
    void setIcons(IconHandle big, IconHandle small) override { icons = {big, small}; }
    // Always true, so OnInitDialog always takes the branch that adds the about entry.
    bool hasSystemMenu() override { return true; }
    void appendSystemMenuSeparator() override { systemMenu.push_back({0, ""}); }
    void appendSystemMenuItem(unsigned id, const CString& text) override {
        systemMenu.push_back({id, text.str()});
    }
    // The second argument is dropped; only the order of the passed-on ids is checked.
    void defaultSysCommand(unsigned id, std::intptr_t) override { defaultSysCommands.push_back(id); }
    bool isIconic() override { return iconic; }
    void eraseIconBackground() override {}
    Point clientSize() override { return client; }
    // Fixed at 32 x 32, the icon size used by the position cases below.
    Point iconSize() override { return {32, 32}; }
    void drawIcon(IconHandle, int x, int y) override { drawnAt = Point{x, y}; }
    void defaultPaint() override { ++defaultPaints; }

private:
    // One slot per open modal dialog, innermost at the back; a slot stays nullopt until endDialog
    // fills it.
    std::vector<std::optional<int>> ended_;
};

// The conversion as the dialog sees it: the paths it was given and a chosen
// result.
struct FakeConversion {
    // Static because the converter is handed over as a plain function, which cannot carry state;
    // the value therefore outlives a test, and MainDlgTest resets it and calls in its constructor.
    static inline unsigned result = CONVERT_OK;
    static inline std::vector<std::pair<std::string, std::string>> calls;
    // Records the two paths as given and returns whatever result the test chose, without touching
    // any file.
    static unsigned convert(CString source, CString destination) {
        calls.push_back({source.str(), destination.str()});
        return result;
    }
};

// CMainApp derives its names from this path: the help file beside it with the extension .HLP,
// which is kHelpFile, and "Tolvane" as the caption of every message.
const char* const kProgram = "C:\\Tools\\Tolvane.EXE";
const char* const kHelpFile = "C:\\Tools\\Tolvane.HLP";

class MainDlgTest : public ::testing::Test {
protected:
    // Each test starts with a successful conversion and no recorded calls, since both static
    // members would otherwise carry over from the previous test.
    MainDlgTest() {
        FakeConversion::result = CONVERT_OK;
        FakeConversion::calls.clear();
        dlg.setConverter(FakeConversion::convert);
    }

    // Scripts the chooser's answer and then calls the button handler directly, skipping the
    // command routing that OnCommand does.
    void chooseSource(const std::string& path) {
        tk.file = path;
        dlg.OnBrowseSource();
    }
    void chooseFolder(const std::string& path) {
        tk.folder = path;
        dlg.OnBrowseDestination();
    }
    // Order: destination file name, chosen file, source, destination; the tests compare all four
    // at once, so a change in any one shows up.
    std::vector<std::string> paths() const {
        return {dlg.m_strDestName.str(), dlg.m_strChosenFile.str(), dlg.m_strSource.str(),
                dlg.m_strDestination.str()};
    }

    // Members are built in declaration order, so tk exists before app is constructed from it, and
    // dlg is built after both.
    FakeToolkit tk;
    CMainApp app{tk, kProgram};
    CMainDlg dlg;
};

// --- path split and program names ------------------------------------------

struct SplitCase {
    // Expected parts; the extension keeps its dot, and a part that is absent is the empty string.
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

// The extension starts at the last dot of the name part only: "C:\\work\\blink.old.aof" gives name
// "blink.old" and ".aof", while "x." gives name "x" with "." as its extension. "C" has no colon
// after it, so it is a name, not a drive.
TEST(PathSplitTest, SplitsLikeTheRunTime) {
    const SplitCase cases[] = {
        {"C:\\work\\blink.old.aof", "C:", "\\work\\", "blink.old", ".aof"},
        {"D:\\a.b\\prog", "D:", "\\a.b\\", "prog", ""}, // the only dot is in the directory
        {"C:\\x\\.aof", "C:", "\\x\\", "", ".aof"},
        {"\\\\server\\share\\x.aof", "", "\\\\server\\share\\", "x", ".aof"},
        {"/home/u/a.b/c.d.aof", "", "/home/u/a.b/", "c.d", ".aof"},
        {"a/b\\c", "", "a/b\\", "c", ""}, // both separators count
        {"C:name.ext", "C:", "", "name", ".ext"},
        {"x.", "", "", "x", "."},
        {"", "", "", "", ""},
        {"C", "", "", "C", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        // SCOPED_TRACE above makes a failing expectation name the path of its case.
        const PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive.str(), c.drive);
        EXPECT_EQ(parts.directory.str(), c.directory);
        EXPECT_EQ(parts.name.str(), c.name);
        EXPECT_EQ(parts.extension.str(), c.extension);
    }
}

// The directory built here is 302 bytes and the name 300; each is expected cut to its first 255
// bytes, while the short extension is kept whole.
TEST(PathSplitTest, CutsEachPartTo255Bytes) {
    const std::string longDir = "\\" + std::string(300, 'd') + "\\";
    const PathParts parts = splitPath(CString("C:" + longDir + std::string(300, 'n') + ".e"));
    EXPECT_EQ(parts.directory.str(), longDir.substr(0, 255));
    EXPECT_EQ(parts.name.str(), std::string(255, 'n'));
    EXPECT_EQ(parts.extension.str(), ".e");
}

// Message boxes wrap at blanks only: a word longer than the line, a long
// path above all, is broken after its separators.
TEST(MessageLayoutTest, BreaksLongWordsOnly) {
    // Each case is laid out at a width of 10. "/ab/ccccccccccccccc" breaks after "/ab/", and the
    // remaining 15 c's, having no separator, break into 10 and 5. In the UTF-8 case "abcdefghi" is
    // 9 bytes and the two-byte letter would make 11, so the break falls before the letter instead
    // of inside it.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"File format error!", "File format error!"},
        {"Can't open /home/user/projects/blink.aof file!",
         "Can't open /home/\nuser/\nprojects/\nblink.aof file!"},
        {"C:\\Work\\Boards\\XA-G3\\blink.abs", "C:\\Work\\\nBoards\\\nXA-G3\\\nblink.abs"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghij\nklmnopqrst\nuvwxyz"}, // no separator
        {"line one\n/aaaa/bbbb/cccc/dddd end", "line one\n/aaaa/\nbbbb/cccc/\ndddd end"},
        {"/ab/ccccccccccccccc", "/ab/\ncccccccccc\nccccc"},
        // Never inside a UTF-8 sequence: "\xC3\xA9" is one letter.
        {"abcdefghi\xC3\xA9xyz", "abcdefghi\n\xC3\xA9xyz"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(breakLongWords(c.text, 10), c.shown);
    }
}

// Where the message box wraps no line itself, every line is wrapped at its
// blanks, and long words broken as above.
TEST(MessageLayoutTest, WrapsEveryLineAtBlanks) {
    // In "one two three four", "one two" is 7 characters and adding " three" would make 13, over
    // the width of 10, so the line breaks before "three". An existing newline stays where it is.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"File format error!", "File\nformat\nerror!"},
        {"one two three four", "one two\nthree four"},
        {"Can't open /home/user/projects/blink.aof file!",
         "Can't open\n/home/\nuser/\nprojects/\nblink.aof\nfile!"},
        {"first line\nsecond one", "first line\nsecond one"},
        {"short", "short"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapLines(c.text, 10), c.shown);
    }
}

// --- the command line ------------------------------------------------------

// The help window opens beside the dialog that asked for it, on the first
// side where it fits, else shrunk on the side with the most room.
TEST(WindowPlacementTest, BesideTheDialogWhereTheScreenHasRoom) {
    // The gap argument 8 can be traced in the cases: the right case starts at 1192 + 8 = 1200, the
    // left case ends at 1400 - 8 = 1392, and the below case starts at 170 + 8 = 178.
    const ScreenRect wide{0, 0, 1920, 1080};
    const struct {
        const char* where;
        ScreenRect screen, dialog;
        int width, height;
        ScreenRect placed;
        // 240 by default; only the last case overrides it.
        int minHeight = 240;
    } cases[] = {
        {"right of it, tops aligned", wide, {728, 455, 1192, 625}, 700, 500, {1200, 455, 1900, 955}},
        {"left of it", wide, {1400, 455, 1864, 625}, 700, 500, {692, 455, 1392, 955}},
        {"right, moved up to stay on the screen", wide, {100, 900, 564, 1070}, 700, 500,
         {572, 580, 1272, 1080}},
        {"below it", {0, 0, 1024, 768}, {280, 0, 744, 170}, 700, 500, {280, 178, 980, 678}},
        {"above it, the narrow sides too narrow", {0, 0, 1024, 768}, {280, 590, 744, 760}, 700,
         500, {280, 82, 980, 582}},
        // 1024 x 768 with the dialog in the middle: no side takes the whole
        // window; above shows the most of it.
        {"shrunk above it", {0, 0, 1024, 768}, {282, 339, 746, 509}, 760, 525,
         {264, 0, 1024, 331}},
        {"a work area that does not start at 0", {0, 32, 1920, 1080}, {20, 40, 484, 210}, 700,
         500, {492, 40, 1192, 540}},
        // Not even the least window fits beside it: the least, on the side
        // with the most room (below), pushed up into the screen.
        {"partly over it on a tiny screen", {0, 0, 640, 480}, {88, 155, 552, 325}, 600, 400,
         {40, 240, 640, 480}},
        // The program's least help window on 1024 x 768: left of the dialog,
        // where it covers the least of it.
        {"the least window on a small screen", {0, 0, 1024, 768}, {282, 339, 746, 509}, 760, 520,
         {0, 248, 360, 768}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // In the "moved up" case the window would end at 900 + 500 = 1400, beyond 1080, so its top
        // becomes 1080 - 500 = 580. In "shrunk above" the bottom is 339 - 8 = 331 and the 760-wide
        // window is shifted left to 1024 - 760 = 264.
        const ScreenRect r = placeBeside(c.dialog, c.width, c.height, c.screen, 8, 360, c.minHeight);
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.top, c.placed.top);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_EQ(r.bottom, c.placed.bottom);
    }
}

// "--" ends option parsing, so the next argument is a file even if it starts with a dash. Help
// wins over a file given before or after it, version is honoured even after a file, and any
// refusal exits with status 2 while every other action exits with 0.
TEST(CommandLineTest, OneFileOrHelpOrVersion) {
    using Action = CommandLine::Action;
    const struct {
        std::vector<CString> args;
        Action action;
        const char* source;
        const char* reason;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"blink.aof"}, Action::Run, "blink.aof", ""},
        {{"--", "--odd.aof"}, Action::Run, "--odd.aof", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h", "blink.aof"}, Action::Help, "", ""},
        {{"/?"}, Action::Help, "", ""}, // as Windows programs are asked
        {{"blink.aof", "--version"}, Action::Version, "", ""},
        {{"--bogus"}, Action::Refuse, "", "unknown option '--bogus'"},
        {{"a.aof", "b.aof"}, Action::Refuse, "", "one file at a time: 'b.aof' is a second"},
        {{""}, Action::Refuse, "", "an empty name names no file"},
    };
    for (const auto& c : cases) {
        // An empty argument list has no front element, so the trace falls back to "(none)".
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front().str());
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action);
        // The source is meaningful only for Run and the reason only for Refuse, so each is
        // compared just for its own action.
        if (c.action == Action::Run) {
            EXPECT_EQ(line.source.str(), c.source);
        }
        if (c.action == Action::Refuse) {
            EXPECT_EQ(line.reason.str(), c.reason);
        }
        EXPECT_EQ(exitStatusOf(line), c.action == Action::Refuse ? 2 : 0);
    }
    // The version text is built from the MARLOCK_VERSION literal, so this expectation follows the
    // build's version without being edited.
    EXPECT_EQ(versionText().str(), "Tolvane " MARLOCK_VERSION "\n");
    EXPECT_EQ(refusalText(parseCommandLine({"--x"})).str(),
              "Tolvane: unknown option '--x'\nTry 'Tolvane --help' for more information.\n");
}

// The program's extension, if any, is replaced by ".HLP" and otherwise ".HLP" is appended; a dot
// inside a directory, as in "/opt/x.y", is never taken for the extension.
TEST(ProgramNamesTest, HelpFileAndApplicationName) {
    const struct {
        const char* program;
        const char* helpFile;
        const char* appName;
    } cases[] = {
        {"C:\\Tools\\Tolvane.EXE", "C:\\Tools\\Tolvane.HLP", "Tolvane"},
        {"/usr/local/bin/Tolvane", "/usr/local/bin/Tolvane.HLP", "Tolvane"},
        {"/opt/x.y/Tolvane", "/opt/x.y/Tolvane.HLP", "Tolvane"}, // a dot in a directory stays
        {"/opt/Tolvane.bin", "/opt/Tolvane.HLP", "Tolvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(helpFilePathFor(c.program).str(), c.helpFile);
        EXPECT_EQ(appNameFor(c.program).str(), c.appName);
    }
}

// --- choosing the source ---------------------------------------------------

TEST_F(MainDlgTest, ChoosingASourceSetsBothPathsInItsDirectory) {
    // The destination is the source's name with ".abs" in the source's own directory. A source
    // without an extension gains one, and "C:\\work\\.aof" yields ".abs". The cases run on one
    // dialog, so each choice must fully replace the one before it.
    const struct {
        const char* chosen;
        const char* destName;
        const char* destination;
    } cases[] = {
        {"C:\\work\\blink.old.aof", "blink.old.abs", "C:\\work\\blink.old.abs"},
        {"D:\\a.b\\prog", "prog.abs", "D:\\a.b\\prog.abs"},
        {"C:\\work\\.aof", ".abs", "C:\\work\\.abs"},
        {"\\\\server\\share\\x.aof", "x.abs", "\\\\server\\share\\x.abs"},
        {"/home/u/blink.aof", "blink.abs", "/home/u/blink.abs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        chooseSource(c.chosen);
        // The chosen file and the source are expected to hold the same path.
        EXPECT_EQ(paths(), (std::vector<std::string>{c.destName, c.chosen, c.chosen, c.destination}));
        EXPECT_EQ(tk.boxes[IDC_SOURCE], c.chosen);
        EXPECT_EQ(tk.boxes[IDC_DESTINATION], c.destination);
    }
    // None of these paths is longer than the boxes' 256-character limit, so no message is
    // expected.
    EXPECT_TRUE(tk.messages.empty());
}

// A file from the command line is taken when the dialog opens, as one
// chosen with the "..." button: both paths, or the chooser's refusal.
TEST_F(MainDlgTest, StartSourceIsTakenAsIfChosen) {
    // The start source must be set before OnInitDialog, which is where it is taken.
    dlg.setStartSource("C:\\work\\blink.aof");
    dlg.OnInitDialog();
    EXPECT_EQ(paths(), (std::vector<std::string>{"blink.abs", "C:\\work\\blink.aof",
                                                 "C:\\work\\blink.aof", "C:\\work\\blink.abs"}));
    EXPECT_TRUE(tk.messages.empty());
    EXPECT_EQ(tk.boxes[IDC_SOURCE], "C:\\work\\blink.aof");

    // A second dialog whose path is 3 + 260 + 4 = 267 characters, over the 259 the dialog holds;
    // it is refused like a chosen file, and its source stays empty.
    CMainDlg tooLong;
    const std::string path = "C:\\" + std::string(260, 'a') + ".aof";
    tooLong.setStartSource(path.c_str());
    tooLong.OnInitDialog();
    ASSERT_EQ(tk.messages.size(), 1u);
    EXPECT_EQ(tk.messages[0].text, "The path " + path + " is too long! Choose a file whose path has " +
                                       kPathLimit + ".");
    EXPECT_EQ(tooLong.m_strSource.str(), "");
}

// Only the settings of the request are checked here; the flag value is pinned exactly as the
// dialog passes it.
TEST_F(MainDlgTest, FileChooserSettings) {
    chooseSource("C:\\a.aof");
    ASSERT_EQ(tk.fileRequests.size(), 1u);
    EXPECT_EQ(tk.fileRequests[0].defaultExtension.str(), "aof");
    EXPECT_EQ(tk.fileRequests[0].filter.str(), "Raisonance XA(*.aof)|*.aof");
    EXPECT_EQ(tk.fileRequests[0].flags, 0x1000u);
    EXPECT_TRUE(tk.fileRequests[0].title.IsEmpty());
}

// First from an empty dialog: a cancel leaves all four paths empty. Then after a source and a
// folder: a cancel keeps the folder that was chosen.
TEST_F(MainDlgTest, CancelledFileChooserChangesNothing) {
    tk.file.reset();
    dlg.OnBrowseSource();
    EXPECT_EQ(paths(), (std::vector<std::string>{"", "", "", ""}));

    chooseSource("C:\\work\\blink.aof");
    chooseFolder("E:\\out");
    const std::vector<std::string> before = paths();
    tk.file.reset();
    dlg.OnBrowseSource();
    EXPECT_EQ(paths(), before);
    EXPECT_EQ(tk.boxes[IDC_DESTINATION], "E:\\out\\blink.abs");
    EXPECT_TRUE(tk.messages.empty());
}

// --- choosing the destination folder ---------------------------------------

TEST_F(MainDlgTest, FolderMovesOnlyTheDestination) {
    // The same source is kept for every case, and each folder replaces the previous one. A folder
    // that already ends with a separator, such as a drive root or "/", gets no second separator.
    const struct {
        const char* folder;
        const char* destination;
    } cases[] = {
        {"E:\\", "E:\\prog.abs"}, // a drive root: no doubled separator
        {"E:\\out", "E:\\out\\prog.abs"},
        {"\\\\server\\share\\out", "\\\\server\\share\\out\\prog.abs"},
        {"/tmp/out", "/tmp/out/prog.abs"}, // POSIX folders are joined with '/'
        {"/", "/prog.abs"},
        {"/ab", "/ab/prog.abs"},
    };
    chooseSource("D:\\a.b\\prog");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        chooseFolder(c.folder);
        EXPECT_EQ(paths(), (std::vector<std::string>{"prog.abs", "D:\\a.b\\prog", "D:\\a.b\\prog",
                                                     c.destination}));
        EXPECT_EQ(tk.boxes[IDC_DESTINATION], c.destination);
    }
    ASSERT_FALSE(tk.folderRequests.empty());
    EXPECT_EQ(tk.folderRequests[0].title.str(), "Directory Name: ");
    EXPECT_EQ(tk.folderRequests[0].flags, 0x11u);
    EXPECT_TRUE(tk.messages.empty());
    // The chooser starts in the folder of the destination as it was.
    EXPECT_EQ(tk.folderRequests[0].startFolder.str(), "D:\\a.b\\");
    EXPECT_EQ(tk.folderRequests[1].startFolder.str(), "E:\\");
    EXPECT_EQ(tk.folderRequests[2].startFolder.str(), "E:\\out\\");
}

// Choosing a new source puts the destination back beside it, dropping the folder chosen for the
// old source.
TEST_F(MainDlgTest, NewSourceAfterAFolderPutsTheDestinationBesideIt) {
    chooseSource("C:\\work\\blink.aof");
    chooseFolder("E:\\out");
    chooseSource("F:\\src\\other.aof");
    EXPECT_EQ(dlg.m_strDestination.str(), "F:\\src\\other.abs");
}

TEST_F(MainDlgTest, CancelledFolderChooserChangesNothing) {
    chooseSource("C:\\work\\blink.aof");
    const std::vector<std::string> before = paths();
    tk.folder.reset();
    dlg.OnBrowseDestination();
    EXPECT_EQ(paths(), before);
    EXPECT_TRUE(tk.messages.empty());
}

// Routed through OnCommand, so this checks the button's id too. The refusal comes before any
// chooser opens and carries the application name as its caption.
TEST_F(MainDlgTest, DestinationButtonBeforeASourceIsRefused) {
    tk.folder = "E:\\out";
    dlg.OnCommand(IDC_BROWSE_DESTINATION);
    EXPECT_TRUE(tk.folderRequests.empty());
    ASSERT_EQ(tk.messages.size(), 1u);
    EXPECT_EQ(tk.messages[0].text, "Choose the file that you want to convert!");
    EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(tk.messages[0].caption, "Tolvane");
    EXPECT_EQ(paths(), (std::vector<std::string>{"", "", "", ""}));
}

// --- typed changes and the data exchange -----------------------------------

TEST_F(MainDlgTest, TypedChangeIsUndoneAtOnce) {
    // Text typed into a box is replaced at once with the path the dialog holds: empty before any
    // choice, the chosen paths after one.
    dlg.OnInitDialog();
    tk.boxes[IDC_SOURCE] = "typed";
    dlg.OnEditChange(IDC_SOURCE);
    EXPECT_EQ(tk.boxes[IDC_SOURCE], "");

    chooseSource("C:\\work\\blink.aof");
    for (int box : {IDC_SOURCE, IDC_DESTINATION}) {
        tk.boxes[box] = "C:\\work\\blink.ao"; // a character deleted
        dlg.OnEditChange(box);
    }
    EXPECT_EQ(tk.boxes[IDC_SOURCE], "C:\\work\\blink.aof");
    EXPECT_EQ(tk.boxes[IDC_DESTINATION], "C:\\work\\blink.abs");
    EXPECT_EQ(dlg.m_strSource.str(), "C:\\work\\blink.aof");
    EXPECT_EQ(dlg.m_strDestination.str(), "C:\\work\\blink.abs");
}

// The box is filled first to show that OnInitDialog clears it instead of keeping what was there.
TEST_F(MainDlgTest, BoxesStartEmptyAndLimitedTo256) {
    tk.boxes[IDC_SOURCE] = "left over";
    dlg.OnInitDialog();
    EXPECT_EQ(tk.boxes[IDC_SOURCE], "");
    EXPECT_EQ(tk.boxes[IDC_DESTINATION], "");
    EXPECT_EQ(tk.limits[IDC_SOURCE], 256);
    EXPECT_EQ(tk.limits[IDC_DESTINATION], 256);
}

// 257 characters is one over the 256-character box limit but within the 259 the dialog holds. The
// length message comes up and focus moves to the source box, yet the path is kept whole, and
// converting uses it. The destination is the path's first 253 characters, dropping ".aof", with
// ".abs" added.
TEST_F(MainDlgTest, OverlongSourceShowsTheLengthMessageAndStillConverts) {
    // "C:\" (3) + 248 + "\x.aof" (6): 257 characters.
    const std::string path = "C:\\" + std::string(248, 'd') + "\\x.aof";
    ASSERT_EQ(path.size(), 257u);
    chooseSource(path);

    ASSERT_EQ(tk.messages.size(), 1u);
    EXPECT_EQ(tk.messages[0].text, "Please enter no more than 256 characters.");
    EXPECT_EQ(tk.messages[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(tk.focused, std::vector<int>{IDC_SOURCE});
    EXPECT_EQ(dlg.m_strSource.str(), path);
    EXPECT_EQ(tk.boxes[IDC_SOURCE], path); // shown whole

    dlg.OnCommand(IDC_CONVERT);
    ASSERT_EQ(FakeConversion::calls.size(), 1u);
    EXPECT_EQ(FakeConversion::calls[0].first, path);
    EXPECT_EQ(FakeConversion::calls[0].second, path.substr(0, 253) + ".abs");
}

// A path the dialog cannot hold whole is refused, never cut: a cut path names
// another file.
// The length message comes once per change of the paths: not again for each
// chooser that is cancelled or refused afterwards, but again for a new path.
TEST_F(MainDlgTest, LengthMessageOncePerChangeOfThePaths) {
    // Sequence: the 257-character path brings the first message; a cancel adds none; a path over
    // 259 brings a "The path ..." refusal but no repeated length message; another cancel adds none
    // and the source is still the first path. A different 257-character path, 3 + 247 + 7, then
    // brings the length message again.
    const std::string path = "C:\\" + std::string(248, 'd') + "\\x.aof"; // 257 characters
    chooseSource(path);
    ASSERT_EQ(tk.messages.size(), 1u);

    tk.file.reset();
    dlg.OnBrowseSource(); // cancelled
    chooseSource("C:\\" + std::string(300, 'e') + "\\x.aof"); // refused as too long
    ASSERT_EQ(tk.messages.size(), 2u);
    EXPECT_EQ(tk.messages[1].text.rfind("The path ", 0), 0u);
    tk.file.reset();
    dlg.OnBrowseSource();
    EXPECT_EQ(tk.messages.size(), 2u);
    EXPECT_EQ(dlg.m_strSource.str(), path);

    const std::string other = "C:\\" + std::string(247, 'f') + "\\xy.aof"; // 257 too
    chooseSource(other);
    ASSERT_EQ(tk.messages.size(), 3u);
    EXPECT_EQ(tk.messages[2].text, "Please enter no more than 256 characters.");
}

TEST_F(MainDlgTest, SourceLongerThanTheDialogHoldsIsRefusedAndChangesNothing) {
    // The lengths: 5 + 200 + 1 + 84 + 10 = 300; 3 + 251 + 6 = 260; 3 + 255 + 1 = 259, whose
    // directory "\\" + 255 + "\\" is 257, over the 255 the split keeps. Every case must leave the
    // paths and both boxes as they were and bring exactly one refusal.
    const std::string deep = "/tmp/" + std::string(200, 'a') + "/" + std::string(84, 'b');
    const struct {
        std::string path;
        std::size_t length;
        const char* why;
    } cases[] = {
        {deep + "/blink.aof", 300, "longer than the choosers hold"},
        {"C:\\" + std::string(251, 'd') + "\\x.aof", 260, "one character too many"},
        {"C:\\" + std::string(255, 'd') + "\\", 259, "a directory of 257 that the split would cut"},
    };
    chooseSource("C:\\work\\blink.aof");
    chooseFolder("E:\\out");
    const std::vector<std::string> before = paths();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(c.path.size(), c.length);
        tk.messages.clear();
        chooseSource(c.path);
        EXPECT_EQ(paths(), before);
        EXPECT_EQ(tk.boxes[IDC_SOURCE], "C:\\work\\blink.aof");
        EXPECT_EQ(tk.boxes[IDC_DESTINATION], "E:\\out\\blink.abs");
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].text, "The path " + c.path +
                                           " is too long! Choose a file whose path has " + kPathLimit + ".");
        EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
}

// 3 + 200 + 1 + 51 + 4 = 259 characters with a directory of 202, so nothing is cut. The only
// message is the box's length message, since 259 is over 256.
TEST_F(MainDlgTest, SourceOf259CharactersIsTakenWhole) {
    const std::string path = "C:\\" + std::string(200, 'd') + "\\" + std::string(51, 'n') + ".aof";
    ASSERT_EQ(path.size(), 259u);
    chooseSource(path);
    EXPECT_EQ(dlg.m_strSource.str(), path);
    EXPECT_EQ(dlg.m_strDestName.str(), std::string(51, 'n') + ".abs");
    ASSERT_EQ(tk.messages.size(), 1u); // only the length message of the box
    EXPECT_EQ(tk.messages[0].text, "Please enter no more than 256 characters.");
}

// The lengths: 5 + 200 + 1 + 100 = 306, 3 + 257 = 260, and 3 + 255 = 258. Each refusal names a
// directory instead of a file and leaves the destination as it was.
TEST_F(MainDlgTest, FolderLongerThanTheDialogHoldsIsRefusedAndChangesNothing) {
    const struct {
        std::string folder;
        std::size_t length;
        const char* why;
    } cases[] = {
        {"/tmp/" + std::string(200, 'a') + "/" + std::string(100, 'b'), 306,
         "longer than the choosers hold"},
        {"E:\\" + std::string(257, 'o'), 260, "one character too many"},
        {"E:\\" + std::string(255, 'o'), 258, "a directory of 257 with its separator"},
    };
    chooseSource("C:\\work\\blink.aof");
    const std::vector<std::string> before = paths();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(c.folder.size(), c.length);
        tk.messages.clear();
        chooseFolder(c.folder);
        EXPECT_EQ(paths(), before);
        EXPECT_EQ(tk.boxes[IDC_DESTINATION], "C:\\work\\blink.abs");
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].text, "The path " + c.folder +
                                           " is too long! Choose a directory whose path has " +
                                           kPathLimit + ".");
        EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    // "/tmp/" plus 254 is exactly 259 characters and is expected to be taken, with the name joined
    // by '/'.
    chooseFolder("/tmp/" + std::string(254, 'o')); // 259 characters: taken
    EXPECT_EQ(dlg.m_strDestination.str(), "/tmp/" + std::string(254, 'o') + "/blink.abs");
}

// 3 + 247 + 6 = 256 characters, exactly the box limit: no message and no focus change.
TEST_F(MainDlgTest, SourceOfExactly256CharactersPasses) {
    const std::string path = "C:\\" + std::string(247, 'd') + "\\x.aof";
    ASSERT_EQ(path.size(), 256u);
    chooseSource(path);
    EXPECT_TRUE(tk.messages.empty());
    EXPECT_TRUE(tk.focused.empty());
}

// UpdateData(TRUE) reads the boxes into the members and stops at the first one that fails its
// length check. The source member already holds the 257 characters read, the destination keeps its
// value, and focus goes to the failing box.
TEST_F(MainDlgTest, OverlongTextInABoxStopsTheReadBackThere) {
    chooseSource("C:\\work\\blink.aof");
    tk.boxes[IDC_SOURCE] = std::string(257, 's');
    tk.boxes[IDC_DESTINATION] = "changed";
    CString before = dlg.m_strDestination;
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strSource.str(), std::string(257, 's'));
    EXPECT_EQ(dlg.m_strDestination, before); // not read after the failure
    EXPECT_EQ(tk.focused, std::vector<int>{IDC_SOURCE});
}

// --- converting ------------------------------------------------------------

TEST_F(MainDlgTest, ConvertWithoutASourceIsRefused) {
    // Without a source the converter must not be called at all; only the message is shown.
    dlg.OnCommand(IDC_CONVERT);
    EXPECT_TRUE(FakeConversion::calls.empty());
    ASSERT_EQ(tk.messages.size(), 1u);
    EXPECT_EQ(tk.messages[0].text, "You must choose the file.Please, press the button for it.");
    EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
}

#if !defined(_WIN32)
// A source that may never deliver data would hold the dialog in the
// conversion: it is refused before the library is called. Files, devices
// with data, and what the conversion refuses itself go on to it.
TEST_F(MainDlgTest, SourceThatMayNeverDeliverDataIsRefused) {
    // Binding the socket creates its entry at the path. copy stops one byte short of sun_path, so
    // the zeroed address keeps its terminating byte.
    support::TempDir dir;
    const std::string fifo = dir.file("fifo.aof"), socketPath = dir.file("socket.aof");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string& source : {fifo, socketPath}) {
        SCOPED_TRACE(source);
        tk.messages.clear();
        chooseSource(source);
        dlg.OnCommand(IDC_CONVERT);
        EXPECT_TRUE(FakeConversion::calls.empty());
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].text, "The file " + source +
                                            " is not a regular file but a pipe, a socket or a "
                                            "device, which could keep Tolvane waiting for data "
                                            "forever! Choose a regular file.");
        EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    // The socket is closed once its case has run; the remaining sources are a one-byte regular
    // file, /dev/zero, and a file that does not exist. Each of them must reach the converter
    // exactly once.
    close(listening);
    const std::string file = dir.file("blink.aof");
    support::writeFile(file, {0xC4});
    for (const std::string& source : {file, std::string("/dev/zero"), dir.file("none.aof")}) {
        SCOPED_TRACE(source);
        FakeConversion::calls.clear();
        chooseSource(source);
        dlg.OnCommand(IDC_CONVERT);
        EXPECT_EQ(FakeConversion::calls.size(), 1u);
    }
}
#endif

// Result 1 names the source, 2 names the destination, 3 and 4 share the format message, and every
// other value, up to 0xFFFFFFFF, gets the support message. The expected texts are compared exactly
// as the dialog spells them.
TEST_F(MainDlgTest, MessagePerResult) {
    const struct {
        unsigned result;
        const char* text;
        unsigned type;
    } cases[] = {
        {0, "The convertion completed successfully!", MB_OK | MB_ICONINFORMATION},
        {1, "Can't open C:\\work\\blink.aof file!", MB_OK | MB_ICONEXCLAMATION},
        {2, "Can't open E:\\out\\blink.abs file!", MB_OK | MB_ICONEXCLAMATION},
        {3, "File format error!", MB_OK | MB_ICONEXCLAMATION},
        {4, "File format error!", MB_OK | MB_ICONEXCLAMATION},
        {5, "Error!Please call support!", MB_OK | MB_ICONEXCLAMATION},
        {0x80000000u, "Error!Please call support!", MB_OK | MB_ICONEXCLAMATION},
        {0xFFFFFFFFu, "Error!Please call support!", MB_OK | MB_ICONEXCLAMATION},
    };
    chooseSource("C:\\work\\blink.aof");
    chooseFolder("E:\\out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        tk.messages.clear();
        FakeConversion::calls.clear();
        FakeConversion::result = c.result;
        dlg.OnCommand(IDC_CONVERT);
        ASSERT_EQ(FakeConversion::calls.size(), 1u);
        EXPECT_EQ(FakeConversion::calls[0],
                  std::make_pair(std::string("C:\\work\\blink.aof"), std::string("E:\\out\\blink.abs")));
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].text, c.text);
        EXPECT_EQ(tk.messages[0].type, c.type);
        EXPECT_EQ(tk.messages[0].caption, "Tolvane");
        // After any result the source stays chosen, so the next case converts again without
        // choosing.
        EXPECT_EQ(dlg.m_strSource.str(), "C:\\work\\blink.aof"); // ready to convert again
    }
}

// --- help ------------------------------------------------------------------

TEST(HelpIdTableTest, PairsControlsWithContextsAndEndsWithZeros) {
    // The table is flat: control id, then context, repeated, and ended by a pair of zeros; the
    // loop reads pair i at 2 * i and 2 * i + 1.
    const std::pair<int, std::uint32_t> expected[] = {
        {1002, 2}, {1003, 3}, {1004, 4}, {1005, 5}, {1001, 6}, {1000, 7}, {57670, 8}, {2, 9}, {0, 0},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(helpIdTable[2 * i], std::uint32_t(expected[i].first));
        EXPECT_EQ(helpIdTable[2 * i + 1], expected[i].second);
    }
}

// Every context the program asks the help engine for has its topic in the
// book: the controls' through the help-id table, and the two dialogs'.
TEST(HelpTopicsTest, EveryContextTheProgramAsksForHasItsTopic) {
    // Same order as asked below: the table's pairs first, then HID_BASE_RESOURCE + IDD_MAIN
    // (0x20066) and HID_BASE_RESOURCE + IDD_ABOUTBOX (0x20064).
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {2, "Source file"},
        {3, "Destination file"},
        {4, "Choose the source file"},
        {5, "Choose the destination directory"},
        {6, "Convert"},
        {7, "About"},
        {8, "Help"},
        {9, "Exit"},
        {0x20066, "The Ostrelle dialog"},
        {0x20064, "About Ostrelle"},
    };
    std::vector<std::uint32_t> asked;
    // Stops at the terminating zero id and looks each context up through helpContextOf instead of
    // reading it straight from the table.
    for (const std::uint32_t* pair = helpIdTable; pair[0] != 0; pair += 2)
        asked.push_back(helpContextOf(helpIdTable, static_cast<int>(pair[0])));
    asked.push_back(HID_BASE_RESOURCE + IDD_MAIN);
    asked.push_back(HID_BASE_RESOURCE + IDD_ABOUTBOX);
    std::vector<std::pair<std::uint32_t, std::string>> found;
    for (std::uint32_t context : asked) {
        SCOPED_TRACE(context);
        const HelpTopic* topic = findHelpTopic(context);
        ASSERT_NE(topic, nullptr);
        found.push_back({context, topic->title});
        EXPECT_NE(std::string(topic->page), "");
        // Every topic must have a page and more than 40 characters of text.
        EXPECT_GT(std::string(topic->text).size(), 40u) << "a sentence or two for a new user";
    }
    EXPECT_EQ(found, expected);
    // Context 0, the value of the terminating pair, has no topic.
    EXPECT_EQ(findHelpTopic(0), nullptr);
}

TEST_F(MainDlgTest, HelpRequestsOnControlsGoToTheEngineWithTheTable) {
    // The control id and the item handle are both set to IDC_SOURCE, since the toolkit takes
    // windows as int ids.
    HELPINFO onControl;
    onControl.iContextType = HELPINFO_WINDOW;
    onControl.iCtrlId = IDC_SOURCE;
    onControl.hItemHandle = IDC_SOURCE;
    EXPECT_TRUE(dlg.OnHelpInfo(onControl));
    HELPINFO onMenu = onControl;
    onMenu.iContextType = HELPINFO_MENUITEM;
    // OnHelpInfo still returns true when the engine fails, and no message comes up.
    tk.helpSucceeds = false; // the engine's result is not looked at
    EXPECT_TRUE(dlg.OnHelpInfo(onMenu));
    dlg.OnContextMenu(IDC_CONVERT, {10, 20});
    dlg.OnContextMenu(kNoWindow, {0, 0});

    // The table's address itself is expected as the data of the control request.
    const auto table = reinterpret_cast<std::uintptr_t>(helpIdTable);
    // Four requests but three engine calls: the menu-item request returns true without calling the
    // engine. The others are one call for the control under F1 and one for each context menu,
    // including the one with no window.
    ASSERT_EQ(tk.help.size(), 3u);
    EXPECT_EQ(tk.help[0].file, kHelpFile);
    EXPECT_EQ(tk.help[0].command, 0x0Cu);
    EXPECT_EQ(tk.help[0].data, table);
    EXPECT_EQ(tk.help[0].window, IDC_SOURCE);
    EXPECT_EQ(tk.help[1].command, 0x0Au);
    EXPECT_EQ(tk.help[1].window, IDC_CONVERT);
    EXPECT_EQ(tk.help[2].window, kNoWindow);
    EXPECT_TRUE(tk.messages.empty());
}

// --- the application shell -------------------------------------------------

class ShellTest : public ::testing::Test {
protected:
    // No dialog member: InitInstance creates the main dialog itself and runs it through the
    // toolkit's modal loop.
    FakeToolkit tk;
    CMainApp app{tk, kProgram};
};

TEST_F(ShellTest, InitInstanceRunsTheMainDialogOnceAndReturnsFalse) {
    // Runs while the main dialog is open: the app must already point at it, and IDCANCEL ends it.
    tk.whileOpen[IDD_MAIN] = [&](CDialog& dlg) {
        EXPECT_EQ(app.m_pMainWnd, &dlg);
        dlg.OnCommand(IDCANCEL); // Exit, Escape or closing the window
    };
    // FALSE after the dialog closes, the usual way for a dialog-based MFC application to end
    // instead of entering a message loop.
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_EQ(tk.dialogsRun, std::vector<unsigned>{IDD_MAIN});
    EXPECT_EQ(app.m_pszAppName.str(), "Tolvane");
    EXPECT_EQ(app.m_pszHelpFilePath.str(), kHelpFile);
}

TEST_F(ShellTest, InitDialogAddsTheAboutEntryAndTheIcons) {
    app.InitInstance();
    EXPECT_EQ(tk.systemMenu, (std::vector<std::pair<unsigned, std::string>>{
                                 {0, ""}, {0x10, "&About Tolvane..."}}));
    EXPECT_EQ(tk.icons, (std::vector<IconHandle>{IDI_MAIN, IDI_MAIN}));
}

TEST_F(ShellTest, ClosingLetsGoOfTheHelpFile) {
    // With no script the main dialog ends by itself, returning -1. On closing, the help engine is
    // called once with data 0 on the program's help file; when that call fails, the message is
    // shown.
    app.InitInstance();
    ASSERT_EQ(tk.help.size(), 1u);
    EXPECT_EQ(tk.help[0].command, 0x02u);
    EXPECT_EQ(tk.help[0].data, 0u);
    EXPECT_EQ(tk.help[0].file, kHelpFile);
    EXPECT_TRUE(tk.messages.empty());

    tk.help.clear();
    tk.helpSucceeds = false;
    app.InitInstance();
    ASSERT_EQ(tk.messages.size(), 1u);
    EXPECT_EQ(tk.messages[0].text, "Failed to launch help.");
}

TEST_F(ShellTest, SystemCommandsWithIdInTheAboutRangeOpenTheAboutBox) {
    // Ids from 0x10 to 0x1F open the about box and are not passed on; ids just outside that range,
    // such as 0x0F and 0x20, and others like 0xF060, go to default handling. The main dialog's
    // script is replaced on every round.
    for (unsigned id : {0x0Fu, 0x10u, 0x11u, 0x17u, 0x1Fu, 0x20u, 0xF060u, 0x110u}) {
        SCOPED_TRACE(id);
        tk.dialogsRun.clear();
        tk.defaultSysCommands.clear();
        tk.whileOpen[IDD_MAIN] = [id](CDialog& dlg) { dlg.OnSysCommand(id, 0); };
        app.InitInstance();
        const bool opensAbout = id >= 0x10 && id <= 0x1F;
        const std::vector<unsigned> run = opensAbout ? std::vector<unsigned>{IDD_MAIN, IDD_ABOUTBOX}
                                                     : std::vector<unsigned>{IDD_MAIN};
        EXPECT_EQ(tk.dialogsRun, run);
        const std::vector<unsigned> passedOn = opensAbout ? std::vector<unsigned>{} : std::vector<unsigned>{id};
        EXPECT_EQ(tk.defaultSysCommands, passedOn);
    }
}

// DoModal returns whatever button ended the about box. The about box is opened twice per round,
// once directly inside the main dialog's script and once through IDC_ABOUT; dialogsRun is cleared
// only at the top, so it holds both runs.
TEST_F(ShellTest, AboutButtonOpensTheBoxWhichClosesEitherWay) {
    for (int button : {IDOK, IDCANCEL}) {
        tk.dialogsRun.clear();
        int aboutResult = 0;
        tk.whileOpen[IDD_ABOUTBOX] = [button](CDialog& about) { about.OnCommand(button); };
        tk.whileOpen[IDD_MAIN] = [&](CDialog&) {
            CAboutDlg about;
            aboutResult = about.DoModal();
        };
        app.InitInstance();
        EXPECT_EQ(aboutResult, button);
        tk.whileOpen[IDD_MAIN] = [](CDialog& dlg) { dlg.OnCommand(IDC_ABOUT); };
        app.InitInstance();
        EXPECT_EQ(tk.dialogsRun, (std::vector<unsigned>{IDD_MAIN, IDD_ABOUTBOX, IDD_MAIN, IDD_ABOUTBOX}));
    }
}

// F1 in the about box asks for its own context even though the item under it is IDOK. The help
// button of the main dialog asks for the main dialog's context, and the third engine call comes
// from closing.
TEST_F(ShellTest, HelpButtonAndF1InTheAboutBoxShowTheirDialogsTopics) {
    HELPINFO f1;
    f1.hItemHandle = IDOK;
    tk.whileOpen[IDD_ABOUTBOX] = [&](CDialog& about) { about.OnHelpInfo(f1); };
    tk.whileOpen[IDD_MAIN] = [](CDialog& dlg) {
        dlg.OnCommand(ID_HELP);
        dlg.OnCommand(IDC_ABOUT);
    };
    app.InitInstance();
    ASSERT_EQ(tk.help.size(), 3u); // then HELP_QUIT
    EXPECT_EQ(tk.help[0].command, 0x01u);
    EXPECT_EQ(tk.help[0].data, 0x20066u);
    EXPECT_EQ(tk.help[0].file, kHelpFile);
    EXPECT_EQ(tk.help[1].command, 0x01u);
    EXPECT_EQ(tk.help[1].data, 0x20064u);
    EXPECT_TRUE(tk.messages.empty());
}

// Checked inside the script, while the dialog is still open, because closing with a failing engine
// adds a second message.
TEST_F(ShellTest, HelpButtonWithoutAHelpBookSaysSo) {
    tk.helpSucceeds = false;
    tk.whileOpen[IDD_MAIN] = [&](CDialog& dlg) {
        dlg.OnCommand(ID_HELP);
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].text, "Failed to launch help.");
        EXPECT_EQ(tk.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    };
    app.InitInstance();
}

// The expected values fit (width - 32 + 1) / 2 with C++ division, which truncates toward zero: 36
// gives 5 / 2 = 2, 30 gives -1 / 2 = 0, and 29 gives -2 / 2 = -1.
TEST(IconPositionTest, CentresWithTruncatingDivision) {
    const struct {
        int width;
        int x;
    } cases[] = {{36, 2}, {30, 0}, {29, -1}, {32, 0}, {100, 34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(iconPosition({c.width, c.width}, {32, 32}).x, c.x);
        EXPECT_EQ(iconPosition({c.width, c.width}, {32, 32}).y, c.x);
    }
}

// Not minimised, the dialog leaves painting to the default and draws nothing. Minimised with a 29
// x 36 client area, the icon goes to ((29 - 31) / 2, (36 - 31) / 2) = (-1, 2).
TEST_F(MainDlgTest, PaintsTheIconOnlyWhileMinimised) {
    tk.client = {29, 36};
    dlg.OnPaint();
    EXPECT_FALSE(tk.drawnAt);
    EXPECT_EQ(tk.defaultPaints, 1);

    tk.iconic = true;
    dlg.OnPaint();
    ASSERT_TRUE(tk.drawnAt);
    EXPECT_EQ(tk.drawnAt->x, -1);
    EXPECT_EQ(tk.drawnAt->y, 2);
    EXPECT_EQ(dlg.OnQueryDragIcon(), IconHandle(IDI_MAIN));
}

// The exclamation icon is added only for OK, OK-Cancel, Yes-No and Yes-No-Cancel boxes that ask
// for no icon; Retry-Cancel and Abort-Retry-Ignore stay without one, and an icon that was asked
// for is kept.
TEST_F(MainDlgTest, MessageBoxAddsTheExclamationOnlyWhereTheFrameworkDoes) {
    const struct {
        unsigned asked;
        unsigned shown;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
    };
    for (const auto& c : cases) {
        tk.messages.clear();
        AfxMessageBox("x", c.asked);
        ASSERT_EQ(tk.messages.size(), 1u);
        EXPECT_EQ(tk.messages[0].type, c.shown) << c.asked;
    }
}

} // namespace
