// Writing charts: new bar, line and scatter charts, titles, and new data for
// any chart with its embedded workbook.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart_internal.h"
#include "chart_workbook.h"

namespace pptx {

using namespace detail;

namespace {

const char* const CHART_CT = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char* const XLSX_CT = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The namespace URIs of one form of the format. A part uses either the transitional or the strict
// set, and new parts and relationships follow the form of the part they belong to.
struct Vocabulary {
    const char* chart;
    const char* drawing;
    const char* rels;
};
const Vocabulary TRANSITIONAL{"http://schemas.openxmlformats.org/drawingml/2006/chart",
                              "http://schemas.openxmlformats.org/drawingml/2006/main",
                              "http://schemas.openxmlformats.org/officeDocument/2006/relationships"};
const Vocabulary STRICT{"http://purl.oclc.org/ooxml/drawingml/chart", "http://purl.oclc.org/ooxml/drawingml/main",
                        "http://purl.oclc.org/ooxml/officeDocument/relationships"};

// Looks up the namespace bound to the root element's own prefix: for <c:chartSpace> that is the
// value of xmlns:c, for a root without a prefix plain xmlns.
bool strict_root(pugi::xml_node root) {
    std::string pre(prefix_of(root.name()));
    std::string_view ns = root.attribute(pre.empty() ? "xmlns" : ("xmlns:" + pre).c_str()).value();
    return ns.find("purl.oclc.org") != std::string_view::npos;
}

// The prefix the part binds to one of the two forms of a namespace ("" for
// the default one); declared on the root when the part has none.
std::string prefix_for(pugi::xml_node root, const char* transitional, const char* strict, const char* wanted) {
    for (auto a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        if (n != "xmlns" && n.substr(0, 6) != "xmlns:") continue;
        if (std::string_view(a.value()) == transitional || std::string_view(a.value()) == strict)
            return n == "xmlns" ? "" : std::string(n.substr(6));
    }
    // The wanted prefix may already stand for something else on this root, so "x" is added until a
    // free one is found: "c", then "cx". The new declaration uses the form the root itself is in.
    std::string pre = wanted;
    while (root.attribute(("xmlns:" + pre).c_str())) pre += "x";
    root.append_attribute(("xmlns:" + pre).c_str()) = strict_root(root) ? strict : transitional;
    return pre;
}

std::string prefix_of_kind(pugi::xml_node root, char kind) {
    if (kind == 'c') return prefix_for(root, TRANSITIONAL.chart, STRICT.chart, "c");
    if (kind == 'a') return prefix_for(root, TRANSITIONAL.drawing, STRICT.drawing, "a");
    return prefix_for(root, TRANSITIONAL.rels, STRICT.rels, "r");
}

// Walks all elements below `n`, leaving `n` itself alone, and swaps the prefixes c, a and r for
// the given ones. An empty target drops the prefix, so with the default namespace "c:ser" becomes
// "ser". Other prefixes stay.
void rename(pugi::xml_node n, const std::string& c, const std::string& a, const std::string& r) {
    auto fix = [&](const char* q) {
        std::string pre(prefix_of(q)), l(local(q));
        const std::string* to = pre == "c" ? &c : pre == "a" ? &a : pre == "r" ? &r : nullptr;
        if (!to) return std::string(q);
        return to->empty() ? l : *to + ":" + l;
    };
    for (auto e = n.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        e.set_name(fix(e.name()).c_str());
        // Attributes without a prefix, such as val, belong to no namespace and keep their names.
        for (auto at = e.first_attribute(); at; at = at.next_attribute())
            if (!prefix_of(at.name()).empty()) at.set_name(fix(at.name()).c_str());
        rename(e, c, a, r);
    }
}

// Inserts `xml` (written with c:, a: and r: prefixes) into a chart part
// before `before`, or at the end; prefixes become the part's own.
pugi::xml_node insert_chart_xml(pugi::xml_node parent, pugi::xml_node before, const std::string& xml) {
    // The wrapper declares the three prefixes so that the fragment is well formed by itself; it is
    // not copied. Whitespace-only text is kept by parse_ws_pcdata, since a label or name may
    // consist of spaces.
    std::string wrapped = std::string("<w xmlns:c=\"") + TRANSITIONAL.chart + "\" xmlns:a=\"" + TRANSITIONAL.drawing +
                          "\" xmlns:r=\"" + TRANSITIONAL.rels + "\">" + xml + "</w>";
    pugi::xml_document frag;
    if (!frag.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        throw Error("internal: bad chart fragment");
    auto root = root_element(parent);
    // Asking for a prefix can add a declaration to the root, so the relationships prefix is asked
    // for only when the fragment text contains "r:".
    rename(frag.document_element(), prefix_of_kind(root, 'c'), prefix_of_kind(root, 'a'),
           xml.find("r:") != std::string::npos ? prefix_of_kind(root, 'r') : std::string("r"));
    // Only the first node is copied, so `xml` must hold a single top-level element. `before`, when
    // given, must be a child of `parent`.
    auto src = frag.document_element().first_child();
    return before ? parent.insert_copy_before(src, before) : parent.append_copy(src);
}

// The first child named in `names`, for inserting in schema order.
pugi::xml_node first_of(pugi::xml_node parent, std::initializer_list<std::string_view> names) {
    for (auto c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::find(names.begin(), names.end(), local(c)) != names.end()) return c;
    return {};
}

// The first child not named in `names`: what comes after a leading run of them.
pugi::xml_node first_not_of(pugi::xml_node parent, std::initializer_list<std::string_view> names) {
    for (auto c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::find(names.begin(), names.end(), local(c)) == names.end()) return c;
    return {};
}

void set_val(pugi::xml_node e, const std::string& v) {
    auto a = e.attribute("val");
    if (!a) a = e.append_attribute("val");
    a.set_value(v.c_str());
}

void mark(const Chart& c) { c.node_->part->dirty = true; }

// Text for a chart part: as text frames take it, without vertical tabs,
// which only text frames turn into line breaks.
std::string chart_text(const std::string& s) {
    std::string o = clean_text(s);
    o.erase(std::remove(o.begin(), o.end(), '\v'), o.end());
    return o;
}

// ---- titles ----

bool vertical(pugi::xml_node axis) {
    std::string pos = val_of(axis, "axPos", "b");
    return pos == "l" || pos == "r";
}

std::string title_xml(bool rotated) {
    return std::string("<c:title><c:tx><c:rich><a:bodyPr") + (rotated ? " rot=\"-5400000\" vert=\"horz\"" : "") +
           "/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

pugi::xml_node chart_element(const Chart& c) {
    auto ch = child(c.node_->x, "chart");
    if (!ch) throw Error("The chart is damaged: its part holds no chart.");
    return ch;
}

// Returns the existing title untouched, or creates an empty one. Merely asking for the title can
// therefore change the chart and mark its part dirty.
ChartTitle chart_title_of(Chart& c) {
    auto ch = chart_element(c);
    auto t = child(ch, "title");
    if (!t) {
        t = insert_chart_xml(ch, first_not_of(ch, {}), title_xml(false));
        // A chart may carry a flag saying that its title was deleted, and charts built by
        // new_chart_xml start with it set. It is cleared so that the new title shows.
        if (auto atd = child(ch, "autoTitleDeleted")) set_val(atd, "0");
        mark(c);
    }
    return ChartTitle{mk(t, c.node_->part)};
}

// ---- data ----

struct Plan {
    std::vector<std::string> labels;  // cleaned
    std::vector<std::string> names;   // cleaned
    bool keep_categories = false;     // labels unchanged: each series keeps its category element
    bool numeric_labels = false;      // labels written as numbers
    std::size_t label_columns = 1;
    std::string label_format = "General";
    Grid grid;
};

// Takes 0-based positions as column, row, column, row and gives an absolute range: (0, 1, 0, 3)
// becomes "Sheet1!$A$2:$A$4".
std::string sheet_ref(std::size_t col0, std::size_t row0, std::size_t col1, std::size_t row1) {
    return "Sheet1!$" + column_name(col0) + "$" + std::to_string(row0 + 1) + ":$" + column_name(col1) + "$" +
           std::to_string(row1 + 1);
}

bool numeric_cache(pugi::xml_node cache) { return local(cache) == "numCache" || local(cache) == "numLit"; }

std::string format_of(pugi::xml_node cache) {
    auto f = child(cache, "formatCode");
    std::string s = f ? text_of(f) : std::string();
    return s.empty() ? "General" : s;
}

// Looks only at the chart's first plot and takes the first of its series that has categories or x
// values, so series without them are passed over.
pugi::xml_node first_category_source(pugi::xml_node chart_space) {
    auto plots = plots_of(chart_space);
    if (plots.empty()) return {};
    for (auto s : series_of(plots.front()))
        if (auto src = category_source(s)) return src;
    return {};
}

// Checks the data and lays out the sheet without changing the chart. It must run before
// write_data, because it reads the old categories, levels and number format that write_data may
// overwrite.
Plan plan(pugi::xml_node chart_space, const CategoryChartData& data) {
    auto plots = plots_of(chart_space);
    if (plots.empty()) throw Error("The chart has no plot.");
    Plan p;
    for (auto& l : data.categories()) p.labels.push_back(chart_text(l));
    for (auto& s : data.series()) {
        p.names.push_back(chart_text(s.name));
        for (auto& v : s.values)
            if (v && !std::isfinite(*v)) throw Error("A chart value must be a finite number.");
    }
    const std::size_t n = p.labels.size();
    std::size_t rows = n;
    // A series may have more values than there are categories, so the longest column decides the
    // height.
    for (auto& s : data.series()) rows = std::max(rows, s.values.size());
    // The extra row is the header with the series names.
    if (rows + 1 > MAX_CHART_POINTS) throw Error("The chart has more categories than a worksheet has rows.");

    auto src = first_category_source(chart_space);
    auto cache = cache_of(src);
    // Labels that match the current categories let each series keep its category element, with
    // levels and formatting intact. No labels at all never counts as a match.
    p.keep_categories = n > 0 && src && Plot{mk(plots.front(), nullptr)}.categories() == p.labels;
    // Label cells: the kept levels as the workbook had them, else one column.
    std::vector<std::vector<SheetCell>> columns;
    // Turns one column of texts into cells. Missing and empty texts become empty cells, and with
    // `numeric` set, a text that does not parse as a number still goes in as text.
    auto as_cells = [&](const std::vector<std::optional<std::string>>& texts, bool numeric) {
        std::vector<SheetCell> v;
        for (auto& t : texts) {
            if (!t || t->empty()) v.emplace_back();
            else if (auto d = numeric ? parse_number(*t) : std::nullopt) v.emplace_back(*d);
            else v.emplace_back(*t);
        }
        return v;
    };
    if (p.keep_categories && local(cache) == "multiLvlStrCache") {
        auto levels = children(cache, "lvl");
        // The cache lists the innermost level first while the sheet has the outermost at the left,
        // so the levels are taken in reverse. With two levels, the second one fills column A and
        // the first column B.
        for (std::size_t j = levels.size(); j-- > 0;) columns.push_back(as_cells(point_texts(levels[j], n), false));
    } else {
        // Numbers stay numbers: x values of XY charts, and numeric or date
        // categories given new labels that are all numbers.
        bool numeric = is_xy(plots.front()) || numeric_cache(cache);
        // One label that is no number turns the whole column into text: "2019" and "2020" can stay
        // numbers, "2019" and "n/a" cannot. Empty labels do not count against it.
        for (auto& l : p.labels)
            if (!l.empty() && !parse_number(l)) numeric = false;
        p.numeric_labels = numeric && n > 0;
        if (p.numeric_labels && numeric_cache(cache)) p.label_format = format_of(cache);
        std::vector<std::optional<std::string>> texts(p.labels.begin(), p.labels.end());
        // Kept categories with a numeric cache are still tried as numbers one by one, even when
        // numeric_labels is false because some label does not parse.
        columns.push_back(as_cells(texts, p.numeric_labels || (p.keep_categories && numeric_cache(cache))));
    }
    // Without any labels there is still one empty label column, so the first series goes into
    // column B.
    p.label_columns = columns.size();

    // All cells start out empty, so a missing value or a series shorter than the others leaves
    // blanks.
    p.grid.assign(rows + 1, std::vector<SheetCell>(p.label_columns + data.series().size()));
    for (std::size_t s = 0; s < p.names.size(); ++s) p.grid[0][p.label_columns + s] = p.names[s];
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size() && r < n; ++r) p.grid[r + 1][c] = columns[c][r];
    for (std::size_t s = 0; s < data.series().size(); ++s)
        for (std::size_t r = 0; r < data.series()[s].values.size(); ++r)
            if (auto v = data.series()[s].values[r]) p.grid[r + 1][p.label_columns + s] = *v;
    return p;
}

// The count includes gaps, but a gap gets no point, and the indexes of the others do not shift:
// "a", nothing, "c" gives ptCount 3 with points 0 and 2.
std::string pts_xml(const std::vector<std::optional<std::string>>& texts) {
    std::string s = "<c:ptCount val=\"" + std::to_string(texts.size()) + "\"/>";
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i]) s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + xml_escape(*texts[i]) + "</c:v></c:pt>";
    return s;
}

// `tag` is numCache for the copy of referenced cells or numLit for numbers held in the chart
// itself; both have the same content. The format code comes before the points, as the schema asks.
std::string num_cache_xml(const char* tag, const std::string& format, const std::vector<std::optional<double>>& values) {
    std::vector<std::optional<std::string>> texts;
    for (auto& v : values) texts.push_back(v ? std::optional<std::string>(number_text(*v)) : std::nullopt);
    return std::string("<c:") + tag + "><c:formatCode>" + xml_escape(format) + "</c:formatCode>" + pts_xml(texts) + "</c:" +
           tag + ">";
}

// An empty text is written as a gap, matching the empty cell it has in the sheet.
std::string str_cache_xml(const std::vector<std::string>& texts) {
    std::vector<std::optional<std::string>> pts;
    for (auto& t : texts) pts.push_back(t.empty() ? std::nullopt : std::optional<std::string>(t));
    return "<c:strCache>" + pts_xml(pts) + "</c:strCache>";
}

// Changes only the reference text, leaving any cache beside it as it is. The formula element must
// come first in its parent, so a missing one is inserted at the front.
void set_formula(pugi::xml_node ref, const std::string& formula) {
    auto f = child(ref, "f");
    if (!f) f = insert_chart_xml(ref, ref.first_child(), "<c:f/>");
    while (f.first_child()) f.remove_child(f.first_child());
    f.append_child(pugi::node_pcdata).set_value(formula.c_str());
}

// Removes the child nodes only; attributes of the element stay.
void clear(pugi::xml_node n) {
    while (n.first_child()) n.remove_child(n.first_child());
}

// The series' name cell.
void write_name(pugi::xml_node ser, const std::string& formula, const std::string& name) {
    auto tx = child(ser, "tx");
    if (!tx) tx = insert_chart_xml(ser, first_not_of(ser, {"idx", "order"}), "<c:tx/>");
    // A name written directly in the chart stays that way: its text is replaced and `formula` is
    // not used. Other names become a reference to the header cell with a fresh cache.
    if (auto v = child(tx, "v")) {
        clear(v);
        v.append_child(pugi::node_pcdata).set_value(name.c_str());
        return;
    }
    clear(tx);
    insert_chart_xml(tx, {}, "<c:strRef><c:f>" + xml_escape(formula) + "</c:f>" + str_cache_xml({name}) + "</c:strRef>");
}

// `after` names the elements that the schema puts behind `tag`. A new source goes before the first
// of them present, or at the end if there are none; an existing source is returned unchanged.
pugi::xml_node ensure_source(pugi::xml_node ser, const char* tag, std::initializer_list<std::string_view> after) {
    if (auto s = child(ser, tag)) return s;
    return insert_chart_xml(ser, first_of(ser, after), std::string("<c:") + tag + "/>");
}

// Gives a series its categories, or its x values in an XY chart. Depending on the plan, the source
// is removed, pointed at the new cells with its old cache kept, or rebuilt from the labels.
void write_labels(pugi::xml_node ser, const Plan& p, const std::string& formula) {
    bool xy = is_xy(ser.parent());
    auto src = category_source(ser);
    if (p.labels.empty()) {
        if (src) ser.remove_child(src);
        return;
    }
    // The cached labels are still right here, so only the reference moves to the new sheet.
    // Literal labels have no reference and stay as they are. A series without a source falls
    // through and gets one built.
    if (p.keep_categories && src) {
        for (const char* r : {"strRef", "numRef", "multiLvlStrRef"})
            if (auto ref = child(src, r)) set_formula(ref, formula);
        return;
    }
    if (!src)
        src = ensure_source(ser, xy ? "xVal" : "cat", {"val", "yVal", "shape", "smooth", "bubbleSize", "bubble3D", "extLst"});
    clear(src);
    if (p.numeric_labels) {
        std::vector<std::optional<double>> v;
        // plan() has made sure that each label here is either empty or a number.
        for (auto& l : p.labels) v.push_back(parse_number(l));
        insert_chart_xml(src, {}, "<c:numRef><c:f>" + xml_escape(formula) + "</c:f>" + num_cache_xml("numCache", p.label_format, v) + "</c:numRef>");
    } else
        insert_chart_xml(src, {}, "<c:strRef><c:f>" + xml_escape(formula) + "</c:f>" + str_cache_xml(p.labels) + "</c:strRef>");
}

// Values stay numbers with their number format; a reference keeps its place.
void write_values(pugi::xml_node ser, const std::string& formula, const std::vector<std::optional<double>>& values) {
    bool xy = is_xy(ser.parent());
    auto src = value_source(ser);
    if (values.empty()) {
        if (src) ser.remove_child(src);
        return;
    }
    if (!src) src = ensure_source(ser, xy ? "yVal" : "val", {"shape", "smooth", "bubbleSize", "bubble3D", "extLst"});
    auto cache = cache_of(src);
    // The number format is read before the old cache is removed below, so it carries over to the
    // new values; a source without a numeric cache gets "General".
    std::string format = numeric_cache(cache) ? format_of(cache) : "General";
    if (auto ref = child(src, "numRef")) {
        set_formula(ref, formula);
        if (auto old = child(ref, "numCache")) ref.remove_child(old);
        insert_chart_xml(ref, child(ref, "extLst"), num_cache_xml("numCache", format, values));
    } else if (auto lit = child(src, "numLit")) {
        // Literal values stay literal and `formula` is not used. The new element is inserted
        // before the old one is removed, because the old one marks the place.
        insert_chart_xml(src, lit, num_cache_xml("numLit", format, values));
        src.remove_child(lit);
    } else {
        clear(src);
        insert_chart_xml(src, {}, "<c:numRef><c:f>" + xml_escape(formula) + "</c:f>" + num_cache_xml("numCache", format, values) + "</c:numRef>");
    }
}

std::optional<std::size_t> idx_of(pugi::xml_node n) {
    std::string_view s = child(n, "idx").attribute("val").value();
    std::size_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A missing or unreadable index gives no value, and drop_points_from then leaves that point
    // alone.
    return r.ec == std::errc() && !s.empty() ? std::optional<std::size_t>(v) : std::nullopt;
}

// Formatting of single points past the new end goes with them.
void drop_points_from(pugi::xml_node ser, std::size_t count) {
    // Indexes are 0-based, so with 3 values a point with index 2 stays and one with index 3 goes.
    auto past = [&](pugi::xml_node n) { auto i = idx_of(n); return i && *i >= count; };
    for (auto d : children(ser, "dPt"))
        if (past(d)) ser.remove_child(d);
    auto labels = child(ser, "dLbls");
    for (auto d : children(labels, "dLbl"))
        if (past(d)) labels.remove_child(d);
}

// Bubble sizes are not part of the chart data: the sizes there were stay, new
// points get size 1, held in the chart itself.
void write_bubble_sizes(pugi::xml_node ser, std::size_t count) {
    auto old = child(ser, "bubbleSize");
    // The old sizes are read before the element is cleared, since the same element is then filled
    // again.
    auto sizes = old ? numbers_of(old) : std::vector<std::optional<double>>();
    // Cuts off sizes past the new end and adds empty ones for new points: sizes 4, 9 with a count
    // of 3 become 4, 9, 1 after the loop below.
    sizes.resize(count);
    for (auto& s : sizes)
        if (!s) s = 1.0;
    auto src = old ? old : ensure_source(ser, "bubbleSize", {"bubble3D", "extLst"});
    clear(src);
    // The new workbook has no column for sizes, so they are written as literals rather than as
    // references. Without points the whole element is dropped.
    if (count) insert_chart_xml(src, {}, num_cache_xml("numLit", "General", sizes));
    else ser.remove_child(src);
}

// One more than the highest `what` ("idx" or "order") over the series of all plots, or 0 when
// there are none: 0, 1 and 5 give 6. Numbers must not repeat across plots.
std::size_t next_number(pugi::xml_node chart_space, const char* what) {
    std::size_t next = 0;
    for (auto s : chart_series(chart_space)) {
        std::string_view v = child(s, what).attribute("val").value();
        std::size_t n = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // Unreadable or very large numbers are skipped, so n + 1 cannot overflow.
        if (r.ec == std::errc() && n < (std::size_t(1) << 30)) next = std::max(next, n + 1);
    }
    return next;
}

// A first series for a plot that has none, styled so the chart keeps its type.
pugi::xml_node template_series(pugi::xml_node chart_space, pugi::xml_node plot) {
    auto l = local(plot);
    // The type is read from the plot while it is still empty. The styling below is chosen to fit
    // it, because markers, lines and smoothing in the series are part of what tells these types
    // apart.
    XL_CHART_TYPE type = plot_type(plot);
    const std::string no_marker = "<c:marker><c:symbol val=\"none\"/></c:marker>";
    std::string s = "<c:ser><c:idx val=\"" + std::to_string(next_number(chart_space, "idx")) + "\"/><c:order val=\"" +
                    std::to_string(next_number(chart_space, "order")) + "\"/>";
    if (l == "barChart" || l == "bar3DChart" || l == "bubbleChart") s += "<c:invertIfNegative val=\"0\"/>";
    if (l == "lineChart") {
        if (type == XL_CHART_TYPE::LINE || type == XL_CHART_TYPE::LINE_STACKED || type == XL_CHART_TYPE::LINE_STACKED_100)
            s += no_marker;
        s += "<c:smooth val=\"0\"/>";
    }
    if (l == "radarChart" && type == XL_CHART_TYPE::RADAR && val_of(plot, "radarStyle", "standard") == "marker") s += no_marker;
    if (l == "scatterChart") {
        // This type shows markers alone, so the connecting line is switched off.
        if (type == XL_CHART_TYPE::XY_SCATTER) s += "<c:spPr><a:ln w=\"28575\"><a:noFill/></a:ln></c:spPr>";
        if (type == XL_CHART_TYPE::XY_SCATTER_LINES_NO_MARKERS || type == XL_CHART_TYPE::XY_SCATTER_SMOOTH_NO_MARKERS)
            s += no_marker;
        bool smooth = type == XL_CHART_TYPE::XY_SCATTER_SMOOTH || type == XL_CHART_TYPE::XY_SCATTER_SMOOTH_NO_MARKERS;
        s += std::string("<c:smooth val=\"") + (smooth ? "1" : "0") + "\"/>";
    }
    s += "</c:ser>";
    // After the plot's leading settings, before its trailing ones.
    auto before = first_not_of(plot, {"barDir", "grouping", "varyColors", "scatterStyle", "radarStyle", "wireframe", "ofPieType"});
    return insert_chart_xml(plot, before, s);
}

// A copy of the last series, placed after its plot's last series.
pugi::xml_node clone_series(pugi::xml_node chart_space, pugi::xml_node last) {
    auto plot = last.parent();
    std::size_t idx = next_number(chart_space, "idx"), order = next_number(chart_space, "order");
    auto n = plot.insert_copy_after(last, children(plot, "ser").back());
    set_val(child(n, "idx"), std::to_string(idx));
    set_val(child(n, "order"), std::to_string(order));
    // Ids that name one series in the file must stay unique.
    if (auto ext = child(n, "extLst")) {
        // Extensions holding a uniqueId are dropped from the copy rather than renumbered, and an
        // extension list left empty goes as well.
        for (auto e : children(ext, "ext"))
            if (descendant(e, "uniqueId")) ext.remove_child(e);
        if (!child(ext, "ext")) n.remove_child(ext);
    }
    return n;
}

// Tells whether a part other than `from` has a relationship to `target`, in which case `target`
// must not be deleted along with the link from `from`.
bool referenced_elsewhere(Package& pkg, Part* from, Part* target) {
    for (Part* p : pkg.order) {
        if (p == from || !pkg.rels_part_of(p, false)) continue;
        for (auto& r : pkg.rels(p).list)
            if (pkg.target(p, r) == target) return true;
    }
    return false;
}

// Puts the workbook into the chart's package part, or into a new one when the
// chart links to none of its own (an external file, an old binary sheet).
void store_workbook(const Chart& c, std::string bytes) {
    Part* part = c.node_->part;
    Package& pkg = *part->owner;
    auto cs = c.node_->x;
    auto ext = child(cs, "externalData");
    if (ext) {
        std::string rid = rattr(ext, "id").value();
        const Rel* r = rid.empty() ? nullptr : pkg.rels(part).find(rid);
        // The target is looked up before the relationship is removed below, as `r` is of no use
        // after that.
        Part* old = r ? pkg.target(part, *r) : nullptr;
        if (old && (old->content_type == XLSX_CT || lower(old->name).ends_with(".xlsx"))) {
            // Only the bytes are replaced, so the relationship and the reference in the chart go
            // on working unchanged.
            old->set_bytes(std::move(bytes));
            return;
        }
        if (r) pkg.remove_rel(part, rid);
        // An old embedded part that is no .xlsx is deleted only if nothing else in the package
        // refers to it. A link without a part in the package has nothing to delete.
        if (old && !referenced_elsewhere(pkg, part, old)) pkg.remove_part(old);
    }
    bool strict = strict_root(cs);
    Part* wb = pkg.add_part(pkg.unused_name("ppt/embeddings/Microsoft_Excel_Worksheet", ".xlsx"), XLSX_CT, std::move(bytes));
    std::string id = pkg.add_rel(part, std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/" : RT) + "package",
                                 relative_ref(part->name, wb->name));
    // An existing reference element is reused and only gets a new id. A new one goes before the
    // elements that the schema places after it.
    if (!ext) ext = insert_chart_xml(cs, first_of(cs, {"printSettings", "userShapes", "extLst"}),
                                     "<c:externalData r:id=\"\"><c:autoUpdate val=\"0\"/></c:externalData>");
    auto a = rattr(ext, "id");
    // The existing element may lack the attribute, in which case it is added under the prefix that
    // this part uses for relationships.
    if (!a) a = ext.append_attribute((prefix_of_kind(root_element(cs), 'r') + ":id").c_str());
    a.set_value(id.c_str());
}

// Writes the planned data into the chart's series; the caller stores the workbook.
void write_data(const Chart& c, const Plan& p, const CategoryChartData& data) {
    auto cs = c.node_->x;
    auto sers = chart_series(cs);
    const std::size_t want = data.series().size();
    // Surplus series are taken from the end of the list, each out of its own plot, and the resize
    // then drops the handles to the removed nodes.
    for (std::size_t i = want; i < sers.size(); ++i) sers[i].parent().remove_child(sers[i]);
    sers.resize(std::min(sers.size(), want));
    while (sers.size() < want)
        sers.push_back(sers.empty() ? template_series(cs, plots_of(cs).front()) : clone_series(cs, sers.back()));

    const std::size_t n = p.labels.size();
    // Row 0 holds the names, so labels start in row 1. Three categories in one label column give
    // "Sheet1!$A$2:$A$4"; with two levels the range widens to "Sheet1!$A$2:$B$4".
    const std::string labels_ref = n ? sheet_ref(0, 1, p.label_columns - 1, n) : std::string();
    for (std::size_t i = 0; i < want; ++i) {
        auto ser = sers[i];
        auto& values = data.series()[i].values;
        std::size_t col = p.label_columns + i;
        write_name(ser, "Sheet1!$" + column_name(col) + "$1", p.names[i]);
        write_labels(ser, p, labels_ref);
        // The range covers this series' own values, which may be more or fewer than the
        // categories. With one label column, the first series with three values gets
        // "Sheet1!$B$2:$B$4".
        write_values(ser, values.empty() ? std::string() : sheet_ref(col, 1, col, values.size()), values);
        drop_points_from(ser, values.size());
        if (local(ser.parent()) == "bubbleChart") write_bubble_sizes(ser, values.size());
    }
    mark(c);
}

// ---- new charts ----

std::string axis_xml(const char* kind, const char* id, const char* cross, const char* pos, bool grid, const char* between) {
    std::string s = std::string("<c:") + kind + "><c:axId val=\"" + id + "\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>" +
                    "<c:delete val=\"0\"/><c:axPos val=\"" + pos + "\"/>" + (grid ? "<c:majorGridlines/>" : "") +
                    "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
                    "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"" + cross +
                    "\"/><c:crosses val=\"autoZero\"/>";
    if (std::string_view(kind) == "catAx")
        s += "<c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/>";
    else
        s += std::string("<c:crossBetween val=\"") + between + "\"/>";
    return s + "</c:" + kind + ">";
}

// A complete chart part with its plot and axes but no series; write_data adds the first through
// template_series. The ids listed in the plot must match those of the axes, so both come from x
// and y.
std::string new_chart_xml(XL_CHART_TYPE type, const Vocabulary& ns) {
    const char *x = "500000001", *y = "500000002";
    std::string axes = std::string("<c:axId val=\"") + x + "\"/><c:axId val=\"" + y + "\"/>";
    std::string plot;
    if (type == XL_CHART_TYPE::BAR_CLUSTERED)
        plot = "<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>"
               "<c:gapWidth val=\"150\"/>" + axes + "</c:barChart>" + axis_xml("catAx", x, y, "l", false, "") +
               axis_xml("valAx", y, x, "b", true, "between");
    else if (type == XL_CHART_TYPE::LINE)
        plot = "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/><c:marker val=\"1\"/>" + axes +
               "</c:lineChart>" + axis_xml("catAx", x, y, "b", false, "") + axis_xml("valAx", y, x, "l", true, "between");
    else
        plot = "<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:varyColors val=\"0\"/>" + axes + "</c:scatterChart>" +
               axis_xml("valAx", x, y, "b", false, "midCat") + axis_xml("valAx", y, x, "l", true, "midCat");
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace xmlns:c=\"") + ns.chart +
           "\" xmlns:a=\"" + ns.drawing + "\" xmlns:r=\"" + ns.rels +
           "\"><c:date1904 val=\"0\"/><c:roundedCorners val=\"0\"/><c:chart><c:autoTitleDeleted val=\"1\"/><c:plotArea><c:layout/>" +
           plot +
           "</c:plotArea><c:legend><c:legendPos val=\"r\"/><c:overlay val=\"0\"/></c:legend><c:plotVisOnly val=\"1\"/>"
           "<c:dispBlanksAs val=\"gap\"/></c:chart><c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1800\"/></a:pPr>"
           "<a:endParaRPr lang=\"en-US\"/></a:p></c:txPr></c:chartSpace>";
}

}  // namespace

