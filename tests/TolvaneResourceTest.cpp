// The resources compiled into Tolvane.exe, read back from the program file
// the way the system reads them: the two dialog templates agree with the
// tables the other backends build their windows from (Resources.cpp), with
// the window and control styles that the Windows program must carry; the
// string, the icons and the manifest are as the program needs them. And the
// version records of the three shipped files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The project's ids first: <windows.h> defines some of the same names as
// macros with the same values.
#include "MarlockVersion.h"
#include "Resource.h"
#include "Resources.h"

#include <windows.h>

namespace {

// A file beside this test program: the build puts the shipped files there.
std::string besideThisProgram(const char* name) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::string programPath() { return besideThisProgram(TOLVANE_PROGRAM); }

class ProgramResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (module_)
            FreeLibrary(module_);
    }
    void SetUp() override { ASSERT_NE(module_, nullptr) << programPath(); }

    static std::vector<std::uint8_t> resource(unsigned id, LPCSTR type) {
        HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
        if (!found)
            return {};
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, found)));
        return std::vector<std::uint8_t>(data, data + SizeofResource(module_, found));
    }

    static HMODULE module_;
};
HMODULE ProgramResources::module_ = nullptr;

// Reads a dialog template, classic or extended, as the dialog manager does.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint16_t word() { return read<std::uint16_t>(); }
    std::uint32_t dword() { return read<std::uint32_t>(); }
    std::int16_t coordinate() { return read<std::int16_t>(); }
    // A string, or an ordinal written as "#number".
    std::string text() {
        if (peekWord() == 0xFFFF) {
            word();
            return "#" + std::to_string(word());
        }
        std::string s;
        for (std::uint16_t c = word(); c != 0; c = word())
            s += static_cast<char>(c);
        return s;
    }
    void alignToDword() { at_ = (at_ + 3) & ~std::size_t(3); }
    bool overrun() const { return overrun_; }

private:
    std::uint16_t peekWord() const {
        return at_ + 2 <= bytes_.size() ? std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8) : 0;
    }
    template <typename T> T read() {
        if (at_ + sizeof(T) > bytes_.size()) {
            overrun_ = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= std::uint64_t(bytes_[at_ + i]) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(v);
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
    bool overrun_ = false;
};

struct Control {
    std::uint32_t style, exStyle;
    int x, y, cx, cy, id;
    std::string windowClass, text;
};

struct Dialog {
    bool extended = false;
    std::uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, font;
    int pointSize = 0;
    std::vector<Control> controls;
};

Dialog readDialog(const std::vector<std::uint8_t>& bytes) {
    TemplateReader r(bytes);
    Dialog d;
    const std::uint16_t version = r.word();
    d.extended = version == 1 && r.word() == 0xFFFF;
    if (d.extended) {
        r.dword(); // help id
        d.exStyle = r.dword();
        d.style = r.dword();
    } else {
        d.style = version | std::uint32_t(r.word()) << 16;
        d.exStyle = r.dword();
    }
    const int count = r.word();
    d.x = r.coordinate(), d.y = r.coordinate(), d.cx = r.coordinate(), d.cy = r.coordinate();
    r.text(); // menu
    r.text(); // window class
    d.caption = r.text();
    if (d.style & DS_SETFONT) {
        d.pointSize = r.word();
        if (d.extended) {
            r.word(); // weight
            r.word(); // italic, character set
        }
        d.font = r.text();
    }
    for (int i = 0; i < count && !r.overrun(); ++i) {
        r.alignToDword();
        Control c{};
        if (d.extended) {
            r.dword(); // help id
            c.exStyle = r.dword();
            c.style = r.dword();
        } else {
            c.style = r.dword();
            c.exStyle = r.dword();
        }
        c.x = r.coordinate(), c.y = r.coordinate(), c.cx = r.coordinate(), c.cy = r.coordinate();
        c.id = d.extended ? static_cast<int>(r.dword()) : static_cast<std::int16_t>(r.word());
        c.windowClass = r.text();
        c.text = r.text();
        r.word(); // creation data, none
        d.controls.push_back(c);
    }
    EXPECT_FALSE(r.overrun()) << "the template is cut short";
    return d;
}

// The predefined control class of a kind of control.
std::string classOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button: return "button";
    case ControlKind::Edit: return "edit";
    case ControlKind::Label:
    case ControlKind::Icon: return "static";
    }
    return "";
}

