// Reading charts: plots, categories, series, titles and axes of a chart part.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart_internal.h"

namespace pptx {

using namespace detail;

namespace detail {

namespace {

// Each of these elements may carry a point count of its own; check_chart_size adds up exactly
// these, so a new kind of cache that cache_of can return belongs here too.
bool is_cache(std::string_view l) {
    return l == "strCache" || l == "numCache" || l == "multiLvlStrCache" || l == "strLit" || l == "numLit";
}

// Only a whole, unsigned decimal number counts as an index: "7" gives 7, while "", "-1" and "7x"
// give none. Callers skip such a point instead of putting its text in slot 0.
std::optional<std::size_t> index_of(pugi::xml_node pt) {
    std::string_view s = pt.attribute("idx").value();
    std::size_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// The point holders of a cache: the cache itself, or the levels of a multi-level one.
std::vector<pugi::xml_node> holders(pugi::xml_node cache) {
    if (local(cache) == "multiLvlStrCache") return children(cache, "lvl");
    return {cache};
}

// A series without a readable order gets 2^62, so it sorts behind the numbered ones; several of
// them tie and the stable sort keeps them in document order.
long long order_of(pugi::xml_node ser) {
    std::string_view s = child(ser, "order").attribute("val").value();
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && !s.empty() ? v : (1LL << 62);
}

}  // namespace

bool is_plot(pugi::xml_node n) {
    static const std::string_view names[] = {"areaChart",    "area3DChart",  "lineChart",     "line3DChart",
                                             "stockChart",   "radarChart",   "scatterChart",  "pieChart",
                                             "pie3DChart",   "doughnutChart", "barChart",     "bar3DChart",
                                             "ofPieChart",   "surfaceChart", "surface3DChart", "bubbleChart"};
    // Text and comment nodes between the elements have no kind to look up, so they are ruled out
    // first.
    if (n.type() != pugi::node_element) return false;
    auto l = local(n);
    return std::find(std::begin(names), std::end(names), l) != std::end(names);
}

pugi::xml_node plot_area(pugi::xml_node chart_space) { return child(child(chart_space, "chart"), "plotArea"); }

std::vector<pugi::xml_node> plots_of(pugi::xml_node chart_space) {
    std::vector<pugi::xml_node> v;
    // The plot area also holds axes and layout among its children; is_plot filters those out, and
    // the plots stay in document order.
    for (auto c = plot_area(chart_space).first_child(); c; c = c.next_sibling())
        if (is_plot(c)) v.push_back(c);
    return v;
}

bool is_xy(pugi::xml_node plot) { return local(plot) == "scatterChart" || local(plot) == "bubbleChart"; }

std::vector<pugi::xml_node> series_of(pugi::xml_node plot) {
    auto v = children(plot, "ser");
    // The sort has to be stable: equal c:order values must not change places from one call to the
    // next.
    std::stable_sort(v.begin(), v.end(), [](auto a, auto b) { return order_of(a) < order_of(b); });
    return v;
}

// Series of all plots are gathered before sorting, so plots can interleave: a bar plot with orders
// 0 and 2 beside a line plot with order 1 yields bar, line, bar.
std::vector<pugi::xml_node> chart_series(pugi::xml_node chart_space) {
    std::vector<pugi::xml_node> v;
    for (auto p : plots_of(chart_space))
        for (auto s : children(p, "ser")) v.push_back(s);
    std::stable_sort(v.begin(), v.end(), [](auto a, auto b) { return order_of(a) < order_of(b); });
    return v;
}

pugi::xml_node category_source(pugi::xml_node ser) {
    if (auto c = child(ser, "cat")) return c;
    return child(ser, "xVal");
}

pugi::xml_node value_source(pugi::xml_node ser) {
    if (auto v = child(ser, "val")) return v;
    return child(ser, "yVal");
}

// The first reference or literal found decides the result. A reference without its cache therefore
// gives null, which declared_count turns into a count of 0.
pugi::xml_node cache_of(pugi::xml_node source) {
    for (auto c = source.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        if (l == "strRef") return child(c, "strCache");
        if (l == "numRef") return child(c, "numCache");
        if (l == "multiLvlStrRef") return child(c, "multiLvlStrCache");
        if (l == "strLit" || l == "numLit") return c;
    }
    return {};
}

std::size_t declared_count(pugi::xml_node cache) {
    if (!cache) return 0;
    if (auto pc = child(cache, "ptCount")) {
        std::string_view s = pc.attribute("val").value();
        std::size_t v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // On overflow from_chars leaves v at 0, so the error code has to be tested as well as the
        // value, or a huge number would look like a missing one. 1048576 passes, 1048577 throws.
        if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && v > MAX_CHART_POINTS))
            throw Error("The chart holds more data points than a chart can have.");
        // Trailing characters make the count unusable: "12" returns 12, but "12x" drops to the
        // scan of the points below.
        if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) return v;
    }
    // Without a usable count, one past the last point given.
    std::size_t n = 0;
    // With points 0 and 4 and no count the result is 5. For a multi-level cache the highest index
    // over all levels counts. Indexes at or past the limit are ignored here, so the result cannot
    // exceed MAX_CHART_POINTS.
    for (auto h : holders(cache))
        for (auto pt : children(h, "pt"))
            if (auto i = index_of(pt); i && *i < MAX_CHART_POINTS) n = std::max(n, *i + 1);
    return n;
}

