#include "WxToolkit.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/generic/msgdlgg.h> // after wx/msgdlg.h, which it builds on
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/sysopt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <gtk/gtk.h>

#include "Framework.h"
#include "PathSplit.h"
#include "MessageLayout.h"
#include "MessagePresenter.h"
#include "WindowPlacement.h"
#include "Resource.h"
#include "Resources.h"

wxString toWx(const CString& text) { return wxString(text.c_str(), *wxConvFileName); }

CString fromWx(const wxString& text) {
    const wxCharBuffer bytes = text.mb_str(*wxConvFileName);
    return bytes.data() ? CString(bytes.data()) : CString();
}

// --- the dialog window -----------------------------------------------------

namespace {
// A push button whose label fits the template's size even where the theme
// pads buttons more than the template allows for (the 12 x 12 "..." buttons).
class TemplateButton : public wxButton {
public:
    TemplateButton(wxWindow* parent, int id, const wxString& label, wxPoint pos, wxSize size)
        : wxButton(parent, id, label, pos, size) {
#ifdef __WXGTK3__
        GTKApplyCssStyle("* { padding: 0; min-width: 0; min-height: 0; }");
#endif
    }
};
} // namespace

// A dialog built from a template. Every user action is handed to the
// CDialog it shows; the window itself decides nothing.
class TemplateDialog : public wxDialog {
public:
    TemplateDialog(wxWindow* parent, const DialogTemplate& tmpl, CDialog& logic,
                   WxToolkit& toolkit)
        : logic_(logic), toolkit_(toolkit) {
        // The template's font does not exist here; the system's dialog font
        // takes its place, and dialog units follow it.
        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
        if (tmpl.style & kHelpButton)
            SetExtraStyle(wxDIALOG_EX_CONTEXTHELP);
        Create(parent, wxID_ANY, wxString::FromUTF8(tmpl.caption), wxDefaultPosition,
               wxDefaultSize, style);
        SetEscapeId(wxID_NONE); // Escape and closing are handled below, as IDCANCEL

        for (std::size_t i = 0; i < tmpl.controlCount; ++i)
            createControl(tmpl.controls[i]);
        SetClientSize(ConvertDialogToPixels(wxSize(tmpl.cx, tmpl.cy)));

        Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { logic_.OnCommand(templateIdOf(e)); });
        Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { logic_.OnEditChange(templateIdOf(e)); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { logic_.OnCommand(IDCANCEL); });
        Bind(wxEVT_CHAR_HOOK, &TemplateDialog::onCharHook, this);
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { contextMenu(kDialogItself, e); });
        Bind(wxEVT_PAINT, &TemplateDialog::onPaint, this);
    }

    CDialog& logic() const { return logic_; }

    // Writes `text` into edit box `id`. When it is the text the program
    // wrote there last, a change by the user is being undone: the caret and
    // the selection go back to where they were before that change.
    void putText(int id, const wxString& text) {
        for (Control& c : controls_) {
            auto* edit = dynamic_cast<wxTextCtrl*>(c.window);
            if (c.id != id || !edit)
                continue;
            const bool undo = text == c.written;
            // ChangeValue raises no change event: a write by the program is
            // not a change by the user.
            edit->ChangeValue(text);
            c.written = text;
            if (undo)
                edit->SetSelection(c.selectionFrom, c.selectionTo);
        }
    }

    wxWindow* control(int id) const {
        if (id == kDialogItself)
            return const_cast<TemplateDialog*>(this);
        for (const Control& c : controls_)
            if (c.id == id)
                return c.window;
        return nullptr;
    }