// A template names a predefined class by its ordinal or by its name, in any
// case; the dialog manager takes either.
std::string className(const std::string& written) {
    if (written == "#128")
        return "button";
    if (written == "#129")
        return "edit";
    if (written == "#130")
        return "static";
    std::string lower = written;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

struct DialogCase {
    unsigned id;
    bool extended;
    std::uint32_t style, exStyle;
    std::vector<std::uint32_t> controlStyles; // in template order
};

class DialogTemplates : public ProgramResources,
                        public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogTemplates, MatchTheTablesAndCarryTheirStyles) {
    const DialogCase& expected = GetParam();
    const DialogTemplate* table = findDialogTemplate(expected.id);
    ASSERT_NE(table, nullptr);
    const std::vector<std::uint8_t> bytes = resource(expected.id, MAKEINTRESOURCEA(5)); // RT_DIALOG
    ASSERT_FALSE(bytes.empty());
    const Dialog d = readDialog(bytes);
    EXPECT_EQ(d.extended, expected.extended);
    EXPECT_EQ(d.style, expected.style);
    EXPECT_EQ(d.exStyle, expected.exStyle);
    EXPECT_EQ(d.caption, table->caption);
    EXPECT_EQ(d.x, table->x);
    EXPECT_EQ(d.y, table->y);
    EXPECT_EQ(d.cx, table->cx);
    EXPECT_EQ(d.cy, table->cy);
    EXPECT_EQ(d.font, table->fontName);
    EXPECT_EQ(d.pointSize, table->pointSize);
    ASSERT_EQ(d.controls.size(), table->controlCount);
    ASSERT_EQ(d.controls.size(), expected.controlStyles.size());
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        const ControlTemplate& t = table->controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(t.id));
        EXPECT_EQ(c.id, t.id);
        EXPECT_EQ(className(c.windowClass), classOf(t.kind));
        EXPECT_EQ(c.text, t.kind == ControlKind::Icon ? "#" + std::to_string(t.iconId)
                                                      : std::string(t.text));
        EXPECT_EQ(c.x, t.x);
        EXPECT_EQ(c.y, t.y);
        EXPECT_EQ(c.cx, t.cx);
        EXPECT_EQ(c.cy, t.cy);
        EXPECT_EQ(c.style, expected.controlStyles[i]);
        EXPECT_EQ(c.exStyle, 0u);
    }
}

// Styles: child and visible (0x50000000), tab stop 0x10000, group 0x20000,
// border 0x800000; default push button 1, automatic horizontal scroll 0x80,
// icon 3, no prefix 0x80.
INSTANTIATE_TEST_SUITE_P(
    Tolvane, DialogTemplates,
    ::testing::Values(
        DialogCase{IDD_ABOUTBOX, false, 0x80C800C0, 0, {0x50000003, 0x50020080, 0x50030001}},
        DialogCase{IDD_MAIN, true, 0x90C820C0, 0x00040000,
                   {0x50010001, 0x50010000, 0x50010000, 0x50010000, 0x50020000, 0x50810080,
                    0x50020000, 0x50810080, 0x50010000, 0x50010000}}),
    [](const auto& info) { return info.param.id == IDD_MAIN ? "Main" : "About"; });

TEST_F(ProgramResources, StringTableHoldsTheSystemMenuEntry) {
    char text[64] = "";
    ASSERT_GT(LoadStringA(module_, IDS_ABOUTBOX, text, sizeof text), 0);
    EXPECT_STREQ(text, "&About Tolvane...");
}

