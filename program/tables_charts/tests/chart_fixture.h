// A real main window with the presentation editor open, for the chart
// screens: their controls, their popup menus answered, the key table in
// force, and what LibreOffice reads from a saved chart.
#pragma once

#include <pugixml.hpp>
#include <zip.h>

#include <wx/accel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "popup_menus.h"

namespace charttest {

using vptest::u8;
namespace fs = std::filesystem;

// One chart as LibreOffice reads it: its class ("chart:bar"), its titles
// and its data table (first row: "", then the series names; then one row
// per category: the label, then each series' value).
struct OfficeChart {
    std::string cls, title, x_title, y_title;
    std::vector<std::vector<std::string>> table;
};

// The text of every paragraph under the node, spans included.
inline std::string paragraphs(const pugi::xml_node& node) {
    struct Collect : pugi::xml_tree_walker {
        std::string text;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_pcdata) text += n.value();
            return true;
        }
    } collect;
    pugi::xml_node walk = node;
    if (walk) walk.traverse(collect);
    return collect.text;
}

inline OfficeChart read_office_chart(const std::string& content) {
    OfficeChart chart;
    pugi::xml_document doc;
    if (!doc.load_string(content.c_str())) return chart;
    auto node = doc.select_node("//chart:chart").node();
    chart.cls = node.attribute("chart:class").as_string();
    chart.title = paragraphs(node.child("chart:title"));
    for (auto axis : doc.select_nodes("//chart:axis")) {
        const std::string dim = axis.node().attribute("chart:dimension").as_string();
        if (dim == "x") chart.x_title = paragraphs(axis.node().child("chart:title"));
        if (dim == "y") chart.y_title = paragraphs(axis.node().child("chart:title"));
    }
    for (auto row : doc.select_nodes("//table:table[@table:name='local-table']//table:table-row")) {
        std::vector<std::string> cells;
        for (auto cell : row.node().children("table:table-cell")) {
            if (auto v = cell.attribute("office:value")) cells.push_back(v.as_string());
            else cells.push_back(paragraphs(cell));
        }
        chart.table.push_back(cells);
    }
    return chart;
}

// Converts the deck with LibreOffice and returns every chart it holds, in
// the order of their objects' names; empty when LibreOffice cannot open it.
inline std::vector<OfficeChart> office_charts(const fs::path& deck, const fs::path& work) {
    const fs::path out = work / "office";
    fs::create_directories(out);
    const std::string cmd = "timeout 180 soffice -env:UserInstallation=file://" + (work / "profile").string() +
                            " --headless --norestore --convert-to odp --outdir '" + out.string() + "' '" +
                            deck.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    const fs::path odp = out / (deck.stem().string() + ".odp");
    int error = 0;
    zip_t* z = zip_open(odp.c_str(), ZIP_RDONLY, &error);
    if (!z) return {};
    std::vector<std::pair<int, OfficeChart>> found;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        int number = 0;
        if (std::sscanf(name.c_str(), "Object %d/content.xml", &number) != 1 ||
            name != "Object " + std::to_string(number) + "/content.xml")
            continue;
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (data.find("<chart:chart") != std::string::npos) found.emplace_back(number, read_office_chart(data));
    }
    zip_close(z);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OfficeChart> charts;
    for (auto& [n, c] : found) charts.push_back(std::move(c));
    return charts;
}

class Chart : public vptest::Window {
protected:
    void SetUp() override {
        vptest::Window::SetUp();
        popups = std::make_unique<guitest::PopupAnswers>(win);
    }

    // Every popup menu shown is answered; their labels are in popups->menus.
    std::unique_ptr<guitest::PopupAnswers> popups;

    // The context-menu key on a list, with `entry` chosen ("" dismisses).
    void context_menu(wxListCtrl* list, const std::string& entry) {
        popups->choice = entry;
        wxContextMenuEvent ev(wxEVT_CONTEXT_MENU, list->GetId());
        ev.SetEventObject(list);
        list->GetEventHandler()->QueueEvent(ev.Clone());
        guitest::pump(80);
    }

    // A deck of one slide with one text box, opened in the editor.
    void open_plain() { open(make_deck({"One"})); }

    // "Add chart." from the slide menu.
    void new_chart_screen() {
        choose("Add chart.");
        ASSERT_NE(win->panel2, nullptr);
    }

    // The new-chart screen filled in and continued.
    void continue_new(long kind, const std::string& title, const std::string& x, const std::string& y) {
        new_chart_screen();
        vptest::move_to(win->types, kind);
        win->t1->SetValue(wxString::FromUTF8(title));
        win->t2->SetValue(wxString::FromUTF8(x));
        win->t3->SetValue(wxString::FromUTF8(y));
        vptest::press(vptest::button(win->panel2, "Continue."));
        ASSERT_NE(win->panel3, nullptr) << "the chart information screen did not open";
    }

    // The lists of the information screen: information, labels, then one per series.
    std::vector<wxListCtrl*> lists() { return vptest::controls<wxListCtrl>(win->panel3); }
    wxListCtrl* series_list(std::size_t k) {
        auto all = lists();
        return k + 2 < all.size() ? all[k + 2] : nullptr;
    }
    std::vector<std::string> series_rows(std::size_t k) {
        auto* list = series_list(k);
        return list ? vptest::rows(list) : std::vector<std::string>{"<no list>"};
    }
    std::vector<std::string> static_texts(wxWindow* panel) {
        std::vector<std::string> out;
        for (auto* t : vptest::controls<wxStaticText>(panel)) out.push_back(u8(t->GetLabel()));
        return out;
    }

    // Each through its prompt, as the user does it.
    void add_label(const std::string& label) {
        vptest::Dialogs d;
        d.prompt("Please enter the new label or leave blank to go back.", label);
        win->handle_chart("Add Label.");
        guitest::pump(30);
    }
    void add_series(const std::string& name) {
        vptest::Dialogs d;
        d.prompt("Enter the name of a new series or leave blank to cancel.", name);
        vptest::press(vptest::button(win->panel3, "Add Series."));
    }
    void enter_value(std::size_t k, long row, const std::string& prompt, const std::string& typed) {
        auto* list = series_list(k);
        ASSERT_NE(list, nullptr);
        vptest::move_to(list, row);
        vptest::Dialogs d;
        d.prompt(prompt, typed);
        vptest::activate(list, row);
    }

    // The command Ctrl+<key> (or Alt) reaches under the table in force.
    int command_of(int modifiers, int key) {
        const wxAcceleratorTable* table = win->GetAcceleratorTable();
        if (!table || !table->IsOk()) return wxNOT_FOUND;
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = key;
        ev.m_controlDown = (modifiers & wxACCEL_CTRL) != 0;
        ev.m_altDown = (modifiers & wxACCEL_ALT) != 0;
        return table->GetCommand(ev);
    }
    bool editor_keys_in_force() { return command_of(wxACCEL_CTRL, 'A') == win->editor_ids[6]; }
    bool general_keys_in_force() {
        return command_of(wxACCEL_CTRL, 'A') == wxNOT_FOUND && command_of(wxACCEL_CTRL, 77) == win->media_ids[5];
    }

    // The element row of the slide's first chart, focused in the editor.
    long focus_first_chart(long slide) {
        win->focus_and_select_slide(slide);
        guitest::pump(20);
        auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
        for (std::size_t j = 0; j < shapes.size(); ++j) {
            if (shapes[j].has_chart()) {
                vptest::move_to(win->slideinfo, static_cast<long>(j));
                return static_cast<long>(j);
            }
        }
        return -1;
    }
};

}  // namespace charttest