// The vector is sized by count before any point is read, so callers pass a number that
// declared_count has already limited.
std::vector<std::optional<std::string>> point_texts(pugi::xml_node pts, std::size_t count) {
    std::vector<std::optional<std::string>> out(count);
    // Points past count are dropped, and of two points with the same index the first wins. With
    // count 3 and points 0 and 2, slot 1 stays none.
    for (auto pt : children(pts, "pt"))
        if (auto i = index_of(pt); i && *i < count && !out[*i]) out[*i] = text_of(child(pt, "v"));
    return out;
}

std::vector<std::string> labels_of(pugi::xml_node source) {
    auto cache = cache_of(source);
    // The first level of a multi-level cache is the one next to the axis.
    auto pts = local(cache) == "multiLvlStrCache" ? child(cache, "lvl") : cache;
    // The count comes from the whole cache, not from the level, and a missing label becomes an
    // empty string, so label positions still match the value positions.
    std::vector<std::string> out;
    for (auto& t : point_texts(pts, declared_count(cache))) out.push_back(t.value_or(""));
    return out;
}

std::vector<std::optional<double>> numbers_of(pugi::xml_node source) {
    auto cache = cache_of(source);
    std::vector<std::optional<double>> out;
    // A missing point and one whose text is no number both become none; the slot is kept so that
    // later values do not shift.
    for (auto& t : point_texts(cache, declared_count(cache))) out.push_back(t ? parse_number(*t) : std::nullopt);
    return out;
}

std::string series_name(pugi::xml_node ser) {
    auto tx = child(ser, "tx");
    if (!tx) return "";
    // A name written directly in the series takes precedence over a cell reference.
    if (auto v = child(tx, "v")) return text_of(v);
    // A name over several cells reads as their texts joined by blanks.
    std::string name;
    auto cache = cache_of(tx);
    // Missing cells add no blank: "Q1", none, "Sales" reads as "Q1 Sales".
    for (auto& t : point_texts(cache, declared_count(cache)))
        if (t) name += (name.empty() ? "" : " ") + *t;
    return name;
}

bool flag(pugi::xml_node parent, std::string_view name, bool absent) {
    auto c = child(parent, name);
    if (!c) return absent;
    auto a = c.attribute("val");
    if (!a) return true;
    std::string_view v = a.value();
    // Any other text, the empty one included, counts as false.
    return v == "1" || v == "true";
}

std::string val_of(pugi::xml_node parent, std::string_view name, const char* absent) {
    auto a = child(parent, name).attribute("val");
    // An attribute that is present but empty is returned as "", not as `absent`; bar_type and
    // exploded test for that case.
    return a ? a.value() : absent;
}

// Walks the tree with a loop instead of recursion, so deep nesting does not use up the stack.
// Sixteen caches of 1048576 points reach the limit of 16777216 exactly and pass; one more point
// throws.
void check_chart_size(pugi::xml_node chart_space) {
    std::size_t total = 0;
    for (auto it = chart_space.first_child(); it;) {
        if (it.type() == pugi::node_element && is_cache(local(it))) {
            // One cache adds at most MAX_CHART_POINTS and the total is tested after each, so the
            // sum cannot overflow.
            total += declared_count(it);
            if (total > MAX_CHART_TOTAL) throw Error("The chart holds more data points than a chart can have.");
        }
        // Caches are not entered: their count is already added, and their points would only
        // lengthen the walk.
        if (it.first_child() && !(it.type() == pugi::node_element && is_cache(local(it)))) it = it.first_child();
        else {
            while (it && !it.next_sibling() && it != chart_space) it = it.parent();
            // Climbing back to the root means everything below it has been visited.
            if (!it || it == chart_space) break;
            it = it.next_sibling();
        }
    }
}

