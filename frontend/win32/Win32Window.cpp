#include "Win32Window.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "WindowPlacement.h"

namespace win32 {
namespace {

HWND hwnd(Handle h) { return reinterpret_cast<HWND>(h); }
Handle handle(const void* p) { return reinterpret_cast<Handle>(p); }

DialogEvents* eventsOf(HWND dialog) {
    return reinterpret_cast<DialogEvents*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Both templates put their dialog at 0,0 and carry no centring style, so a
// dialog is centred when it opens: over its owner, or on the screen's work
// area when it has none.
void centre(HWND dialog) {
    RECT area;
    if (HWND owner = GetWindow(dialog, GW_OWNER); owner && !IsIconic(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT self;
    GetWindowRect(dialog, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void closeHelpPopup();

// What an edit box of a dialog keeps between a change by the user and the
// program putting its text back: the text the program wrote last, and the
// selection before the user's latest change.
struct EditMemory {
    std::string written;
    DWORD from = 0;
    DWORD to = 0;
};

// The window property that holds an edit box's memory.
const char kEditMemory[] = "TolvaneEditMemory";

// The messages with which a change by the user begins, before the text
// changes.
bool startsAChange(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        return true;
    default:
        return false;
    }
}

// An edit control answers a right click with a menu of its own; the dialog's
// edit boxes pass it on to the dialog instead, whose right click shows help.
// And they note their selection before each change by the user.
LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR data) {
    auto* memory = reinterpret_cast<EditMemory*>(data);
    if (message == WM_CONTEXTMENU)
        return SendMessageA(GetParent(edit), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), lParam);
    if (startsAChange(message))
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&memory->from),
                     reinterpret_cast<LPARAM>(&memory->to));
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, editProc, 0);
        RemovePropA(edit, kEditMemory);
        delete memory;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool isEdit(HWND control) {
    char kind[8] = "";
    GetClassNameA(control, kind, sizeof kind);
    return lstrcmpiA(kind, "Edit") == 0;
}

BOOL CALLBACK passContextMenuOn(HWND control, LPARAM) {
    if (isEdit(control)) {
        auto* memory = new EditMemory;
        SetPropA(control, kEditMemory, memory);
        SetWindowSubclass(control, editProc, 0, reinterpret_cast<DWORD_PTR>(memory));
    }
    return TRUE;
}

EditMemory* memoryOf(HWND edit) { return static_cast<EditMemory*>(GetPropA(edit, kEditMemory)); }

} // namespace

void adoptEditBoxes(Handle window) { EnumChildWindows(hwnd(window), passContextMenuOn, 0); }

namespace {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        adoptEditBoxes(handle(dialog));
        const bool defaultFocus = eventsOf(dialog)->initDialog(handle(dialog));
        centre(dialog);
        return defaultFocus ? TRUE : FALSE;
    }
    DialogEvents* events = eventsOf(dialog);
    if (!events)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        switch (HIWORD(wParam)) {
        case BN_CLICKED: // also Enter, Escape and closing, as IDOK or IDCANCEL
            events->command(LOWORD(wParam), false);
            return TRUE;
        case EN_CHANGE:
            events->command(LOWORD(wParam), true);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        events->help(info->iContextType == HELPINFO_WINDOW, info->iCtrlId,
                     handle(info->hItemHandle), static_cast<std::uint32_t>(info->dwContextId),
                     info->MousePos.x, info->MousePos.y);
        return TRUE;
    }
    case WM_CONTEXTMENU:
        events->contextMenu(static_cast<Handle>(wParam), GET_X_LPARAM(lParam),
                            GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_SYSCOMMAND:
        return events->sysCommand(static_cast<unsigned>(wParam), lParam) ? TRUE : FALSE;
    case WM_PAINT: {
        if (!IsIconic(dialog))
            return events->paint(0) ? TRUE : FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        events->paint(handle(dc));
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_ACTIVATE: // a help pop-up goes when its dialog is left
        if (LOWORD(wParam) == WA_INACTIVE)
            closeHelpPopup();
        return FALSE;
    case WM_QUERYDRAGICON: // answered by the return value itself
        return static_cast<INT_PTR>(events->dragIcon());
    case WM_DESTROY:
        events->destroy();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int runDialog(unsigned templateId, Handle owner, DialogEvents& events) {
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                           hwnd(owner), dialogProc,
                                           reinterpret_cast<LPARAM>(&events));
    return static_cast<int>(result);
}

void endDialog(Handle dialog, int result) { EndDialog(hwnd(dialog), result); }

bool isIconic(Handle window) { return window && IsIconic(hwnd(window)); }

Handle controlWindow(Handle dialog, int id) { return handle(GetDlgItem(hwnd(dialog), id)); }

int controlId(Handle dialog, Handle window) {
    if (!window || window == dialog || GetParent(hwnd(window)) != hwnd(dialog))
        return 0;
    return GetDlgCtrlID(hwnd(window));
}

std::string windowText(Handle window) {
    const int length = GetWindowTextLengthA(hwnd(window));
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(hwnd(window), text.data(), length + 1);
    return std::string(text.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

// When the text is the one the program wrote there last, a change by the
// user is being undone: the caret and the selection go back to where they
// were before that change.
void setWindowText(Handle window, const std::string& text) {
    EditMemory* memory = memoryOf(hwnd(window));
    const bool undo = memory && text == memory->written;
    SetWindowTextA(hwnd(window), text.c_str());
    if (memory)
        memory->written = text;
    if (undo)
        SendMessageA(hwnd(window), EM_SETSEL, memory->from, memory->to);
}

// The limit binds typing only; the program may still set a longer text.
void limitText(Handle edit, int maxChars) {
    SendMessageA(hwnd(edit), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

void focusAndSelectAll(Handle edit) {
    SetFocus(hwnd(edit));
    SendMessageA(hwnd(edit), EM_SETSEL, 0, -1);
}

namespace {

std::wstring fromCodePage(const std::string& text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), size,
                                                                    nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

} // namespace

Choice toCodePage(const wchar_t* path, std::string& narrow) {
    const bool utf8 = GetACP() == CP_UTF8; // every character has its bytes then
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL replaced = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, flags, path, -1, nullptr, 0, nullptr,
                                         utf8 ? nullptr : &replaced);
    std::vector<char> bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, flags, path, -1, bytes.data(), size, nullptr, nullptr);
    narrow = bytes.data();
    return replaced ? Choice::OutsideCodePage : Choice::Chosen;
}

unsigned codePage() { return GetACP(); }

// The chooser works in UTF-16, as the system does, so that a path that the
// code page cannot hold is seen and refused rather than altered.
Choice openFileDialog(Handle owner, const std::string& filter, const std::string& defaultExtension,
                      unsigned flags, const std::string& title, std::string& path) {
    // "Name|pattern" becomes "Name\0pattern\0", ended by one more NUL.
    std::wstring filters = fromCodePage(filter);
    for (wchar_t& c : filters)
        if (c == L'|')
            c = L'\0';
    filters.append(2, L'\0');
    const std::wstring wideTitle = fromCodePage(title);
    const std::wstring extension = fromCodePage(defaultExtension);
    // Room for any path the chooser may return, so that one longer than the
    // dialog holds comes back whole to be refused, rather than failing the
    // chooser without a word.
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd(owner);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = title.empty() ? nullptr : wideTitle.c_str();
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : extension.c_str();
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&ofn))
        return Choice::Cancelled;
    return toCodePage(file.data(), path);
}

Choice browseForFolder(Handle owner, const std::string& title, unsigned flags, std::string& path) {
    wchar_t displayName[MAX_PATH] = L""; // filled in by the browser, not used
    const std::wstring wideTitle = fromCodePage(title);
    BROWSEINFOW bi{};
    bi.hwndOwner = hwnd(owner);
    bi.pidlRoot = nullptr; // the desktop
    bi.pszDisplayName = displayName;
    bi.lpszTitle = wideTitle.c_str();
    bi.ulFlags = flags;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
    if (!item)
        return Choice::Cancelled;
    wchar_t folder[MAX_PATH] = L"";
    const bool hasPath = SHGetPathFromIDListW(item, folder) != FALSE;
    CoTaskMemFree(item);
    if (!hasPath)
        return Choice::Cancelled;
    return toCodePage(folder, path);
}

int messageBox(Handle owner, const std::string& text, const std::string& caption, unsigned type) {
    return MessageBoxA(hwnd(owner), text.c_str(), caption.c_str(), type);
}

namespace {

// hhctrl.ocx's entry, loaded at the first request for a help page. It stays
// loaded until the process ends: its windows may outlive any object here.
using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
constexpr UINT HH_DISPLAY_TOPIC = 0x0000, HH_CLOSE_ALL = 0x0012;
HtmlHelpFunction htmlHelpEngine = nullptr;

bool loadHtmlHelp() {
    if (!htmlHelpEngine)
        if (HMODULE engine = LoadLibraryA("hhctrl.ocx"))
            htmlHelpEngine = reinterpret_cast<HtmlHelpFunction>(
                reinterpret_cast<void*>(GetProcAddress(engine, "HtmlHelpA")));
    return htmlHelpEngine != nullptr;
}

// --- a control's help pop-up ---------------------------------------------

const char* const kPopupClass = "TolvaneHelpPopup";

// What the pop-up shows, in the fonts it shows it in.
struct PopupContent {
    PopupContent(const std::string& title, const std::string& text, const LOGFONTA& font)
        : title(title), text(text), textFont(CreateFontIndirectA(&font)) {
        LOGFONTA bold = font;
        bold.lfWeight = FW_BOLD;
        titleFont = CreateFontIndirectA(&bold);
    }
    ~PopupContent() {
        DeleteObject(titleFont);
        DeleteObject(textFont);
    }
    PopupContent(const PopupContent&) = delete;
    PopupContent& operator=(const PopupContent&) = delete;

    std::string title;
    std::string text;
    HFONT textFont;
    HFONT titleFont;
    int margin = 0;
    int width = 0; // of the text
};

// The pop-up on the screen, if any, what it shows, and the hook that closes
// it at the next key or click in a dialog.
HWND helpPopup = nullptr;
std::unique_ptr<PopupContent> popupShown;
HHOOK popupHook = nullptr;

bool isKeyOrClick(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

// Sees every message of a dialog's modal loop before the dialog manager: a
// key or click anywhere, the pop-up included, closes the pop-up and does
// nothing else. The pop-up itself never takes the keyboard, so that its
// dialog stays active under it.
LRESULT CALLBACK closePopupOnInput(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && helpPopup && isKeyOrClick(msg->message)) {
        closeHelpPopup();
        return TRUE;
    }
    return CallNextHookEx(popupHook, code, wParam, lParam);
}

// Draws the title, half an empty line, then the text, within `area`, and
// returns the height they take; with DT_CALCRECT only measures.
int layOutPopup(HDC dc, const PopupContent& content, const RECT& area, UINT flags) {
    const UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | flags;
    HGDIOBJ previous = SelectObject(dc, content.titleFont);
    RECT title = area;
    const int titleHeight = DrawTextA(dc, content.title.c_str(), -1, &title, format);
    SelectObject(dc, content.textFont);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    RECT text = area;
    text.top = area.top + titleHeight + metrics.tmHeight / 2;
    const int textHeight = DrawTextA(dc, content.text.c_str(), -1, &text, format);
    SelectObject(dc, previous);
    return text.top - area.top + textHeight;
}

LRESULT CALLBACK popupProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
    const PopupContent* content = popupShown.get();
    switch (message) {
    case WM_PAINT: {
        if (!content)
            break;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(popup, &ps);
        RECT area;
        GetClientRect(popup, &area);
        FillRect(dc, &area, GetSysColorBrush(COLOR_INFOBK));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        InflateRect(&area, -content->margin, -content->margin);
        layOutPopup(dc, *content, area, 0);
        EndPaint(popup, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE: // a click closes it rather than activating it
        return MA_NOACTIVATE;
    case WM_NCDESTROY:
        if (helpPopup == popup) {
            helpPopup = nullptr;
            popupShown.reset();
            UnhookWindowsHookEx(popupHook);
            popupHook = nullptr;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(popup, message, wParam, lParam);
}

void registerPopupClass() {
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DROPSHADOW | CS_SAVEBITS;
        wc.lpfnWndProc = popupProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
        wc.lpszClassName = kPopupClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
}

void closeHelpPopup() {
    if (helpPopup)
        DestroyWindow(helpPopup);
}

// In the dialog's own font (the title in bold), so that the pop-up reads
// like its dialog and scales with it.
std::unique_ptr<PopupContent> popupContent(HWND dialog, const std::string& title,
                                           const std::string& text) {
    LOGFONTA font{};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (!dialogFont || !GetObjectA(dialogFont, sizeof font, &font)) {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        font = metrics.lfMessageFont;
    }
    auto content = std::make_unique<PopupContent>(title, text, font);
    RECT units{4, 4, 200, 0}; // dialog units: a margin, and the width of the text
    MapDialogRect(dialog, &units);
    content->margin = units.left;
    content->width = units.right;
    return content;
}

} // namespace

namespace {

// The engine's window as it was shown last; it may have been closed since.
HWND helpWindow = nullptr;

ScreenRect screenRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Moves a new help window beside the `dialogs` on the screen, made smaller
// where the screen has not room enough for it (sizes at 96 dots per inch,
// scaled to the screen).
void placeBesideDialogs(HWND help, const std::vector<Handle>& dialogs) {
    RECT around{};
    for (Handle dialog : dialogs) {
        RECT r;
        if (GetWindowRect(hwnd(dialog), &r))
            UnionRect(&around, &around, &r);
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (IsRectEmpty(&around) ||
        !GetMonitorInfoA(MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const ScreenRect placed = placeBeside(
        screenRect(around), scaled(helpWindow::width), scaled(helpWindow::height),
        screenRect(monitor.rcWork), scaled(helpWindow::gap), scaled(helpWindow::leastWidth),
        scaled(helpWindow::leastHeight));
    SetWindowPos(help, nullptr, placed.left, placed.top, placed.width(), placed.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

bool showHelpPage(const std::vector<Handle>& dialogs, const std::string& helpFile,
                  const std::string& page) {
    if (GetFileAttributesA(helpFile.c_str()) == INVALID_FILE_ATTRIBUTES || !loadHtmlHelp())
        return false;
    const bool open = helpWindow && IsWindow(helpWindow) && IsWindowVisible(helpWindow);
    // Owned by no window: a window owned by the dialog would stay above it.
    const std::string topic = helpFile + "::/" + page;
    HWND shown = htmlHelpEngine(nullptr, topic.c_str(), HH_DISPLAY_TOPIC, 0);
    if (!shown)
        return false;
    if (!open || shown != helpWindow)
        placeBesideDialogs(shown, dialogs);
    helpWindow = shown;
    return true;
}

void showHelpPopup(Handle control, const std::string& title, const std::string& text) {
    closeHelpPopup();
    registerPopupClass();
    HWND dialog = GetAncestor(hwnd(control), GA_ROOT);
    std::unique_ptr<PopupContent> content = popupContent(dialog, title, text);

    HDC dc = GetDC(nullptr);
    const RECT measure{0, 0, content->width, 0};
    const int width = content->width + 2 * content->margin;
    const int height = layOutPopup(dc, *content, measure, DT_CALCRECT) + 2 * content->margin;
    ReleaseDC(nullptr, dc);

    // Below the control, kept on its screen.
    RECT beside;
    GetWindowRect(hwnd(control), &beside);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(hwnd(control), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, 0);
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    int x = beside.left, y = beside.bottom + 2;
    if (y + frameHeight > area.bottom)
        y = beside.top - 2 - frameHeight;
    x = x + frameWidth > area.right ? area.right - frameWidth : x;
    x = x < area.left ? area.left : x;
    y = y < area.top ? area.top : y;

    popupShown = std::move(content);
    helpPopup = CreateWindowExA(WS_EX_NOACTIVATE, kPopupClass, title.c_str(), WS_POPUP | WS_BORDER, x, y,
                                frameWidth, frameHeight, dialog, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (!helpPopup) {
        popupShown.reset();
        return;
    }
    popupHook = SetWindowsHookExA(WH_MSGFILTER, closePopupOnInput, nullptr, GetCurrentThreadId());
    ShowWindow(helpPopup, SW_SHOWNOACTIVATE);
}

bool contextHelpMenu(Handle owner, Handle control) {
    enum : UINT { kWhatsThis = 1, kCopy, kSelectAll };
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return false;
    AppendMenuA(menu, MF_STRING, kWhatsThis, "&What's This?");
    HWND edit = control && isEdit(hwnd(control)) ? hwnd(control) : nullptr;
    if (edit) {
        DWORD from = 0, to = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | (from == to ? MF_GRAYED : 0), kCopy, "&Copy");
        AppendMenuA(menu, MF_STRING, kSelectAll, "Select &All");
    }
    // At the pointer where it is on the control (a right click), else at the
    // control (asked for from the keyboard: Shift+F10, the Menu key).
    POINT at;
    GetCursorPos(&at);
    RECT area;
    if (control && GetWindowRect(hwnd(control), &area) && !PtInRect(&area, at))
        at = {area.left, area.bottom};
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd(owner), nullptr));
    DestroyMenu(menu);
    if (chosen == kCopy)
        SendMessageA(edit, WM_COPY, 0, 0);
    if (chosen == kSelectAll) {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    return chosen == kWhatsThis;
}

void closeHelp() {
    closeHelpPopup();
    if (htmlHelpEngine)
        htmlHelpEngine(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

Handle loadIcon(unsigned iconId) {
    return handle(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId)));
}

void setIcons(Handle window, Handle big, Handle small) {
    SendMessageA(hwnd(window), WM_SETICON, ICON_BIG, static_cast<LPARAM>(big));
    SendMessageA(hwnd(window), WM_SETICON, ICON_SMALL, static_cast<LPARAM>(small));
}

bool hasSystemMenu(Handle window) { return GetSystemMenu(hwnd(window), FALSE) != nullptr; }

void appendSystemMenuSeparator(Handle window) {
    AppendMenuA(GetSystemMenu(hwnd(window), FALSE), MF_SEPARATOR, 0, nullptr);
}

void appendSystemMenuItem(Handle window, unsigned commandId, const std::string& text) {
    AppendMenuA(GetSystemMenu(hwnd(window), FALSE), MF_STRING, commandId, text.c_str());
}

void eraseIconBackground(Handle window, Handle paintDC) {
    SendMessageA(hwnd(window), WM_ICONERASEBKGND, static_cast<WPARAM>(paintDC), 0);
}

void clientSize(Handle window, int& width, int& height) {
    RECT rect{};
    GetClientRect(hwnd(window), &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

void iconSize(int& width, int& height) {
    width = GetSystemMetrics(SM_CXICON);
    height = GetSystemMetrics(SM_CYICON);
}

void drawIcon(Handle paintDC, Handle icon, int x, int y) {
    DrawIcon(reinterpret_cast<HDC>(paintDC), x, y, reinterpret_cast<HICON>(icon));
}

std::string programPath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

void initialiseShell() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

namespace {
// `wide` in the code page; false when a character has no place in it.
bool inCodePage(const std::wstring& wide, std::string& narrow) {
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr,
                                         0, nullptr, &lost);
    std::vector<char> bytes(static_cast<std::size_t>(size > 0 ? size : 1));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, bytes.data(), size,
                        nullptr, &lost);
    narrow = bytes.data();
    return !lost;
}
} // namespace

std::vector<std::string> programArguments(std::string& unheld) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return args;
    for (int i = 1; i < count; ++i) {
        std::wstring word = words[i];
        if (!word.empty() && word[0] != L'-') {
            const DWORD needed = GetFullPathNameW(word.c_str(), 0, nullptr, nullptr);
            std::wstring full(needed, L'\0');
            const DWORD length = needed ? GetFullPathNameW(word.c_str(), needed, full.data(), nullptr) : 0;
            if (length > 0 && length < needed)
                word.assign(full, 0, length);
        }
        std::string narrow;
        if (!inCodePage(word, narrow)) {
            unheld = narrow;
            break;
        }
        args.push_back(narrow);
    }
    LocalFree(words);
    return args;
}

} // namespace win32
