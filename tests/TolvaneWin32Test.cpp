// The Win32 backend's own behaviour, on real windows under the system (wine
// here): the edit boxes that keep the caret through an undone change, and
// the paths that the choosers hand over in the system's code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Win32Window.h"

namespace {

win32::Handle handle(HWND window) { return reinterpret_cast<win32::Handle>(window); }

std::pair<DWORD, DWORD> selection(HWND edit) {
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
}

// A typed change is undone by writing back the text the program wrote
// there last, as the dialog does at once: the caret and the selection stay
// where the user had them.
TEST(Win32EditBoxes, UndoneChangesKeepTheCaretAndTheSelection) {
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 60, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(parent, nullptr);
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 380, 24,
                              parent, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    win32::adoptEditBoxes(handle(parent));
    const std::string path = "C:\\work\\blink.aof";
    win32::setWindowText(handle(edit), path);
    const struct {
        const char* change;
        DWORD from, to;
        UINT message;
        WPARAM key;
    } cases[] = {
        {"an insertion at the caret", 5, 5, WM_CHAR, 'x'},
        {"typing over a selection", 11, 15, WM_CHAR, 'y'},
        {"a deletion", 3, 3, WM_KEYDOWN, VK_DELETE},
        {"a cut", 2, 6, WM_CUT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        SendMessageA(edit, EM_SETSEL, c.from, c.to);
        SendMessageA(edit, c.message, c.key, 0);
        EXPECT_NE(win32::windowText(handle(edit)), path); // the change took place
        win32::setWindowText(handle(edit), path);
        EXPECT_EQ(win32::windowText(handle(edit)), path);
        EXPECT_EQ(selection(edit), std::make_pair(c.from, c.to));
    }
    DestroyWindow(parent);
}

// A chosen path goes into the system's code page (1252 in the tests' wine
// prefix) only when each of its characters has a place there: a look-alike
// or a '?' would name another file, or none.
TEST(Win32Choosers, PathsOutsideTheCodePageAreRecognised) {
    ASSERT_EQ(win32::codePage(), 1252u);
    const struct {
        const wchar_t* path;
        win32::Choice choice;
        const char* narrow;
    } cases[] = {
        {L"C:\\work\\blink.aof", win32::Choice::Chosen, "C:\\work\\blink.aof"},
        {L"C:\\\u00E9t\u00E9\\blink.aof", win32::Choice::Chosen, "C:\\\xE9t\xE9\\blink.aof"},
        {L"C:\\caf\u0113\\blink.aof", win32::Choice::OutsideCodePage, "C:\\caf?\\blink.aof"},
        {L"C:\\\u0434\u0438\u0440\\a.aof", win32::Choice::OutsideCodePage, "C:\\???\\a.aof"},
    };
    for (const auto& c : cases) {
        std::string narrow;
        EXPECT_EQ(win32::toCodePage(c.path, narrow), c.choice) << c.narrow;
        EXPECT_EQ(narrow, c.narrow);
    }
}

} // namespace