// ---- chart data ----

void CategoryChartData::add_category(const std::string& label) { categories_.push_back(label); }

// An empty text is a gap in the series. The series is added only after all texts have been read,
// so a bad one leaves the data unchanged.
void CategoryChartData::add_series(const std::string& name, const std::vector<std::string>& value_texts) {
    std::vector<std::optional<double>> values;
    values.reserve(value_texts.size());
    for (auto& t : value_texts) {
        if (t.empty()) {
            values.emplace_back();
            continue;
        }
        double v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc::result_out_of_range) throw Error("The value " + t + " is too large or too small for a chart.");
        // The whole text must be used up: "12abc" parses as 12 but stops early and is refused.
        // from_chars does not skip spaces or take a leading plus, so " 5" and "+5" are refused
        // too.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) throw Error("The value \"" + t + "\" is not a number.");
        // from_chars accepts "inf" and "nan" as numbers, so these need a check of their own.
        if (!std::isfinite(v)) throw Error("The value \"" + t + "\" is not a finite number.");
        values.push_back(v);
    }
    series_.push_back({name, std::move(values)});
}

void CategoryChartData::add_series(const std::string& name, std::vector<std::optional<double>> values) {
    for (auto& v : values)
        if (v && !std::isfinite(*v)) throw Error("A chart value must be a finite number.");
    series_.push_back({name, std::move(values)});
}

