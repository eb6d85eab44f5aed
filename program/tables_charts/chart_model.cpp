/*
 * Turns a deck's chart into plain labels, series and titles, and turns labels and series back into
 * the data a save writes. On loading, load copies the chart's parts and pad then evens out their
 * lengths, so that one index means the same point in the labels and in every series. On saving,
 * chart_data changes the series' values into texts in place. The other functions check typed
 * numbers, find a size and place for a new chart, and make the rows the screens show. No state is
 * kept here between calls; callers pass in what they hold.
 */
#include "tables_charts/chart_model.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "pptx/geometry.h"

namespace charts {

// stringify changes the vector it is given, so a copy is converted and the caller's value stays a
// number.
std::string value_text(const StrItem& value) {
    std::vector<StrItem> one{value};
    return std::get<std::string>(stringify(one)[0]);
}

std::optional<double> parse_value(const std::string& text) {
    // "1e999" and "nan" read as numbers, but no chart can hold them.
    auto value = parse_float(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Trims spaces and one leading plus, then reads a whole number. " +12 " gives 12, while "7.5", "0"
// and "201" give nothing.
std::optional<int> size_inches(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (begin < end && text[begin] == '+') ++begin;  // from_chars takes '-' only
    if (begin >= end || text[begin] == '+') return std::nullopt;
    long long value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [stop, error] = std::from_chars(first, last, value);
    // Reading must end exactly at the end of the text, which refuses "12in". A number too large
    // for long long comes back as an error.
    if (error != std::errc() || stop != last || value < 1 || value > 200) return std::nullopt;
    return static_cast<int>(value);
}

Placed place_chart(const pptx::Slide& slide, int width, int height, std::int64_t slide_width,
                   std::int64_t slide_height) {
    const auto place = pptx::occupied(slide, width, height);
    // Compared in EMU, 914400 to the inch; a chart that ends exactly on the edge counts as inside.
    // On a slide 12192000 wide, a chart 10 inches wide fits if its left edge is at 3048000 or
    // less.
    return {place, place[0].emu() + pptx::Inches(width).emu() <= slide_width &&
                       place[1].emu() + pptx::Inches(height).emu() <= slide_height};
}

std::array<int, 2> default_chart_size(const pptx::Slide& slide, std::int64_t slide_width,
                                      std::int64_t slide_height) {
    std::array<int, 2> best{10, 10};
    int area = 0;
    // The place depends on the size, so sizes are tried one by one. Widths run downwards and only
    // a larger area replaces the best, so 10 by 6 wins over 6 by 10. The area is compared first,
    // which spares placing sizes that cannot win.
    for (int w = 10; w >= 1; --w)
        for (int h = 10; h >= 1; --h)
            if (w * h > area && place_chart(slide, w, h, slide_width, slide_height).inside) {
                best = {w, h};
                area = w * h;
            }
    return best;
}

std::string type_name(pptx::XL_CHART_TYPE type) {
    std::string name = pptx::chart_name(type);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The order of the rows is fixed: eci finds the titles by their positions 0, 2 and 3. An absent
// title gets a stock phrase, whereas an empty one counts as given.
std::vector<std::string> info_rows(const std::optional<std::string>& chart_title,
                                   const std::string& type_name,
                                   const std::optional<std::string>& x_title,
                                   const std::optional<std::string>& y_title,
                                   std::size_t series_count) {
    auto joined = [](std::vector<MakeItem> items) { return make(items).data; };
    return {
        chart_title ? joined({"Chart Title: ", *chart_title}) : "Chart Title: Untitled.",
        "Chart Type: " + type_name,
        x_title ? joined({"X axis title: ", *x_title}) : "X axis title: Not given.",
        y_title ? joined({"Y Axis Title: ", *y_title}) : "Y axis title: Not given.",
        joined({"Number of series: ", static_cast<long long>(series_count)}),
    };
}

std::string series_row(const std::string& label, const StrItem& value) {
    return label + ": " + value_text(value);
}

LoadedChart load(pptx::Chart chart) {
    LoadedChart out;
    const auto plots = chart.plots();
    if (plots.empty()) throw pptx::Error("The chart has no plot.");
    // Labels as the deck writes them: changing their case would be saved back.
    out.cats = plots[0].categories();
    for (const auto& s : chart.series()) {
        ChartSeries series{s.name(), {}};
        for (const auto& v : s.values()) {
            if (v) series.values.emplace_back(*v);
            else series.values.emplace_back(std::string());
        }
        out.series.push_back(std::move(series));
    }
    out.type = chart.chart_type();
    // Titles are read only where they exist (asking for one adds it), and
    // as text, which leaves the deck as it is.
    if (chart.has_title()) out.chart_title = chart.title().text();
    pptx::Axis x = chart.category_axis();
    pptx::Axis y = chart.value_axis();
    if (x.has_title()) out.x_title = x.axis_title().text();
    if (y.has_title()) out.y_title = y.axis_title().text();
    // Must come after both the labels and the series are read, since the longest of them sets the
    // length.
    pad(out.cats, out.series);
    return out;
}

// Lengthens to the longest and cuts nothing. Two labels with series of 3 and 1 values give a
// length of 3: one empty label is added, and the second series gets two empty values.
void pad(std::vector<std::string>& cats, std::vector<ChartSeries>& series) {
    std::size_t n = cats.size();
    for (const auto& s : series) n = std::max(n, s.values.size());
    cats.resize(n);
    for (auto& s : series) s.values.resize(n, StrItem(std::string()));
}

pptx::CategoryChartData chart_data(const std::vector<std::string>& cats,
                                   std::vector<ChartSeries>& series) {
    pptx::CategoryChartData data;
    for (const auto& label : cats) data.add_category(label);
    for (auto& s : series) {
        std::vector<std::string> texts;
        // std::get throws if an item is not text, so this relies on stringify having converted the
        // whole vector.
        for (const auto& v : stringify(s.values)) texts.push_back(std::get<std::string>(v));
        data.add_series(s.name, texts);
    }
    return data;
}

}  // namespace charts
