#include "MessagePresenter.h"

#include <atomic>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#endif

namespace platform {
namespace {
std::atomic<MessagePresenter> installed{nullptr};

#if defined(_WIN32)
// A message box with the OK button and the exclamation icon (what a box
// asked for without an icon gets), captioned with the running program's file
// name without its extension, and owned by the program's active window so
// that the window waits for it.
void showMessageBox(const char* text) {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* name = path;
    if (length > 0 && length < MAX_PATH) {
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        if (char* dot = std::strrchr(path, '.'); dot && dot > name)
            *dot = '\0';
    }
    MessageBoxA(GetActiveWindow(), text, name, MB_OK | MB_ICONEXCLAMATION);
}
#endif

void presentByDefault(const char* text) {
#if defined(_WIN32)
    showMessageBox(text);
#else
    writeToStandardError(text);
#endif
}
} // namespace

void setMessagePresenter(MessagePresenter presenter) { installed = presenter; }

void presentMessage(const char* text) {
    if (MessagePresenter presenter = installed.load())
        presenter(text);
    else
        presentByDefault(text);
}

void writeToStandardError(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

} // namespace platform