private:
    void createControl(const ControlTemplate& c) {
        const wxPoint pos = ConvertDialogToPixels(wxPoint(c.x, c.y));
        const wxSize size = ConvertDialogToPixels(wxSize(c.cx, c.cy));
        const wxString text = wxString::FromUTF8(c.text);
        // wxWidgets takes ids below 32767 only (the help button's is 57670),
        // so every control gets an id of its own and keeps the template's
        // beside it.
        const int id = wxID_ANY;
        wxWindow* w = nullptr;
        switch (c.kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button: {
            auto* button = new TemplateButton(this, id, text, pos, size);
            if (c.kind == ControlKind::DefaultButton)
                button->SetDefault();
            w = button;
            break;
        }
        case ControlKind::Label: {
            auto* label = new wxStaticText(this, id, wxString(), pos, size,
                                           wxALIGN_LEFT | wxST_NO_AUTORESIZE);
            if (c.style & kNoPrefix)
                label->SetLabelText(text);
            else
                label->SetLabel(text);
            w = label;
            break;
        }
        case ControlKind::Edit: {
            // No wxTE_PROCESS_ENTER: Enter presses the default button.
            auto* edit = new wxTextCtrl(this, id, text, pos, size, wxBORDER_SUNKEN);
            const std::size_t index = controls_.size();
            // Every user change starts with one of these, before the text
            // changes: note where the caret and the selection are.
            const auto noteSelection = [this, index, edit](wxEvent& e) {
                edit->GetSelection(&controls_[index].selectionFrom, &controls_[index].selectionTo);
                e.Skip();
            };
            edit->Bind(wxEVT_KEY_DOWN, noteSelection);
            edit->Bind(wxEVT_MIDDLE_DOWN, noteSelection);
            // Shift+F10 and the Menu key ask for the same menu as a right
            // click, in place of GTK's own.
            const int templateId = c.id;
            edit->Bind(wxEVT_CONTEXT_MENU, [this, templateId, edit](wxContextMenuEvent&) {
                const wxPoint at = edit->GetScreenPosition();
                logic_.OnContextMenu(templateId, {at.x, at.y});
            });
            w = edit;
            break;
        }
        case ControlKind::Icon: {
            wxIcon icon;
            if (const IconResource* res = findIconResource(c.iconId))
                icon = wxIcon(res->images[0].xpm); // the 32-pixel image, as the system shows icons
            w = new wxStaticBitmap(this, id, icon, pos);
            break;
        }
        }
        const int templateId = c.id;
        w->Bind(wxEVT_RIGHT_DOWN, [this, templateId](wxMouseEvent& e) { contextMenu(templateId, e); });
        controls_.push_back({templateId, w, wxString()});
    }

    // The template id of a control, or of the control a native part belongs to.
    int controlIdOf(wxWindow* w) const {
        for (const Control& c : controls_)
            if (c.window == w || (w && w->GetParent() == c.window))
                return c.id;
        return kDialogItself;
    }
    int templateIdOf(const wxCommandEvent& e) const {
        return controlIdOf(static_cast<wxWindow*>(e.GetEventObject()));
    }

    void onCharHook(wxKeyEvent& e) {
        // A key pressed while a help pop-up shows closes the pop-up and does
        // nothing else, as the pop-up takes the keyboard before its dialog.
        if (toolkit_.dismissHelpPopup())
            return;
        // Keys of another window that this one owns (the help window) come
        // up here too: they are that window's.
        if (wxGetTopLevelParent(static_cast<wxWindow*>(e.GetEventObject())) != this) {
            e.Skip();
            return;
        }
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            logic_.OnCommand(IDCANCEL);
            return;
        }
        // The window system raises no help request for F1 here, so the key
        // itself is the request, about the control that has the focus.
        if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
            HELPINFO info;
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = controlIdOf(wxWindow::FindFocus());
            info.hItemHandle = info.iCtrlId;
            const wxPoint mouse = wxGetMousePosition();
            info.MousePos = {mouse.x, mouse.y};
            logic_.OnHelpInfo(info);
            return;
        }
        e.Skip();
    }

    // Not skipped, so that an edit box shows no menu of its own.
    void contextMenu(int id, wxMouseEvent& e) {
        wxWindow* w = static_cast<wxWindow*>(e.GetEventObject());
        const wxPoint screen = w->ClientToScreen(e.GetPosition());
        logic_.OnContextMenu(id, {screen.x, screen.y});
    }

    void onPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        toolkit_.setPaintDC(&dc);
        logic_.OnPaint();
        toolkit_.setPaintDC(nullptr);
    }

    CDialog& logic_;
    WxToolkit& toolkit_;
    struct Control {
        int id; // the template's
        wxWindow* window;
        wxString written;          // an edit box's text as the program wrote it last
        long selectionFrom = 0;    // and its selection before the user's latest change
        long selectionTo = 0;
    };
    std::vector<Control> controls_;
};

