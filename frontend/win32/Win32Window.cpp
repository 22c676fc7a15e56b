#include "Win32Window.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <vector>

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

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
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

void setWindowText(Handle window, const std::string& text) {
    SetWindowTextA(hwnd(window), text.c_str());
}

// The limit binds typing only; the program may still set a longer text.
void limitText(Handle edit, int maxChars) {
    SendMessageA(hwnd(edit), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

void focusAndSelectAll(Handle edit) {
    SetFocus(hwnd(edit));
    SendMessageA(hwnd(edit), EM_SETSEL, 0, -1);
}

bool openFileDialog(Handle owner, const std::string& filter, const std::string& defaultExtension,
                    unsigned flags, const std::string& title, std::string& path) {
    // "Name|pattern" becomes "Name\0pattern\0", ended by one more NUL.
    std::string filters = filter;
    for (char& c : filters)
        if (c == '|')
            c = '\0';
    filters.append(2, '\0');
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd(owner);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (!GetOpenFileNameA(&ofn))
        return false;
    path = file;
    return true;
}

bool browseForFolder(Handle owner, const std::string& title, unsigned flags, std::string& path) {
    char displayName[MAX_PATH] = ""; // filled in by the browser, not used
    BROWSEINFOA bi{};
    bi.hwndOwner = hwnd(owner);
    bi.pidlRoot = nullptr; // the desktop
    bi.pszDisplayName = displayName;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = flags;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&bi);
    if (!item)
        return false;
    char folder[MAX_PATH] = "";
    const bool hasPath = SHGetPathFromIDListA(item, folder) != FALSE;
    CoTaskMemFree(item);
    if (!hasPath)
        return false;
    path = folder;
    return true;
}

int messageBox(Handle owner, const std::string& text, const std::string& caption, unsigned type) {
    return MessageBoxA(hwnd(owner), text.c_str(), caption.c_str(), type);
}

bool winHelp(Handle window, const std::string& helpFile, unsigned command, std::uintptr_t data) {
    return WinHelpA(hwnd(window), helpFile.c_str(), command, data) != FALSE;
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

} // namespace win32
