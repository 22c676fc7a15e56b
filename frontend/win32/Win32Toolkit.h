// The Win32 backend of Tolvane's dialogs: the dialog templates, choosers,
// message boxes and help engine of Windows itself, from the program's
// resources (Tolvane.rc).
#ifndef TOLVANE_WIN32_TOOLKIT_H
#define TOLVANE_WIN32_TOOLKIT_H

#include <memory>
#include <string>
#include <vector>

#include "Toolkit.h"
#include "Win32Window.h"

class Win32Toolkit : public Toolkit {
public:
    Win32Toolkit();
    ~Win32Toolkit() override;

    int runModal(CDialog& dialog) override;
    void endDialog(CDialog& dialog, int result) override;
    bool chooseFile(const FileOpenRequest& request, CString& path) override;
    bool chooseFolder(const FolderRequest& request, CString& path) override;
    int messageBox(const CString& text, const CString& caption, unsigned type) override;
    CString windowText(int controlId) override;
    void setWindowText(int controlId, const CString& text) override;
    void limitText(int controlId, int maxChars) override;
    void focusAndSelectAll(int controlId) override;
    bool winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                 int window) override;
    IconHandle loadIcon(unsigned iconId) override;
    void setIcons(IconHandle big, IconHandle small) override;
    bool hasSystemMenu() override;
    void appendSystemMenuSeparator() override;
    void appendSystemMenuItem(unsigned commandId, const CString& text) override;
    void defaultSysCommand(unsigned commandId, std::intptr_t param) override;
    bool isIconic() override;
    void eraseIconBackground() override;
    Point clientSize() override;
    Point iconSize() override;
    void drawIcon(IconHandle icon, int x, int y) override;
    void defaultPaint() override;

    class Running; // one dialog window on the screen

private:
    friend class Running;
    win32::Handle top() const;
    win32::Handle window(int controlId) const;

    std::vector<Running*> running_;
};

// The refusal of a path with characters outside the code page: `what` is
// "file" or "directory".
CString outsideCodePageText(const std::string& path, const char* what);

#endif