// A control's help topic, shown beside it until the next click elsewhere.
class HelpPopup : public wxPopupTransientWindow {
public:
    HelpPopup(wxWindow* parent, const wxString& page, HelpPopup*& current)
        : wxPopupTransientWindow(parent, wxBORDER_NONE), current_(current) {
        current_ = this;
        // As wide as a short paragraph reads well, as high as the topic
        // needs, up to a limit beyond which it scrolls; framed by a line of
        // the text's colour, as Windows frames its help pop-ups, since the
        // theme draws no border here (and its window frame colour is nearly
        // white).
        const int width = parent->FromDIP(360);
        const int frame = 1;
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        auto* html = new wxHtmlWindow(this, wxID_ANY, wxPoint(frame, frame), wxSize(width, 1),
                                      wxHW_SCROLLBAR_AUTO);
        html->LoadPage(page);
        wxHtmlContainerCell* content = html->GetInternalRepresentation();
        content->Layout(width);
        html->SetSize(width, std::min(content->GetHeight(), parent->FromDIP(400)));
        SetClientSize(html->GetSize() + wxSize(2 * frame, 2 * frame));
        // A click on the pop-up closes it too, as a key does.
        html->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { CallAfter([this] { close(); }); });
    }
    ~HelpPopup() override {
        if (current_ == this)
            current_ = nullptr;
    }

    void close() {
        Dismiss();
        OnDismiss();
    }

protected:
    void OnDismiss() override {
        if (current_ == this)
            current_ = nullptr;
        CallAfter([this] { Destroy(); });
    }

private:
    HelpPopup*& current_;
};

namespace {
// The first window of type T among the descendants of `window`.
template <class T> T* findDescendant(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = findDescendant<T>(child))
            return found;
    }
    return nullptr;
}
} // namespace

// A window shown while a modal dialog runs is made modal too by wxWidgets,
// which gives it a grab in the group of windows of that dialog: the dialog
// beneath could then not be used until it closes. Without the grab, in a
// group of its own, it takes input beside the modal dialogs, as they do
// beside it.
void useAlongsideModalDialogs(wxTopLevelWindow* window) {
    GtkWindow* gtkWindow = GTK_WINDOW(window->GetHandle());
    gtk_grab_remove(GTK_WIDGET(gtkWindow));
    if (gtk_window_has_group(gtkWindow) &&
        gtk_window_get_group(gtkWindow) != gtk_window_get_group(nullptr))
        return;
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, gtkWindow);
    g_object_unref(group); // the window holds it
}

// A window of its own on the desktop, as a help viewer is, not one that
// belongs to the dialog: the window manager keeps neither above the other,
// and while a modal dialog runs, wxWidgets does not take it back into that
// dialog's group with a grab (which it does for a window that belongs to the
// dialog when a scroll bar appears in it, and which then sends the keys typed
// into the dialog to this window). It leads a group of its own on the
// desktop too (leadGroupOfItsOwn): a window manager gives no window of a
// modal dialog's group the keyboard, even when it is clicked.
void makeWindowOfItsOwn(wxTopLevelWindow* window) {
    GtkWindow* gtkWindow = GTK_WINDOW(window->GetHandle());
    gtk_window_set_transient_for(gtkWindow, nullptr);
    gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_NORMAL);
}

// Called once the window is laid out: the group is set on the window of the
// window system, which only then is made.
void leadGroupOfItsOwn(wxTopLevelWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window->GetHandle());
    gtk_widget_realize(widget);
    gdk_window_set_group(gtk_widget_get_window(widget), gtk_widget_get_window(widget));
}

