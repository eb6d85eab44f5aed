// The accessibility layer on wxGTK. wxListCtrl and wxGrid draw themselves:
// GTK shows a screen reader only an empty panel for them, and SetName does
// not reach it. So the ATK objects behind their widgets are named here, and
// a list's ATK object is given its rows as children, as GTK's own tree view
// has them, with the focus and active-descendant events a screen reader
// reads on every move.
#ifdef __WXGTK__

#include "shell/a11y.h"

#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace a11y {
namespace {

// ---- the GTK widgets behind wx windows ----

// The inner window of a generic list, which holds its rows and the focus.
wxWindow* list_main_window(wxWindow* list) {
    for (wxWindow* child : list->GetChildren())
        if (std::string_view(typeid(*child).name()).ends_with("wxListMainWindow")) return child;
    return list;
}

// The widget that takes the keyboard focus for a wx window: the frame's own
// window, the drawing area of a generic control, the child of a scrolled
// window, or the native widget itself.
GtkWidget* focus_widget(wxWindow* win) {
    if (win->IsTopLevel()) return win->m_widget;
    if (win->m_wxwindow) return win->m_wxwindow;
    GtkWidget* w = win->m_widget;
    if (w && GTK_IS_SCROLLED_WINDOW(w)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w))) return child;
    }
    return w;
}

AtkObject* accessible_of(wxWindow* win) {
    if (auto* list = dynamic_cast<wxListCtrl*>(win)) win = list_main_window(list);
    if (auto* grid = dynamic_cast<wxGrid*>(win)) win = grid->GetGridWindow();
    GtkWidget* w = focus_widget(win);
    return w ? gtk_widget_get_accessible(w) : nullptr;
}

// Sets a name only when it differs: every change is an event a screen
// reader may read aloud.
void put_name(AtkObject* acc, const wxString& name) {
    const char* now = atk_object_get_name(acc);
    const wxScopedCharBuffer utf8 = name.utf8_str();
    if (!now || std::string_view(now) != std::string_view(utf8.data(), utf8.length()))
        atk_object_set_name(acc, utf8.data());
}

// ---- the rows of a list ----

struct Rows;

// One row of a list, as the screen reader sees it.
struct Row {
    AtkObject parent;
    Rows* rows;  // null once the row is gone
    gint index;
    gchar* name;
};
struct RowClass {
    AtkObjectClass parent;
};

GType row_get_type();
#define VP_ROW(o) (G_TYPE_CHECK_INSTANCE_CAST((o), row_get_type(), Row))

// What a list tells its screen reader, kept beside its ATK object.
struct Rows {
    wxListCtrl* list = nullptr;  // null once the list is destroyed
    GtkWidget* widget = nullptr;  // the focus widget (the rows' window)
    AtkObject* container = nullptr;
    std::vector<AtkObject*> items;  // row objects made so far, by index; each holds a ref
    std::vector<std::string> names;  // the name each was last read under
    std::vector<bool> selected;      // the selection each was last told
    long told_focus = -1;            // the row last told focused, -1 when none
    bool pending = false;            // a sync is queued

    long count() const { return list ? list->GetItemCount() : 0; }