// ---- titles ----

TextFrame ChartTitle::text_frame() const {
    auto t = node_->x;
    auto tx = child(t, "tx");
    if (auto rich = child(tx, "rich")) return TextFrame{mk(rich, node_->part)};
    // A title without text of its own, or one taken from a cell, gets rich text.
    if (tx) t.remove_child(tx);
    auto fresh = insert_chart_xml(t, t.first_child(),
                                  "<c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr></a:p></c:rich></c:tx>");
    node_->part->dirty = true;
    return TextFrame{mk(child(fresh, "rich"), node_->part)};
}

ChartTitle Chart::title() { return chart_title_of(*this); }
ChartTitle Chart::chart_title() { return chart_title_of(*this); }

// Works like the chart's own title: an existing one is returned, otherwise an empty one is created
// at its place in the schema, after the position and gridlines.
ChartTitle Axis::axis_title() {
    if (!node_ || !node_->x) throw Error("The chart has no such axis, so it cannot have an axis title.");
    auto ax = node_->x;
    auto t = child(ax, "title");
    if (!t) {
        auto before = first_not_of(ax, {"axId", "scaling", "delete", "axPos", "majorGridlines", "minorGridlines"});
        t = insert_chart_xml(ax, before, title_xml(vertical(ax)));
        node_->part->dirty = true;
    }
    return ChartTitle{mk(t, node_->part)};
}