// An icon group lists its images: width, height, colour count, bits per pixel
// (a width and height of 0 stand for 256, a colour count of 0 for more than
// 256 colours).
TEST_F(ProgramResources, IconsHaveTheirImages) {
    const struct {
        unsigned id;
        std::vector<std::vector<int>> images;
    } cases[] = {
        {IDR_MAINFRAME, {{16, 16, 0, 32}, {24, 24, 0, 32}, {32, 32, 0, 32}, {48, 48, 0, 32}, {0, 0, 0, 32}}},
        {IDI_ABOUT, {{32, 32, 16, 4}, {48, 48, 0, 8}}},
        {IDI_MAIN, {{32, 32, 16, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<std::uint8_t> group = resource(c.id, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
        ASSERT_GE(group.size(), 6u);
        const std::size_t count = group[4] | group[5] << 8;
        ASSERT_EQ(count, c.images.size());
        ASSERT_EQ(group.size(), 6 + 14 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = group.data() + 6 + 14 * i;
            EXPECT_EQ((std::vector<int>{e[0], e[1], e[2], e[6] | e[7] << 8}), c.images[i]);
        }
    }
}

BOOL CALLBACK collectId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    // A resource named by a string rather than a number shows as 0.
    reinterpret_cast<std::vector<unsigned>*>(ids)->push_back(
        IS_INTRESOURCE(name) ? static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)) : 0);
    return TRUE;
}

// Explorer shows a program's first icon group as the file's icon: group 128,
// the program's own picture at the sizes Explorer shows, comes before the
// About box's 130 and the main dialog's 131.
TEST_F(ProgramResources, FileIconComesFirst) {
    std::vector<unsigned> groups;
    EnumResourceNamesA(module_, MAKEINTRESOURCEA(14), collectId, // RT_GROUP_ICON
                       reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, (std::vector<unsigned>{128, 130, 131}));
    // The images of a group, each an RT_ICON resource named in its entry.
    const auto images = [](unsigned id) {
        const std::vector<std::uint8_t> group = resource(id, MAKEINTRESOURCEA(14));
        std::vector<std::vector<std::uint8_t>> found;
        for (std::size_t at = 6; at + 14 <= group.size(); at += 14)
            found.push_back(resource(group[at + 12] | group[at + 13] << 8, MAKEINTRESOURCEA(3)));
        return found;
    };
    const std::vector<std::vector<std::uint8_t>> fileIcon = images(128);
    ASSERT_EQ(fileIcon.size(), 5u);
    for (const auto& image : fileIcon)
        EXPECT_FALSE(image.empty());
}

// The activation context that the system makes from the program's manifest
// (resource 1 of type RT_MANIFEST) when it starts the program; active while
// this object lives.
class ManifestContext {
public:
    ManifestContext() {
        const std::string path = programPath();
        ACTCTXA request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path.c_str();
        request.lpResourceName = MAKEINTRESOURCEA(1);
        context_ = CreateActCtxA(&request);
        active_ = context_ != INVALID_HANDLE_VALUE && ActivateActCtx(context_, &cookie_);
    }
    ~ManifestContext() {
        if (active_)
            DeactivateActCtx(0, cookie_);
        if (context_ != INVALID_HANDLE_VALUE)
            ReleaseActCtx(context_);
    }
    ManifestContext(const ManifestContext&) = delete;
    ManifestContext& operator=(const ManifestContext&) = delete;

    bool active() const { return active_; }
    HANDLE handle() const { return context_; }

private:
    HANDLE context_;
    ULONG_PTR cookie_ = 0;
    bool active_;
};

// The standard controls come from common controls 6, which the manifest
// names: its context redirects their window classes there.
TEST_F(ProgramResources, ManifestBringsCommonControls6) {
    ManifestContext manifest;
    ASSERT_TRUE(manifest.active()) << "error " << GetLastError();
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    ASSERT_TRUE(FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                         ACTIVATION_CONTEXT_SECTION_WINDOW_CLASS_REDIRECTION,
                                         L"Button", &found));
    EXPECT_EQ(found.hActCtx, manifest.handle());
    ReleaseActCtx(found.hActCtx); // returned with a reference of its own
}

