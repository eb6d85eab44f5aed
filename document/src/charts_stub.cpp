// Stand-in until the chart reader and writer land: every chart operation
// fails with a clear error.
#include "pptx/pptx.h"

namespace pptx {

namespace {
// Marking it noreturn lets the value-returning functions below consist of this call alone, with no
// return statement to satisfy.
[[noreturn]] void unsupported() { throw Error("Charts cannot be read or written yet."); }
}  // namespace

// Labels are stored in call order, with duplicates and empty strings kept.
void CategoryChartData::add_category(const std::string& label) { categories_.push_back(label); }
void CategoryChartData::add_series(const std::string&, const std::vector<std::string>&) { unsupported(); }
// The values come in by value and are moved into the series, so a caller that passes a temporary
// pays for no copy. Empty optionals are kept in their places, and the number of values is not
// compared with the number of categories here.
void CategoryChartData::add_series(const std::string& name, std::vector<std::optional<double>> values) {
    series_.push_back({name, std::move(values)});
}

TextFrame ChartTitle::text_frame() const { unsupported(); }
bool Axis::has_title() const { unsupported(); }
ChartTitle Axis::axis_title() { unsupported(); }
std::string Series::name() const { unsupported(); }
std::vector<std::optional<double>> Series::values() const { unsupported(); }
std::vector<std::string> Plot::categories() const { unsupported(); }
std::vector<Series> Plot::series() const { unsupported(); }
XL_CHART_TYPE Chart::chart_type() const { unsupported(); }
std::vector<Plot> Chart::plots() const { unsupported(); }
std::vector<Series> Chart::series() const { unsupported(); }
bool Chart::has_title() const { unsupported(); }
ChartTitle Chart::title() { unsupported(); }
ChartTitle Chart::chart_title() { unsupported(); }
Axis Chart::category_axis() const { unsupported(); }
Axis Chart::value_axis() const { unsupported(); }
void Chart::replace_data(const CategoryChartData&) { unsupported(); }
void Chart::set_titles(const ChartTitles&) { unsupported(); }
std::string chart_name(XL_CHART_TYPE) { unsupported(); }
// The pptx:: qualifier is needed: inside this member the bare name would find the member itself
// and not the free function above, whose Error passes through to the caller.
std::string Presentation::chart_name(XL_CHART_TYPE type) const { return pptx::chart_name(type); }
Chart Shape::chart() const { unsupported(); }
Shape ShapeTree::add_chart(XL_CHART_TYPE, Length, Length, Length, Length, const CategoryChartData&,
                           const ChartTitles&) {
    unsupported();
}

}  // namespace pptx
