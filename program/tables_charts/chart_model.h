// The chart being built or edited, as plain values, and the texts its
// screens show. No toolkit here: the screens and the tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pptx/pptx.h"
#include "shell/helpers.h"

// One series of the chart in progress: its name and one value per label. A
// value is the whole number 0 until someone enters one, a decimal number
// typed or read from the deck, or a text: "" for a point without a value,
// and every value once a save has handed it over.
struct ChartSeries {
    std::string name;
    std::vector<StrItem> values;
};

namespace charts {

// What a value shows and is written as: "0", "5.0", "1e-05"; a text as it is.
std::string value_text(const StrItem& value);

// A typed value: a finite decimal number, or nothing.
std::optional<double> parse_value(const std::string& text);

// A width or height typed in whole inches, within what a slide can hold
// (1 to 200), or nothing.
std::optional<int> size_inches(const std::string& text);

// Where a new chart of whole inches goes on the slide (what `occupied`
// gives), and whether it then lies within the slide's edges.
struct Placed {
    std::array<pptx::Length, 2> place;
    bool inside;
};
Placed place_chart(const pptx::Slide& slide, int width, int height, std::int64_t slide_width,
                   std::int64_t slide_height);

// The size the new-chart screen offers: 10 by 10 inches where that fits at
// its place, else the whole size of the most area that does (the wider of
// two alike); 10 by 10 when none does.
std::array<int, 2> default_chart_size(const pptx::Slide& slide, std::int64_t slide_width,
                                      std::int64_t slide_height);

// The type as the information list reads it: "bar clustered".
std::string type_name(pptx::XL_CHART_TYPE type);

// The information list's five rows as built.
std::vector<std::string> info_rows(const std::optional<std::string>& chart_title,
                                   const std::string& type_name,
                                   const std::optional<std::string>& x_title,
                                   const std::optional<std::string>& y_title,
                                   std::size_t series_count);

// A series list's row: "Q1: 5.0".
std::string series_row(const std::string& label, const StrItem& value);

// An existing chart, read whole before anything shows it.
struct LoadedChart {
    std::vector<std::string> cats;
    std::vector<ChartSeries> series;
    pptx::XL_CHART_TYPE type = pptx::XL_CHART_TYPE::BAR_CLUSTERED;
    std::optional<std::string> chart_title, x_title, y_title;
};
// Throws pptx::Error for a chart the screens cannot show (no plot).
LoadedChart load(pptx::Chart chart);

// Labels and series made equally long: missing labels are empty, missing
// values are points without a value.
void pad(std::vector<std::string>& cats, std::vector<ChartSeries>& series);

// The data to write. Turns every value into its text in place, so a later
// save hands over the same texts.
pptx::CategoryChartData chart_data(const std::vector<std::string>& cats,
                                   std::vector<ChartSeries>& series);

}  // namespace charts