// Per-monitor DPI awareness, in the form of Windows 10 from version 1607 on
// and in the older one.
TEST_F(ProgramResources, ManifestDeclaresPerMonitorDpiAwareness) {
    ManifestContext manifest;
    ASSERT_TRUE(manifest.active()) << "error " << GetLastError();
    const struct {
        const wchar_t* space;
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
         L"PerMonitorV2,PerMonitor"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        wchar_t value[64] = L"";
        SIZE_T length = 0;
        EXPECT_TRUE(QueryActCtxSettingsW(0, manifest.handle(), s.space, s.name, value, 64, &length));
        EXPECT_STREQ(value, s.value);
    }
}

INT_PTR CALLBACK ignoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Common controls 6 change how the controls look, not the dialog: created
// from its template under the manifest, the main dialog's client area still
// measures 232 x 80 dialog units of its font.
TEST_F(ProgramResources, MainDialogMeasures232By80DialogUnitsUnderTheManifest) {
    ManifestContext manifest;
    ASSERT_TRUE(manifest.active()) << "error " << GetLastError();
    std::vector<std::uint8_t> bytes = resource(IDD_MAIN, MAKEINTRESOURCEA(5)); // RT_DIALOG
    ASSERT_GE(bytes.size(), 16u);
    // Created hidden: the extended template holds its style at offset 12.
    std::uint32_t style;
    std::memcpy(&style, &bytes[12], sizeof style);
    style &= ~std::uint32_t(WS_VISIBLE);
    std::memcpy(&bytes[12], &style, sizeof style);
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                             nullptr, ignoreMessages, 0);
    ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_NE(GetDlgItem(dialog, IDC_CONVERT), nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    RECT expected{0, 0, 232, 80};
    EXPECT_TRUE(MapDialogRect(dialog, &expected));
    DestroyWindow(dialog);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
}

struct VersionCase {
    const char* file;
    DWORD fileType;
    const char* name; // internal and product name
    const char* description;
    const char* originalFilename;
};

class VersionRecords : public ::testing::TestWithParam<VersionCase> {};

// The project's version (2.3.1.3 written "2.03.01.03"); U.S. English with
// the Unicode code page; the file's own name, and for the library and the
// tool their file names and what they are (the dialog program's name fields
// carry its name); the publisher and the licence.
TEST_P(VersionRecords, NameTheFileAndTheProjectsVersion) {
    const VersionCase& expected = GetParam();
    const std::string path = besideThisProgram(expected.file);
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << path;
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    void* value = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &size));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD parts[] = {MARLOCK_VERSION_PARTS};
    EXPECT_EQ(fixed->dwFileVersionMS, parts[0] << 16 | parts[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, parts[2] << 16 | parts[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, parts[0] << 16 | parts[1]);
    EXPECT_EQ(fixed->dwProductVersionLS, parts[2] << 16 | parts[3]);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, expected.fileType);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04B0);
    const struct {
        const char* key;
        const char* text;
    } strings[] = {
        {"FileVersion", MARLOCK_VERSION_TEXT},
        {"ProductVersion", MARLOCK_VERSION_TEXT},
        {"FileDescription", expected.description},
        {"InternalName", expected.name},
        {"OriginalFilename", expected.originalFilename},
        {"ProductName", expected.name},
        {"CompanyName", "Marlock developers"},
        {"LegalCopyright", "Copyright (C) 2026 Marlock developers. MIT License."},
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(s.key);
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + s.key;
        ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), &value, &size));
        EXPECT_STREQ(static_cast<const char*>(value), s.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedFiles, VersionRecords,
    ::testing::Values(VersionCase{TOLVANE_PROGRAM, VFT_APP, "Tolvane", "Tolvane", "Tolvane"},
                      VersionCase{MARLOCK_LIBRARY, VFT_DLL, "Marlock",
                                  "Converter of AOMF object files to OMF XA files", "Marlock.dll"},
                      VersionCase{MARLOCK_TOOL, VFT_APP, "marlock",
                                  "Command-line converter of AOMF object files to OMF XA files",
                                  "marlock.exe"}),
    [](const auto& info) {
        std::string name = info.param.file;
        name[name.find('.')] = '_';
        return name;
    });

} // namespace