// An unset title is left alone, so the three can be changed separately. Both axes are looked up
// once and used for the checks as well as the writing.
void Chart::set_titles(const ChartTitles& titles) {
    // Everything that can fail is checked before anything changes.
    chart_element(*this);
    Axis cat = category_axis(), val = value_axis();
    for (auto& t : {titles.chart, titles.category_axis, titles.value_axis})
        if (t) check_utf8(*t);
    if (titles.category_axis && !cat.node_->x) throw Error("The chart has no category axis, so it cannot have an axis title.");
    if (titles.value_axis && !val.node_->x) throw Error("The chart has no value axis, so it cannot have an axis title.");

    // `get` creates a missing title when called, so it is passed as a function and runs only for
    // titles that were given. `exists` is tested first so that reading the old text does not
    // create one.
    auto write = [](bool exists, auto get, const std::string& text) {
        if (exists && get().text() == text) return;  // as it reads already: untouched
        get().text_frame().set_text(text);
    };
    if (titles.chart) write(has_title(), [&] { return chart_title(); }, *titles.chart);
    if (titles.category_axis) write(cat.has_title(), [&] { return cat.axis_title(); }, *titles.category_axis);
    if (titles.value_axis) write(val.has_title(), [&] { return val.axis_title(); }, *titles.value_axis);
}