    bool is_selected(long i) const {
        return list && i >= 0 && i < count() &&
               (list->GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
    }

    long current() const {
        if (!list) return -1;
        long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        if (row < 0) row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        return row < count() ? row : -1;
    }

    bool has_focus() const { return widget && gtk_widget_has_focus(widget); }

    std::string name_of(long i) const {
        wxString text;
        const int columns = list->GetColumnCount() > 0 ? list->GetColumnCount() : 1;
        for (int c = 0; c < columns; ++c) {
            const wxString cell = list->GetItemText(i, c);
            if (cell.empty()) continue;
            if (!text.empty()) text += ", ";
            text += cell;
        }
        // A row of no text would be heard as its place alone.
        if (text.empty()) text = "blank";
        return wxString::Format("%s, %ld of %ld", text, i + 1, count()).utf8_string();
    }

    AtkObject* item(long i);
    void drop_items();
    void sync();
    void schedule();
};

// ---- the row object ----

G_DEFINE_TYPE(Row, row, ATK_TYPE_OBJECT)

void row_init(Row* row) {
    row->rows = nullptr;
    row->index = -1;
    row->name = nullptr;
    ATK_OBJECT(row)->role = ATK_ROLE_LIST_ITEM;
}

void row_finalize(GObject* obj) {
    g_free(VP_ROW(obj)->name);
    G_OBJECT_CLASS(row_parent_class)->finalize(obj);
}

const gchar* row_get_name(AtkObject* obj) {
    Row* row = VP_ROW(obj);
    if (row->rows && row->rows->list && row->index < row->rows->count()) {
        g_free(row->name);
        row->name = g_strdup(row->rows->name_of(row->index).c_str());
    }
    return row->name;
}

gint row_get_index_in_parent(AtkObject* obj) {
    Row* row = VP_ROW(obj);
    return row->rows ? row->index : -1;
}

AtkStateSet* row_ref_state_set(AtkObject* obj) {
    Row* row = VP_ROW(obj);
    AtkStateSet* set = atk_state_set_new();
    Rows* rows = row->rows;
    if (!rows || !rows->list || row->index >= rows->count()) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_SELECTABLE,
                           ATK_STATE_FOCUSABLE, ATK_STATE_VISIBLE})
        atk_state_set_add_state(set, s);
    if (rows->list->IsShownOnScreen()) atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (rows->is_selected(row->index)) atk_state_set_add_state(set, ATK_STATE_SELECTED);
    if (row->index == rows->current() && rows->has_focus())
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    return set;
}

void row_class_init(RowClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = row_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = row_get_name;
    atk->get_index_in_parent = row_get_index_in_parent;
    atk->ref_state_set = row_ref_state_set;
}

// ---- the list object: GTK's own, given the rows as children ----
//
// GTK has made the list's ATK object already and other parts of GTK hold
// it, so it is not replaced: its class is swapped for a subclass of its own
// class, which adds the children and the selection interface and no
// instance data. One subclass is made per GTK class met.

Rows* rows_of(gpointer acc) { return static_cast<Rows*>(g_object_get_data(G_OBJECT(acc), "vp-rows")); }

AtkObjectClass* base_class(gpointer acc) {
    return ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(acc)));
}

gint list_get_n_children(AtkObject* acc) {
    Rows* rows = rows_of(acc);
    return rows ? static_cast<gint>(rows->count()) : 0;
}

AtkObject* list_ref_child(AtkObject* acc, gint i) {
    Rows* rows = rows_of(acc);
    AtkObject* row = rows ? rows->item(i) : nullptr;
    return row ? ATK_OBJECT(g_object_ref(row)) : nullptr;
}

AtkStateSet* list_ref_state_set(AtkObject* acc) {
    AtkStateSet* set = base_class(acc)->ref_state_set(acc);
    // The rows are made as they are asked for, as a tree view's are.
    atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
    return set;
}

// The selected rows in order; `nth` picks one.
long nth_selected(Rows* rows, gint nth) {
    if (!rows || !rows->list) return -1;
    long row = -1;
    for (gint k = 0; k <= nth; ++k) {
        row = rows->list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0) return -1;
    }
    return row;
}