// The help book's window, titled with the program's name, wide enough for
// the titles of its contents, and with every topic of the contents in view.
// It is no modal window: the user reads it while using the dialogs. It
// opens beside the dialog that asks for it.
class HelpController : public wxHtmlHelpController {
public:
    HelpController(wxWindow* parent, const wxString& title)
        : wxHtmlHelpController(wxHF_DEFAULT_STYLE | wxHF_DIALOG, parent), title_(title) {}

protected:
    wxHtmlHelpDialog* CreateHelpDialog(wxHtmlHelpData* data) override {
        wxHtmlHelpDialog* dialog = wxHtmlHelpController::CreateHelpDialog(data);
        dialog->SetTitle(title_);
        makeWindowOfItsOwn(dialog);
        dialog->SetIcons(icons_);
        dialog->SetSize(
            besideDialogs(dialog, dialog->FromDIP(wxSize(helpWindow::width, helpWindow::height))));
        // The contents as wide as their titles, or less than half the window
        // where it was made narrower to fit beside the dialog.
        dialog->GetHelpWindow()->GetSplitterWindow()->SetSashPosition(
            std::min(dialog->FromDIP(340), dialog->GetSize().x * 9 / 20));
        if (auto* contents = findDescendant<wxTreeCtrl>(dialog))
            contents->ExpandAll();
        dialog->Layout();
        // Until it is first shown, the pages of the contents, index and search
        // have a size of nothing, and GTK complains about the lists on them
        // that do not fit: they get the notebook's size to start with.
        if (auto* book = findDescendant<wxNotebook>(dialog))
            for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
                book->GetPage(i)->SetSize(book->GetClientSize());
                book->GetPage(i)->Layout();
            }
        // Made low to fit beside the dialogs on a small screen, it shows the
        // page alone: the contents, index and search would have less height
        // than their lists need. The tool bar's first button shows them.
        wxSplitterWindow* splitter = dialog->GetHelpWindow()->GetSplitterWindow();
        if (dialog->GetSize().y < dialog->FromDIP(370) && splitter->IsSplit())
            splitter->Unsplit(splitter->GetWindow1());
        leadGroupOfItsOwn(dialog);
        // Closed, by its Close button too, it goes: a hidden dialog would
        // stay behind.
        dialog->Bind(wxEVT_CLOSE_WINDOW, [this, dialog](wxCloseEvent& e) {
            OnCloseFrame(e);
            dialog->Destroy();
        });
        dialog->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->Close(); }, wxID_OK);
        // Escape closes it, as it closes every dialog.
        dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE)
                dialog->Close();
            else
                e.Skip();
        });
        return dialog;
    }

public:
    // The topic in the help window, which wxWidgets shows by itself only
    // as a modal dialog. A new window opens beside the dialogs on the
    // screen, which `dialogs` encloses; one already open stays where the
    // user has it.
    bool show(int context, const wxRect& dialogs, const wxIconBundle& icons) {
        dialogs_ = dialogs;
        icons_ = icons;
        if (!Display(context))
            return false;
        if (auto* dialog = wxDynamicCast(FindTopLevelWindow(), wxHtmlHelpDialog)) {
            dialog->Show();
            useAlongsideModalDialogs(dialog);
            dialog->Raise();
        }
        return true;
    }

private:
    // The window's outer rectangle beside the dialogs, on the display they
    // are on, made smaller where the screen has not room enough for it.
    wxRect besideDialogs(wxWindow* window, wxSize size) const {
        if (dialogs_.IsEmpty())
            return {window->GetPosition(), size};
        const int display = wxDisplay::GetFromPoint(dialogs_.GetTopLeft());
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
        const wxSize least = window->FromDIP(wxSize(helpWindow::leastWidth, helpWindow::leastHeight));
        const ScreenRect placed = placeBeside(
            {dialogs_.GetLeft(), dialogs_.GetTop(), dialogs_.GetRight() + 1, dialogs_.GetBottom() + 1},
            size.x, size.y, {area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1},
            window->FromDIP(helpWindow::gap), least.x, least.y);
        return {placed.left, placed.top, placed.width(), placed.height()};
    }

    wxString title_;
    wxRect dialogs_;
    wxIconBundle icons_;
};

namespace {

long messageStyle(unsigned type) {
    long style = wxCENTRE;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: style |= wxOK | wxCANCEL; break;
    case MB_YESNO: style |= wxYES_NO; break;
    case MB_YESNOCANCEL: style |= wxYES_NO | wxCANCEL; break;
    default: style |= wxOK; break;
    }
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONEXCLAMATION: style |= wxICON_EXCLAMATION; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: style |= wxICON_NONE; break;
    }
    return style;
}

int resultId(int wxResult) {
    switch (wxResult) {
    case wxID_OK: return IDOK;
    case wxID_YES: return 6;
    case wxID_NO: return 7;
    default: return IDCANCEL;
    }
}

} // namespace

// --- the toolkit -----------------------------------------------------------

WxToolkit::WxToolkit() = default;

bool WxToolkit::dismissHelpPopup() {
    if (!popup_)
        return false;
    popup_->close();
    return true;
}
WxToolkit::~WxToolkit() = default;

wxWindow* WxToolkit::owner() const { return top(); }

wxWindow* WxToolkit::mainWindow() const { return running_.empty() ? nullptr : running_.front(); }

wxWindow* WxToolkit::control(int controlId) const {
    return top() ? top()->control(controlId) : nullptr;
}