// ---- data ----

void Chart::replace_data(const CategoryChartData& data) {
    // Planning and building the workbook can fail on bad or oversized data, so both are finished
    // before write_data makes the first change. The plan also has to see the old categories.
    Plan p = plan(node_->x, data);
    std::string bytes = workbook_bytes(p.grid);
    write_data(*this, p, data);
    store_workbook(*this, std::move(bytes));
}

Shape ShapeTree::add_chart(XL_CHART_TYPE type, Length left, Length top, Length width, Length height,
                           const CategoryChartData& data, const ChartTitles& titles) {
    if (type != XL_CHART_TYPE::BAR_CLUSTERED && type != XL_CHART_TYPE::LINE && type != XL_CHART_TYPE::XY_SCATTER)
        throw Error("Only bar, line and scatter charts can be added, not " + chart_name(type) + ".");
    for (auto& t : {titles.chart, titles.category_axis, titles.value_axis})
        if (t) check_utf8(*t);
    std::string place = xfrm_xml("p:xfrm", left, top, width, height);
    Package& pkg = *node_->part->owner;
    Part* slide = node_->part;
    const bool strict = strict_root(root_element(node_->x));
    // The chart part takes the form of the slide it is placed on, strict or transitional.
    const Vocabulary& ns = strict ? STRICT : TRANSITIONAL;

    // The new part is built and checked apart; the slide changes last.
    Part* part = pkg.add_part(pkg.unused_name("ppt/charts/chart", ".xml"), CHART_CT, new_chart_xml(type, ns));
    try {
        Chart c{mk(pkg.xml(part).document_element(), part)};
        // The same steps as replace_data, run on a chart without series. The titles are set before
        // the workbook is stored, so a title that is refused leaves no workbook behind.
        Plan p = plan(c.node_->x, data);
        std::string bytes = workbook_bytes(p.grid);
        write_data(c, p, data);
        c.set_titles(titles);
        store_workbook(c, std::move(bytes));
    } catch (...) {
        // Undoes the new part: first what it links to, then its relationships, then the part
        // itself. The list is copied because the loop removes parts while going through it. The
        // slide has not been changed yet.
        for (auto& r : std::vector<Rel>(pkg.rels(part).list))
            if (Part* t = pkg.target(part, r)) pkg.remove_part(t);
        if (Part* rp = pkg.rels_part_of(part, false)) pkg.remove_part(rp);
        pkg.remove_part(part);
        throw;
    }
    std::string rid = pkg.add_rel(slide, std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/" : RT) + "chart",
                                  relative_ref(slide->name, part->name));
    std::uint32_t id = next_shape_id(node_->x);
    // The name carries one less than the shape id, so a frame with id 5 is called "Chart 4". The
    // graphicData uri and the chart namespace must both match the form chosen for the new part.
    std::string xml = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Chart " +
                      std::to_string(id - 1) +
                      "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>" +
                      place + "<a:graphic><a:graphicData uri=\"" + ns.chart + "\"><c:chart xmlns:c=\"" + ns.chart + "\" r:id=\"" + rid +
                      "\"/></a:graphicData></a:graphic></p:graphicFrame>";
    // New shapes go at the end of the tree, but an extension list has to stay last.
    auto n = insert_fragment(node_->x, child(node_->x, "extLst"), xml);
    slide->dirty = true;
    return Shape{mk(n, slide), part_};
}

}  // namespace pptx