gboolean selection_add(AtkSelection* sel, gint i) {
    Rows* rows = rows_of(sel);
    if (!rows || !rows->list || i < 0 || i >= rows->count()) return FALSE;
    rows->list->SetItemState(i, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                             wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    rows->list->EnsureVisible(i);
    return TRUE;
}

gboolean selection_clear(AtkSelection* sel) {
    Rows* rows = rows_of(sel);
    if (!rows || !rows->list) return FALSE;
    for (long r; (r = nth_selected(rows, 0)) >= 0;) rows->list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    return TRUE;
}

AtkObject* selection_ref(AtkSelection* sel, gint nth) {
    Rows* rows = rows_of(sel);
    const long r = nth_selected(rows, nth);
    AtkObject* row = r >= 0 ? rows->item(r) : nullptr;
    return row ? ATK_OBJECT(g_object_ref(row)) : nullptr;
}

gint selection_count(AtkSelection* sel) {
    Rows* rows = rows_of(sel);
    return rows && rows->list ? rows->list->GetSelectedItemCount() : 0;
}

gboolean selection_is_selected(AtkSelection* sel, gint i) {
    Rows* rows = rows_of(sel);
    return rows && rows->is_selected(i);
}

gboolean selection_remove(AtkSelection* sel, gint nth) {
    Rows* rows = rows_of(sel);
    const long r = nth_selected(rows, nth);
    if (r < 0) return FALSE;
    rows->list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    return TRUE;
}

void selection_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkSelectionIface*>(g_iface);
    iface->add_selection = selection_add;
    iface->clear_selection = selection_clear;
    iface->ref_selection = selection_ref;
    iface->get_selection_count = selection_count;
    iface->is_child_selected = selection_is_selected;
    iface->remove_selection = selection_remove;
}

void list_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = list_get_n_children;
    atk->ref_child = list_ref_child;
    atk->ref_state_set = list_ref_state_set;
}

GType list_type_for(GType base) {
    static std::map<GType, GType> made;
    if (auto it = made.find(base); it != made.end()) return it->second;
    GTypeQuery q;
    g_type_query(base, &q);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(q.class_size);
    info.class_init = list_class_init;
    info.instance_size = static_cast<guint16>(q.instance_size);
    const std::string name = std::string("VpRows") + g_type_name(base);
    const GType type = g_type_register_static(base, name.c_str(), &info, GTypeFlags(0));
    static const GInterfaceInfo selection{selection_init, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_SELECTION, &selection);
    made.emplace(base, type);
    return type;
}

AtkObject* Rows::item(long i) {
    if (!list || i < 0 || i >= count()) return nullptr;
    if (static_cast<std::size_t>(i) >= items.size()) {
        items.resize(static_cast<std::size_t>(count()), nullptr);
        names.resize(items.size());
        selected.resize(items.size());
    }
    AtkObject*& slot = items[static_cast<std::size_t>(i)];
    if (!slot) {
        Row* row = VP_ROW(g_object_new(row_get_type(), nullptr));
        row->rows = this;
        row->index = static_cast<gint>(i);
        slot = ATK_OBJECT(row);
        // Set directly: a new row is nobody's news yet.
        slot->accessible_parent = ATK_OBJECT(g_object_ref(container));
        names[static_cast<std::size_t>(i)] = name_of(i);
        selected[static_cast<std::size_t>(i)] = is_selected(i);
    }
    return slot;
}

// The rows changed under their objects: those go, new ones are made as the
// screen reader asks. A screen reader still holding one finds it defunct.
void Rows::drop_items() {
    for (AtkObject* obj : items) {
        if (!obj) continue;
        VP_ROW(obj)->rows = nullptr;
        atk_object_notify_state_change(obj, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(obj);
    }
    items.clear();
    names.clear();
    selected.clear();
    told_focus = -1;
}

// Brings what the screen reader was told in line with the list, once the
// events of one change have all come: one focus event per move.
void Rows::sync() {
    pending = false;
    if (!list) return;
    bool changed = items.size() > static_cast<std::size_t>(count());
    for (std::size_t i = 0; !changed && i < items.size(); ++i)
        changed = items[i] && names[i] != name_of(static_cast<long>(i));
    if (changed) drop_items();

    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        const bool now = is_selected(static_cast<long>(i));
        if (now == selected[i]) continue;
        selected[i] = now;
        atk_object_notify_state_change(items[i], ATK_STATE_SELECTED, now);
    }

    const long focus = has_focus() ? current() : -1;
    if (focus == told_focus) return;
    if (told_focus >= 0 && static_cast<std::size_t>(told_focus) < items.size() && items[told_focus])
        atk_object_notify_state_change(items[told_focus], ATK_STATE_FOCUSED, FALSE);
    told_focus = focus;
    if (focus < 0) return;
    AtkObject* row = item(focus);
    atk_object_notify_state_change(row, ATK_STATE_FOCUSED, TRUE);
    g_signal_emit_by_name(container, "active-descendant-changed", row);
}