int WxToolkit::runModal(CDialog& dialog) {
    const DialogTemplate* tmpl = findDialogTemplate(dialog.templateId());
    if (!tmpl)
        return -1;
    wxWindow* parent = owner();
    auto* window = new TemplateDialog(parent, *tmpl, dialog, *this);
    running_.push_back(window);
    dialog.OnInitDialog();
    if (parent)
        window->CentreOnParent();
    else
        window->CentreOnScreen();
    // The first control of the tab order starts with the focus.
    if (const wxWindowList& children = window->GetChildren(); !children.empty())
        children.front()->SetFocus();
    const int result = window->ShowModal();
    dialog.OnDestroy();
    running_.pop_back();
    window->Destroy();
    return result;
}

void WxToolkit::endDialog(CDialog& dialog, int result) {
    for (TemplateDialog* window : running_)
        if (&window->logic() == &dialog && window->IsModal())
            window->EndModal(result);
}

bool WxToolkit::chooseFile(const FileOpenRequest& request, CString& path) {
    // GTK's open chooser accepts existing files only, so OFN_FILEMUSTEXIST
    // holds by itself and a typed name gets no default extension.
    long style = wxFD_OPEN;
    if (request.flags & OFN_FILEMUSTEXIST)
        style |= wxFD_FILE_MUST_EXIST;
    const wxString title = request.title.IsEmpty() ? wxString("Open") : toWx(request.title);
    wxFileDialog dialog(owner(), title, wxString(), wxString(), toWx(request.filter), style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = fromWx(dialog.GetPath());
    return true;
}

bool WxToolkit::chooseFolder(const FolderRequest& request, CString& path) {
    wxDirDialog dialog(owner(), toWx(request.title), toWx(request.startFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return false;
    path = fromWx(dialog.GetPath());
    return true;
}

int WxToolkit::messageBox(const CString& text, const CString& caption, unsigned type) {
    if (messageObserver_)
        messageObserver_(text, caption, type);
    // GTK's own message dialog no longer shows an icon for its kind of
    // message; the generic one shows the theme's icon for it, so that
    // success and failure look different. It wraps no line by itself.
    wxGenericMessageDialog dialog(owner(), toWx(wrapLines(text.str(), kMessageColumns)),
                                  toWx(caption), messageStyle(type));
    return resultId(dialog.ShowModal());
}

CString WxToolkit::windowText(int controlId) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control(controlId)))
        return fromWx(edit->GetValue());
    return CString();
}

void WxToolkit::setWindowText(int controlId, const CString& text) {
    if (top())
        top()->putText(controlId, toWx(text));
}

void WxToolkit::limitText(int, int) {
    // GTK's own length limit would cut a longer path set by the program,
    // which must be shown whole; and every typed change is undone at once, so
    // the boxes never hold typed text that a limit could refuse.
}

void WxToolkit::focusAndSelectAll(int controlId) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control(controlId))) {
        edit->SetFocus();
        edit->SelectAll();
    }
}

bool WxToolkit::openHelpBook(const CString& helpFile) {
    if (help_ && helpBook_ == helpFile)
        return true;
    help_.reset();
    helpBook_.Empty();
    const wxString path = toWx(helpFile);
    if (!wxFileExists(path))
        return false;
    // The book is a zip archive whatever its name; its project file inside
    // names the contents, whose ID parameters are the context numbers.
    wxFileSystem fs;
    const wxString project = fs.FindFirst(wxFileSystem::FileNameToURL(path) + "#zip:*.hhp", wxFILE);
    if (project.empty())
        return false;
    // The help window belongs to the main dialog, as the help engine is
    // called on its behalf: a dialog on top of it, such as the About box,
    // goes away while the help window lives on.
    auto help = std::make_unique<HelpController>(mainWindow(), toWx(appNameFor(helpFile)) + " Help");
    if (!help->AddBook(project))
        return false;
    help_ = std::move(help);
    helpBook_ = helpFile;
    return true;
}

// The help context menu: true when the user takes "What's This?". On an
// edit box it also offers Copy and Select All, as the box's own menu would.
bool WxToolkit::contextHelpMenu(wxWindow* control) {
    enum { kWhatsThis = 1, kCopy, kSelectAll };
    if (!owner())
        return false;
    wxMenu menu;
    menu.Append(kWhatsThis, "&What's This?");
    auto* edit = dynamic_cast<wxTextCtrl*>(control);
    if (edit) {
        menu.AppendSeparator();
        menu.Append(kCopy, "&Copy")->Enable(edit->CanCopy());
        menu.Append(kSelectAll, "Select &All");
    }
    // At the pointer where it is on the control (a right click), else at the
    // control (asked for from the keyboard).
    wxPoint at = wxDefaultPosition;
    if (control && !control->GetScreenRect().Contains(wxGetMousePosition()))
        at = owner()->ScreenToClient(control->GetScreenRect().GetBottomLeft());
    switch (owner()->GetPopupMenuSelectionFromUser(menu, at)) {
    case kWhatsThis:
        return true;
    case kCopy:
        edit->Copy();
        return false;
    case kSelectAll:
        edit->SetFocus();
        edit->SelectAll();
        return false;
    default:
        return false;
    }
}