std::optional<double> parse_number(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    // from_chars accepts no leading plus and skips no blanks, hence the trimming before it.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", which isfinite turns away. "1,5" stops at the comma
    // and "1e999" is out of range, so both give none.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string number_text(double v) {
    char buf[64];
    // Without a precision to_chars writes the shortest form, at most 24 characters, so the buffer
    // suffices. It writes no terminator, which is why the string is built from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace detail

namespace {

// The chart's type and both axis lookups go through here, so they throw on a chart without plots,
// while plots() and series() just return empty lists.
pugi::xml_node first_plot(pugi::xml_node chart_space) {
    auto p = plots_of(chart_space);
    if (p.empty()) throw Error("The chart has no plot.");
    return p.front();
}

pugi::xml_node axis_by_id(pugi::xml_node plot_area_node, std::string_view id) {
    for (auto c = plot_area_node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        // Ids are compared as text, not as numbers.
        if ((l == "catAx" || l == "valAx" || l == "dateAx" || l == "serAx") && child(c, "axId").attribute("val").value() == id)
            return c;
    }
    return {};
}

// The first plot's axes, in the order of its axis ids.
std::vector<pugi::xml_node> plot_axes(pugi::xml_node chart_space) {
    auto plot = first_plot(chart_space);
    std::vector<pugi::xml_node> v;
    // An id that matches no axis is left out, so the result may be shorter than the list of ids.
    for (auto id : children(plot, "axId"))
        if (auto ax = axis_by_id(plot_area(chart_space), id.attribute("val").value())) v.push_back(ax);
    return v;
}

}  // namespace

// ---- shapes ----

Chart Shape::chart() const {
    if (!has_chart()) throw Error("The element is not a chart.");
    auto ref = child(child(child(node_->x, "graphic"), "graphicData"), "chart");
    Package& pkg = *node_->part->owner;
    Part* part = nullptr;
    // A missing or empty relationship id leaves part null and ends in the error below.
    if (auto rid = rattr(ref, "id"); rid && *rid.value()) part = pkg.target(node_->part, rid.value());
    if (!part) throw Error("The chart's part is missing from the file.");
    auto root = pkg.xml(part).document_element();
    if (local(root) != "chartSpace") throw Error("The chart's part holds no chart.");
    // The size is checked before a Chart is handed out, so the accessors that later build vectors
    // from the caches start from a chart within the limits.
    check_chart_size(root);
    return Chart{mk(root, part)};
}

// ---- charts ----

XL_CHART_TYPE Chart::chart_type() const { return plot_type(first_plot(node_->x)); }

std::vector<Plot> Chart::plots() const {
    std::vector<Plot> v;
    for (auto p : plots_of(node_->x)) v.push_back(Plot{mk(p, node_->part)});
    return v;
}

std::vector<Series> Chart::series() const {
    std::vector<Series> v;
    for (auto s : chart_series(node_->x)) v.push_back(Series{mk(s, node_->part)});
    return v;
}

// Only the presence of the title element counts; it may still have no text.
bool Chart::has_title() const { return bool(child(child(node_->x, "chart"), "title")); }

Axis Chart::category_axis() const {
    auto axes = plot_axes(node_->x);
    for (auto ax : axes)
        if (local(ax) == "catAx" || local(ax) == "dateAx") return Axis{mk(ax, node_->part)};
    // XY charts have two value axes; the plot names the X axis first.
    if (is_xy(first_plot(node_->x)) && !axes.empty() && local(axes[0]) == "valAx") return Axis{mk(axes[0], node_->part)};
    // No matching axis is not an error: the caller gets an Axis around a null node.
    return Axis{mk(pugi::xml_node(), node_->part)};
}

Axis Chart::value_axis() const {
    auto axes = plot_axes(node_->x);
    // The axis already taken as category axis is skipped; for an XY chart that leaves the second
    // c:valAx, for a bar chart simply the first.
    auto cat = category_axis().node_->x;
    for (auto ax : axes)
        if (local(ax) == "valAx" && ax != cat) return Axis{mk(ax, node_->part)};
    return Axis{mk(pugi::xml_node(), node_->part)};
}

std::vector<std::string> Plot::categories() const {
    // The first series in c:order that has a category source answers for the whole plot, even if
    // its list of labels is empty.
    for (auto s : series_of(node_->x))
        if (auto src = category_source(s)) return labels_of(src);
    return {};
}

std::vector<Series> Plot::series() const {
    std::vector<Series> v;
    for (auto s : series_of(node_->x)) v.push_back(Series{mk(s, node_->part)});
    return v;
}

std::string Series::name() const { return series_name(node_->x); }

// A series without values yields an empty vector, since a null source has a count of 0.
std::vector<std::optional<double>> Series::values() const { return numbers_of(value_source(node_->x)); }

bool Axis::has_title() const { return node_ && bool(child(node_->x, "title")); }

std::string ChartTitle::text() const {
    auto tx = child(node_->x, "tx");
    if (auto rich = child(tx, "rich")) return TextFrame{mk(rich, node_->part)}.text();
    // A title taken from a cell.
    std::string s;
    auto cache = cache_of(tx);
    // Cells are joined without blanks here, unlike in series_name.
    for (auto& t : point_texts(cache, declared_count(cache)))
        if (t) s += *t;
    return s;
}

}  // namespace pptx