void Rows::schedule() {
    if (pending || !list) return;
    pending = true;
    list->CallAfter([this] { sync(); });
}

void free_rows(gpointer data) {
    auto* rows = static_cast<Rows*>(data);
    rows->list = nullptr;
    rows->drop_items();
    delete rows;
}

// ---- dialogs ----

// A message box is named after its kind by GTK ("Information"); the
// program's caption is what the user must hear. A wx dialog is a plain GTK
// window, read as a frame unless told otherwise.
gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    GObject* obj = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(obj)) return TRUE;
    GtkWindow* window = GTK_WINDOW(obj);
    AtkObject* acc = gtk_widget_get_accessible(GTK_WIDGET(window));
    if (GTK_IS_MESSAGE_DIALOG(window)) {
        if (const char* title = gtk_window_get_title(window); title && *title)
            put_name(acc, wxString::FromUTF8(title));
    } else if (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_DIALOG &&
               atk_object_get_role(acc) == ATK_ROLE_FRAME) {
        atk_object_set_role(acc, ATK_ROLE_DIALOG);
    }
    return TRUE;
}

}  // namespace

void init() {
    static bool done = false;
    if (done) return;
    done = true;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, nullptr, nullptr);
}

void set_name(wxWindow* control, const wxString& name) {
    control->SetName(name);
    if (AtkObject* acc = accessible_of(control)) put_name(acc, name);
}

void list_rows(wxListCtrl* list) {
    wxWindow* main = list_main_window(list);
    AtkObject* acc = accessible_of(list);
    if (!acc || rows_of(acc)) return;
    // The class swap keeps the instance as it is: no instance data is
    // added, and the object holds one more reference to its new class.
    reinterpret_cast<GTypeInstance*>(acc)->g_class =
        static_cast<GTypeClass*>(g_type_class_ref(list_type_for(G_OBJECT_TYPE(acc))));
    atk_object_set_role(acc, ATK_ROLE_LIST);

    auto* rows = new Rows;
    rows->list = list;
    rows->widget = focus_widget(main);
    rows->container = acc;
    g_object_set_data_full(G_OBJECT(acc), "vp-rows", rows, free_rows);

    auto changed = [rows](wxEvent& event) {
        event.Skip();
        rows->schedule();
    };
    for (auto type : {wxEVT_LIST_ITEM_FOCUSED, wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED,
                      wxEVT_LIST_INSERT_ITEM, wxEVT_LIST_DELETE_ITEM, wxEVT_LIST_DELETE_ALL_ITEMS})
        list->Bind(type, changed);
    for (auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS}) main->Bind(type, changed);
    list->Bind(wxEVT_DESTROY, [rows, list](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() != list) return;
        rows->list = nullptr;
        rows->drop_items();
    });
}

void table(wxGrid* grid, const wxString& name) {
    grid->SetName(name);
    // The grid's own window is an unnamed frame around the cells; the
    // keyboard goes past it to the cell window.
    if (grid->m_wxwindow) gtk_widget_set_can_focus(grid->m_wxwindow, FALSE);
    if (AtkObject* acc = accessible_of(grid)) {
        put_name(acc, name);
        atk_object_set_role(acc, ATK_ROLE_TABLE);
    }
}

}  // namespace a11y

#endif  // __WXGTK__
