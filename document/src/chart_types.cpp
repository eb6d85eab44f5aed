// Chart types: which XL_CHART_TYPE a plot element is, and the members' names.
#include <iterator>

#include "chart_internal.h"

namespace pptx {

using namespace detail;
using T = XL_CHART_TYPE;

namespace {

// One matching series is enough, and a plot without series never matches. The plot is passed along
// so that a test can fall back on the plot's own settings.
bool any_series(pugi::xml_node plot, bool (*test)(pugi::xml_node plot, pugi::xml_node ser)) {
    for (auto s : children(plot, "ser"))
        if (test(plot, s)) return true;
    return false;
}

// A series shows markers unless its marker symbol is none; without a symbol
// of its own it follows the plot (a line chart's c:marker, a radar's style).
bool shows_marker(pugi::xml_node plot, pugi::xml_node ser) {
    auto sym = child(child(ser, "marker"), "symbol");
    // A symbol element without a val compares as "", so it counts as a visible marker.
    if (sym) return std::string_view(sym.attribute("val").value()) != "none";
    if (local(plot) == "radarChart") return val_of(plot, "radarStyle", "standard") == "marker";
    // A plot with no c:marker child counts as showing markers; only a c:marker whose val is
    // neither "1" nor "true" turns them off for series without a symbol.
    return flag(plot, "marker", true);
}

// XY series: a line unless its outline is switched off (or the style draws none).
bool shows_line(pugi::xml_node plot, pugi::xml_node ser) {
    auto ln = child(child(ser, "spPr"), "ln");
    // noFill is tested first, so it wins even when the plot's style draws lines.
    if (child(ln, "noFill")) return false;
    // An explicit fill means a line whatever the style says. An outline that sets only a width,
    // say, names no fill and is left to the style below.
    if (ln && (child(ln, "solidFill") || child(ln, "gradFill") || child(ln, "pattFill"))) return true;
    std::string style = val_of(plot, "scatterStyle", "marker");
    return style != "marker" && style != "none";
}

bool is_smooth(pugi::xml_node plot, pugi::xml_node ser) {
    // The series' own c:smooth wins over the plot's style, also when it says false; a bare one
    // means true. The `false` passed here is not reached, as the child is known to exist.
    if (child(ser, "smooth")) return flag(ser, "smooth", false);
    // The prefix test covers both "smooth" and "smoothMarker".
    return val_of(plot, "scatterStyle", "marker").rfind("smooth", 0) == 0;
}

// Compared as text: "25" counts as exploded, while "0", an empty val and a missing element do not.
bool exploded(pugi::xml_node, pugi::xml_node ser) {
    std::string v = val_of(ser, "explosion", "0");
    return !v.empty() && v != "0";
}

// The plot parameter goes unused; it is there to fit the signature any_series expects.
bool bubble_3d(pugi::xml_node, pugi::xml_node ser) { return flag(ser, "bubble3D", false); }

// Stacked, 100% and plain forms of one family, by the plot's grouping.
T by_grouping(pugi::xml_node plot, const char* dflt, T plain, T stacked, T full) {
    // dflt stands in for a missing grouping. Any value other than the two stacked ones, such as
    // "standard" or "clustered", gives the plain form, so the order of the last three arguments
    // matters to callers.
    std::string g = val_of(plot, "grouping", dflt);
    return g == "stacked" ? stacked : g == "percentStacked" ? full : plain;
}

T bar_type(pugi::xml_node plot) {
    // Only an explicit "bar" lays the bars flat; a missing or different barDir means columns.
    bool col = val_of(plot, "barDir", "col") != "bar";
    if (local(plot) == "barChart")
        return col ? by_grouping(plot, "clustered", T::COLUMN_CLUSTERED, T::COLUMN_STACKED, T::COLUMN_STACKED_100)
                   : by_grouping(plot, "clustered", T::BAR_CLUSTERED, T::BAR_STACKED, T::BAR_STACKED_100);
    // 3-D: the shape of the bars, the plot's or else its first series'.
    std::string shape = val_of(plot, "shape", "");
    if (shape.empty())
        for (auto s : children(plot, "ser"))
            if (child(s, "shape")) {
                // The first series that has a shape decides, and the search ends there; a shape
                // without a val counts as a box.
                shape = val_of(s, "shape", "box");
                break;
            }
    // Rows: box, cylinder, cone, pyramid; columns: clustered, stacked, 100%, standard.
    static const T bars[4][4] = {
        {T::THREE_D_BAR_CLUSTERED, T::THREE_D_BAR_STACKED, T::THREE_D_BAR_STACKED_100, T::THREE_D_BAR_CLUSTERED},
        {T::CYLINDER_BAR_CLUSTERED, T::CYLINDER_BAR_STACKED, T::CYLINDER_BAR_STACKED_100, T::CYLINDER_BAR_CLUSTERED},
        {T::CONE_BAR_CLUSTERED, T::CONE_BAR_STACKED, T::CONE_BAR_STACKED_100, T::CONE_BAR_CLUSTERED},
        {T::PYRAMID_BAR_CLUSTERED, T::PYRAMID_BAR_STACKED, T::PYRAMID_BAR_STACKED_100, T::PYRAMID_BAR_CLUSTERED}};
    // Columns have a standard form of their own in the last place. Flat bars have none, so the
    // table above repeats the clustered type there.
    static const T cols[4][4] = {
        {T::THREE_D_COLUMN_CLUSTERED, T::THREE_D_COLUMN_STACKED, T::THREE_D_COLUMN_STACKED_100, T::THREE_D_COLUMN},
        {T::CYLINDER_COL_CLUSTERED, T::CYLINDER_COL_STACKED, T::CYLINDER_COL_STACKED_100, T::CYLINDER_COL},
        {T::CONE_COL_CLUSTERED, T::CONE_COL_STACKED, T::CONE_COL_STACKED_100, T::CONE_COL},
        {T::PYRAMID_COL_CLUSTERED, T::PYRAMID_COL_STACKED, T::PYRAMID_COL_STACKED_100, T::PYRAMID_COL}};
    // The prefix tests put "coneToMax" with cone and "pyramidToMax" with pyramid; "box", an empty
    // shape and unknown ones fall to row 0.
    int row = shape == "cylinder" ? 1 : shape.rfind("cone", 0) == 0 ? 2 : shape.rfind("pyramid", 0) == 0 ? 3 : 0;
    std::string g = val_of(plot, "grouping", "clustered");
    // Must follow the column order of the two tables. A column plot with shape "pyramidToMax" and
    // grouping "percentStacked" takes row 3, column 2: PYRAMID_COL_STACKED_100. A missing grouping
    // is read as clustered, so only an explicit "standard" reaches column 3.
    int column = g == "stacked" ? 1 : g == "percentStacked" ? 2 : g == "standard" ? 3 : 0;
    return col ? cols[row][column] : bars[row][column];
}

T scatter_type(pugi::xml_node plot) {
    auto sers = children(plot, "ser");
    // Without series there are no outlines or symbols to look at, so the plot's style alone
    // decides.
    if (sers.empty()) {
        std::string style = val_of(plot, "scatterStyle", "marker");
        if (style == "smooth") return T::XY_SCATTER_SMOOTH_NO_MARKERS;
        if (style == "smoothMarker") return T::XY_SCATTER_SMOOTH;
        if (style == "line") return T::XY_SCATTER_LINES_NO_MARKERS;
        return T::XY_SCATTER;
    }
    // Lines are settled first: where no series draws one, smoothing and markers do not matter.
    if (!any_series(plot, shows_line)) return T::XY_SCATTER;
    // Each trait is looked for over all series separately, so one series may supply the line and
    // another the markers. With style "lineMarker" and a single unsmoothed series whose symbol is
    // "none", the result is XY_SCATTER_LINES_NO_MARKERS.
    bool markers = any_series(plot, shows_marker);
    if (any_series(plot, is_smooth)) return markers ? T::XY_SCATTER_SMOOTH : T::XY_SCATTER_SMOOTH_NO_MARKERS;
    return markers ? T::XY_SCATTER_LINES : T::XY_SCATTER_LINES_NO_MARKERS;
}

// plot may be the stock plot or the bar plot next to it; both give the same answer, because the
// siblings are scanned from the parent's first child.
T stock_type(pugi::xml_node plot) {
    // A bar plot beside the stock plot carries the volume.
    bool volume = false;
    // Replaced by the real stock plot during the scan; counting the series of the bar plot would
    // give the wrong type.
    pugi::xml_node stock = plot;
    for (auto c = plot.parent().first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (local(c) == "barChart") volume = true;
        if (local(c) == "stockChart") stock = c;
    }
    // Open, high, low and close make four series; without the open there are three. The volume
    // series sits in the bar plot and is not counted, so four stock series beside a bar plot give
    // STOCK_VOHLC.
    bool open = children(stock, "ser").size() >= 4;
    return volume ? (open ? T::STOCK_VOHLC : T::STOCK_VHLC) : (open ? T::STOCK_OHLC : T::STOCK_HLC);
}

// chart_name searches this table from the top, so the order of rows is free, but a member without
// a row makes it throw. A new chart type needs a row here as well as a branch in plot_type.
const std::pair<T, const char*> NAMES[] = {
    {T::THREE_D_AREA, "THREE_D_AREA"},
    {T::THREE_D_AREA_STACKED, "THREE_D_AREA_STACKED"},
    {T::THREE_D_AREA_STACKED_100, "THREE_D_AREA_STACKED_100"},
    {T::THREE_D_BAR_CLUSTERED, "THREE_D_BAR_CLUSTERED"},
    {T::THREE_D_BAR_STACKED, "THREE_D_BAR_STACKED"},
    {T::THREE_D_BAR_STACKED_100, "THREE_D_BAR_STACKED_100"},
    {T::THREE_D_COLUMN, "THREE_D_COLUMN"},
    {T::THREE_D_COLUMN_CLUSTERED, "THREE_D_COLUMN_CLUSTERED"},
    {T::THREE_D_COLUMN_STACKED, "THREE_D_COLUMN_STACKED"},
    {T::THREE_D_COLUMN_STACKED_100, "THREE_D_COLUMN_STACKED_100"},
    {T::THREE_D_LINE, "THREE_D_LINE"},
    {T::THREE_D_PIE, "THREE_D_PIE"},
    {T::THREE_D_PIE_EXPLODED, "THREE_D_PIE_EXPLODED"},
    {T::AREA, "AREA"},
    {T::AREA_STACKED, "AREA_STACKED"},
    {T::AREA_STACKED_100, "AREA_STACKED_100"},
    {T::BAR_CLUSTERED, "BAR_CLUSTERED"},
    {T::BAR_OF_PIE, "BAR_OF_PIE"},
    {T::BAR_STACKED, "BAR_STACKED"},
    {T::BAR_STACKED_100, "BAR_STACKED_100"},
    {T::BUBBLE, "BUBBLE"},
    {T::BUBBLE_THREE_D_EFFECT, "BUBBLE_THREE_D_EFFECT"},
    {T::COLUMN_CLUSTERED, "COLUMN_CLUSTERED"},
    {T::COLUMN_STACKED, "COLUMN_STACKED"},
    {T::COLUMN_STACKED_100, "COLUMN_STACKED_100"},
    {T::CONE_BAR_CLUSTERED, "CONE_BAR_CLUSTERED"},
    {T::CONE_BAR_STACKED, "CONE_BAR_STACKED"},
    {T::CONE_BAR_STACKED_100, "CONE_BAR_STACKED_100"},
    {T::CONE_COL, "CONE_COL"},
    {T::CONE_COL_CLUSTERED, "CONE_COL_CLUSTERED"},
    {T::CONE_COL_STACKED, "CONE_COL_STACKED"},
    {T::CONE_COL_STACKED_100, "CONE_COL_STACKED_100"},
    {T::CYLINDER_BAR_CLUSTERED, "CYLINDER_BAR_CLUSTERED"},
    {T::CYLINDER_BAR_STACKED, "CYLINDER_BAR_STACKED"},
    {T::CYLINDER_BAR_STACKED_100, "CYLINDER_BAR_STACKED_100"},
    {T::CYLINDER_COL, "CYLINDER_COL"},
    {T::CYLINDER_COL_CLUSTERED, "CYLINDER_COL_CLUSTERED"},
    {T::CYLINDER_COL_STACKED, "CYLINDER_COL_STACKED"},
    {T::CYLINDER_COL_STACKED_100, "CYLINDER_COL_STACKED_100"},
    {T::DOUGHNUT, "DOUGHNUT"},
    {T::DOUGHNUT_EXPLODED, "DOUGHNUT_EXPLODED"},
    {T::LINE, "LINE"},
    {T::LINE_MARKERS, "LINE_MARKERS"},
    {T::LINE_MARKERS_STACKED, "LINE_MARKERS_STACKED"},
    {T::LINE_MARKERS_STACKED_100, "LINE_MARKERS_STACKED_100"},
    {T::LINE_STACKED, "LINE_STACKED"},
    {T::LINE_STACKED_100, "LINE_STACKED_100"},
    {T::PIE, "PIE"},
    {T::PIE_EXPLODED, "PIE_EXPLODED"},
    {T::PIE_OF_PIE, "PIE_OF_PIE"},
    {T::PYRAMID_BAR_CLUSTERED, "PYRAMID_BAR_CLUSTERED"},
    {T::PYRAMID_BAR_STACKED, "PYRAMID_BAR_STACKED"},
    {T::PYRAMID_BAR_STACKED_100, "PYRAMID_BAR_STACKED_100"},
    {T::PYRAMID_COL, "PYRAMID_COL"},
    {T::PYRAMID_COL_CLUSTERED, "PYRAMID_COL_CLUSTERED"},
    {T::PYRAMID_COL_STACKED, "PYRAMID_COL_STACKED"},
    {T::PYRAMID_COL_STACKED_100, "PYRAMID_COL_STACKED_100"},
    {T::RADAR, "RADAR"},
    {T::RADAR_FILLED, "RADAR_FILLED"},
    {T::RADAR_MARKERS, "RADAR_MARKERS"},
    {T::STOCK_HLC, "STOCK_HLC"},
    {T::STOCK_OHLC, "STOCK_OHLC"},
    {T::STOCK_VHLC, "STOCK_VHLC"},
    {T::STOCK_VOHLC, "STOCK_VOHLC"},
    {T::SURFACE, "SURFACE"},
    {T::SURFACE_TOP_VIEW, "SURFACE_TOP_VIEW"},
    {T::SURFACE_TOP_VIEW_WIREFRAME, "SURFACE_TOP_VIEW_WIREFRAME"},
    {T::SURFACE_WIREFRAME, "SURFACE_WIREFRAME"},
    {T::XY_SCATTER, "XY_SCATTER"},
    {T::XY_SCATTER_LINES, "XY_SCATTER_LINES"},
    {T::XY_SCATTER_LINES_NO_MARKERS, "XY_SCATTER_LINES_NO_MARKERS"},
    {T::XY_SCATTER_SMOOTH, "XY_SCATTER_SMOOTH"},
    {T::XY_SCATTER_SMOOTH_NO_MARKERS, "XY_SCATTER_SMOOTH_NO_MARKERS"},
};

}  // namespace

namespace detail {

// Picks the rule by the element's name, then reads the settings of the plot and its series. It has
// a branch for each name is_plot accepts; a name added there needs one here, or asking such a
// chart for its type throws.
XL_CHART_TYPE plot_type(pugi::xml_node plot) {
    auto l = local(plot);
    if (l == "barChart" || l == "bar3DChart") {
        // Volume bars of a stock chart come first in some files.
        for (auto c = plot.parent().first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && local(c) == "stockChart") return stock_type(plot);
        // Reached only when no stock plot shares the plot area, so these are ordinary bars and not
        // the volume of a stock chart.
        return bar_type(plot);
    }
    if (l == "stockChart") return stock_type(plot);
    if (l == "lineChart") {
        // One series with markers makes the whole plot a marker type; the grouping then picks the
        // plain, stacked or 100% form within it.
        bool markers = any_series(plot, shows_marker);
        return markers ? by_grouping(plot, "standard", T::LINE_MARKERS, T::LINE_MARKERS_STACKED, T::LINE_MARKERS_STACKED_100)
                       : by_grouping(plot, "standard", T::LINE, T::LINE_STACKED, T::LINE_STACKED_100);
    }
    // The grouping is not consulted, as this is the one type returned for a 3-D line plot.
    if (l == "line3DChart") return T::THREE_D_LINE;
    // A single exploded series is enough, here and for the 3-D pie and the doughnut below.
    if (l == "pieChart") return any_series(plot, exploded) ? T::PIE_EXPLODED : T::PIE;
    if (l == "pie3DChart") return any_series(plot, exploded) ? T::THREE_D_PIE_EXPLODED : T::THREE_D_PIE;
    // Anything but "bar" means pie of pie, a missing type included.
    if (l == "ofPieChart") return val_of(plot, "ofPieType", "pie") == "bar" ? T::BAR_OF_PIE : T::PIE_OF_PIE;
    if (l == "doughnutChart") return any_series(plot, exploded) ? T::DOUGHNUT_EXPLODED : T::DOUGHNUT;
    // A plot without a grouping counts as "standard" and gets the unstacked type, here and for the
    // 3-D areas below.
    if (l == "areaChart") return by_grouping(plot, "standard", T::AREA, T::AREA_STACKED, T::AREA_STACKED_100);
    if (l == "area3DChart")
        return by_grouping(plot, "standard", T::THREE_D_AREA, T::THREE_D_AREA_STACKED, T::THREE_D_AREA_STACKED_100);
    if (l == "radarChart") {
        // Filled is tested before the markers, so a filled radar stays RADAR_FILLED even if its
        // series have symbols.
        if (val_of(plot, "radarStyle", "standard") == "filled") return T::RADAR_FILLED;
        return any_series(plot, shows_marker) ? T::RADAR_MARKERS : T::RADAR;
    }
    if (l == "scatterChart") return scatter_type(plot);
    // Either a series or the plot itself can ask for the 3-D effect, and a bare c:bubble3D counts
    // as yes.
    if (l == "bubbleChart")
        return any_series(plot, bubble_3d) || flag(plot, "bubble3D", false) ? T::BUBBLE_THREE_D_EFFECT : T::BUBBLE;
    // The flat surface element stands for the view from above; the perspective types belong to
    // surface3DChart. In both, a missing wireframe element means a filled surface.
    if (l == "surfaceChart") return flag(plot, "wireframe", false) ? T::SURFACE_TOP_VIEW_WIREFRAME : T::SURFACE_TOP_VIEW;
    if (l == "surface3DChart") return flag(plot, "wireframe", false) ? T::SURFACE_WIREFRAME : T::SURFACE;
    throw Error("The chart's plot is of an unknown kind.");
}

}  // namespace detail

// A value cast from an integer that matches no row ends in the error, whose message gives the
// number since there is no name to show.
std::string chart_name(XL_CHART_TYPE type) {
    for (auto& [t, n] : NAMES)
        if (t == type) return n;
    throw Error("Unknown chart type " + std::to_string(static_cast<int>(type)) + ".");
}

// The pptx:: qualifier is needed: inside the class the bare name would find this member first and
// call itself without end.
std::string Presentation::chart_name(XL_CHART_TYPE type) const { return pptx::chart_name(type); }

}  // namespace pptx
