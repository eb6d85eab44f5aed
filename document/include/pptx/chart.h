// Charts: reading any chart a deck holds, adding new ones, replacing data.
// Included by pptx.h; use that header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pptx {

class TextFrame;

namespace detail {
struct Node;
}

// The data a new chart gets, or that replaces a chart's data.
class CategoryChartData {
public:
    struct SeriesData {
        std::string name;
        std::vector<std::optional<double>> values;  // one per category; none is a gap
    };

    void add_category(const std::string& label);
    // One value text per category: a decimal number ("5.0", "0", "1e-05"), or
    // "" for a gap. Text that is no finite number throws Error.
    void add_series(const std::string& name, const std::vector<std::string>& value_texts);
    // A value that is not finite throws Error.
    void add_series(const std::string& name, std::vector<std::optional<double>> values);

    const std::vector<std::string>& categories() const { return categories_; }
    const std::vector<SeriesData>& series() const { return series_; }

private:
    std::vector<std::string> categories_;
    std::vector<SeriesData> series_;
};

// The chart title or an axis title.
class ChartTitle {
public:
    // The title's text, "" for a title without text of its own; changes nothing.
    std::string text() const;
    // The title's rich text for writing (a text body is added to a title
    // without one); read with text() to leave the deck as it is.
    TextFrame text_frame() const;

    std::shared_ptr<detail::Node> node_;  // <c:title>
};

// An axis of a chart's first plot; a plot without axes (pie, doughnut) gives
// an axis that has no title and cannot take one.
class Axis {
public:
    bool has_title() const;
    // Adds the title when it is missing; throws for an axis the plot lacks.
    ChartTitle axis_title();

    std::shared_ptr<detail::Node> node_;  // <c:catAx>, <c:valAx>, <c:dateAx>, <c:serAx>
};

class Series {
public:
    std::string name() const;  // "" when it has none
    // One entry per data point in point order; a point without a value is none.
    std::vector<std::optional<double>> values() const;

    std::shared_ptr<detail::Node> node_;  // <c:ser>
};

class Plot {
public:
    // Labels in point order; a gap is "".
    std::vector<std::string> categories() const;
    std::vector<Series> series() const;

    std::shared_ptr<detail::Node> node_;  // <c:barChart>, <c:lineChart>, ...
};

// What add_chart and set_titles write; none leaves a title as it is, and so
// does the text that the title already reads.
struct ChartTitles {
    std::optional<std::string> chart;
    std::optional<std::string> category_axis;
    std::optional<std::string> value_axis;
};

class Chart {
public:
    // The type of the first plot.
    XL_CHART_TYPE chart_type() const;
    std::vector<Plot> plots() const;
    std::vector<Series> series() const;  // every plot's, in chart order

    bool has_title() const;
    // The chart title; both names give the same title, added when missing.
    ChartTitle title();
    ChartTitle chart_title();
    // The first plot's own axes (by its axis ids): the category axis is its
    // catAx or dateAx, or for XY charts the X value axis; see Axis for charts
    // without axes. Throw for a chart without a plot.
    Axis category_axis() const;
    Axis value_axis() const;

    // New categories and series, keeping the chart's type and formatting, and
    // the embedded workbook replaced to match.
    void replace_data(const CategoryChartData& data);
    // Writes the titles that are given; all or nothing. An axis title for a
    // chart without that axis throws before anything changes.
    void set_titles(const ChartTitles& titles);

    std::shared_ptr<detail::Node> node_;  // <c:chartSpace>
};

// The XL_CHART_TYPE member's name: "BAR_CLUSTERED", "XY_SCATTER", ...
std::string chart_name(XL_CHART_TYPE type);

}  // namespace pptx