void WxToolkit::showHelpPopup(int context, wxWindow* near) {
    const wxString page = help_->GetHelpData()->FindPageById(context);
    if (page.empty() || !owner())
        return;
    dismissHelpPopup();
    auto* popup = new HelpPopup(owner(), page, popup_);
    if (near && near != owner())
        popup->Position(near->GetScreenPosition(), wxSize(0, near->GetSize().y));
    else
        popup->Position(wxGetMousePosition(), wxSize(0, 0));
    popup->Popup();
}

bool WxToolkit::winHelp(const CString& helpFile, unsigned command, std::uintptr_t data,
                        int window) {
    // A help file that cannot be read fails the request, which its caller
    // answers; wxWidgets' own error boxes would come on top.
    wxLogNull noErrorBoxes;
    switch (command) {
    case HELP_QUIT:
        dismissHelpPopup();
        if (help_)
            help_->Quit();
        help_.reset();
        helpBook_.Empty();
        return true;
    case HELP_CONTEXT: {
        if (!openHelpBook(helpFile))
            return false;
        // The help window opens beside all the dialogs on the screen, and has
        // the program's icons, those of the main dialog.
        wxRect dialogs;
        for (TemplateDialog* dialog : running_)
            dialogs.Union(dialog->GetRect());
        return help_->show(static_cast<int>(data), dialogs,
                           running_.empty() ? wxIconBundle() : running_.front()->GetIcons());
    }
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
        const std::uint32_t context = helpContextOf(reinterpret_cast<const std::uint32_t*>(data), window);
        if (context == 0)
            return true;
        if (!openHelpBook(helpFile))
            return false;
        if (command == HELP_CONTEXTMENU && !contextHelpMenu(control(window)))
            return true;
        showHelpPopup(static_cast<int>(context), control(window));
        return true;
    }
    default:
        return false;
    }
}

IconHandle WxToolkit::loadIcon(unsigned iconId) {
    const IconResource* res = findIconResource(iconId);
    if (!res)
        return 0;
    icons_.push_back(std::make_unique<wxIcon>(res->images[0].xpm));
    return icons_.size();
}

void WxToolkit::setIcons(IconHandle big, IconHandle small) {
    if (!top())
        return;
    wxIconBundle bundle;
    for (IconHandle h : {big, small})
        if (h != 0 && h <= icons_.size())
            bundle.AddIcon(*icons_[h - 1]);
    top()->SetIcons(bundle);
}

// The window manager offers no system menu that a program could add to.
bool WxToolkit::hasSystemMenu() { return false; }

bool WxToolkit::isIconic() { return top() && top()->IsIconized(); }

void WxToolkit::eraseIconBackground() {
    if (paintDC_) {
        paintDC_->SetBackground(top()->GetBackgroundColour());
        paintDC_->Clear();
    }
}

Point WxToolkit::clientSize() {
    const wxSize size = top() ? top()->GetClientSize() : wxSize();
    return {size.x, size.y};
}

Point WxToolkit::iconSize() {
    const int x = wxSystemSettings::GetMetric(wxSYS_ICON_X, top());
    const int y = wxSystemSettings::GetMetric(wxSYS_ICON_Y, top());
    return {x > 0 ? x : 32, y > 0 ? y : 32};
}

void WxToolkit::drawIcon(IconHandle icon, int x, int y) {
    if (paintDC_ && icon != 0 && icon <= icons_.size())
        paintDC_->DrawIcon(*icons_[icon - 1], x, y);
}

void installMessageBoxPresenter() {
    platform::setMessagePresenter([](const char* text) {
        if (AfxGetApp())
            AfxMessageBox(text, MB_OK);
        else
            wxMessageBox(wxString(text, wxConvLibc), wxTheApp ? wxTheApp->GetAppName() : wxString(),
                         wxOK | wxICON_EXCLAMATION);
    });
}

void prepareHelpFileSystem() {
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
}
