// Charts through the public interface: new charts written and read back,
// charts of every kind read from fixtures and real decks, data replaced.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "chart_support.h"
#include "pptx/geometry.h"

using namespace chartsupport;
using pptx::CategoryChartData;
using pptx::Inches;
using pptx::XL_CHART_TYPE;
using Values = std::vector<std::optional<double>>;

namespace {

// Two lists match when they have the same length, gaps in the same places and values with
// identical bits. Plain == would call 0.0 and -0.0 equal and so hide a lost sign.
bool same_bits(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        if (a[i] && std::bit_cast<std::uint64_t>(*a[i]) != std::bit_cast<std::uint64_t>(*b[i])) return false;
    }
    return true;
}

// Used for failure messages. Seventeen significant digits are enough to tell any two different
// doubles apart, so a mismatch in the last bit is visible; a gap prints as a dash.
std::string show(const Values& v) {
    std::ostringstream s;
    s.precision(17);
    for (auto& x : v) {
        if (x) s << *x << " ";
        else s << "- ";
    }
    return s.str();
}

// Raw output adds no indentation or line breaks, so two results can be compared as strings to see
// whether anything in the chart changed.
std::string part_xml(const pptx::Chart& c) {
    std::ostringstream s;
    c.node_->x.print(s, "", pugi::format_raw);
    return s.str();
}

// A missing node prints as an empty string, so an element absent before and after a change
// compares as equal without a special case.
std::string xml_of(pugi::xml_node n) {
    std::ostringstream s;
    n.print(s, "", pugi::format_raw);
    return s.str();
}

// Layout 6 puts no shapes on the new slide; AFailedAddLeavesTheDeckAsItWas counts on that when it
// expects zero shapes.
pptx::Slide blank_slide(pptx::Presentation& p) { return p.slides().add_slide(p.slide_layouts()[6]); }

// ---- new charts ----

struct NewCase {
    XL_CHART_TYPE type;
    // Indexes NAMES in sample(), so it can be at most 3; `labels` indexes LABELS and can be at
    // most 4.
    std::size_t series;
    std::size_t labels;
};

// Holds no state of its own; the combinations come from new_cases().
class NewChart : public ::testing::TestWithParam<NewCase> {};

// Labels, names and values that are easy to lose: markup characters, empty
// texts, a gap, values that need all 17 digits.
const std::vector<std::string> LABELS{"Q1 & <Q2>", "", "North-East", "Ünïcödé 東京"};
const std::vector<std::string> NAMES{"Sales", "", "Ряд \"3\""};
const Values POOL{0.1 + 0.2, -1.5, 1e16, 2.5e-05, 123456789.12345679, -0.0, 7.0};

// Builds the same data on each call, so a test can compare what it reads with what it passed in.
// The label and name lists are indexed without a check: ask for no more than 3 series and 4
// labels.
CategoryChartData sample(std::size_t series, std::size_t labels) {
    CategoryChartData d;
    for (std::size_t i = 0; i < labels; ++i) d.add_category(LABELS[i]);
    for (std::size_t s = 0; s < series; ++s) {
        Values v;
        // Series 1 has a gap at its third label. Elsewhere each series starts three places further
        // into POOL and wraps at its end: series 2 with four labels takes places 6, 0, 1 and 2,
        // that is 7.0, 0.1 + 0.2, -1.5 and 1e16.
        for (std::size_t k = 0; k < labels; ++k) v.push_back(s == 1 && k == 2 ? std::nullopt : POOL[(s * 3 + k) % POOL.size()]);
        d.add_series(NAMES[s], v);
    }
    return d;
}

// Writes in one presentation and reads in another opened from the saved file, so a value that
// survives only in memory fails the test. It runs for empty data as well: without series or
// without labels the chart must still keep its type, titles and axes.
TEST_P(NewChart, ReadsBackAsWrittenWithAMatchingWorkbook) {
    auto [type, series, labels] = GetParam();
    TempDir tmp;
    CategoryChartData data = sample(series, labels);
    {
        pptx::Presentation p;
        auto slide = blank_slide(p);
        auto frame = slide.shapes().add_chart(type, Inches(1), Inches(2), Inches(6), Inches(4), data,
                                              {std::string("Sales by region"), std::string("Region"), std::string("Units")});
        // The number in the name is one below the shape id, so a frame with id 2 is called Chart
        // 1.
        EXPECT_EQ(frame.name(), "Chart " + std::to_string(frame.shape_id() - 1));
        EXPECT_EQ(frame.shape_type(), pptx::ShapeType::CHART);
        EXPECT_EQ(frame.left(), Inches(1).emu());
        EXPECT_EQ(frame.height(), Inches(4).emu());
        p.save(tmp / "chart.pptx");
    }
    pptx::Presentation q(tmp / "chart.pptx");
    auto chart = only_chart(q);
    // Names are compared rather than enumerators so that a failure prints something readable.
    EXPECT_EQ(q.chart_name(chart.chart_type()), q.chart_name(type));
    // Categories belong to series: a chart without series holds none.
    EXPECT_EQ(chart.plots()[0].categories(), series ? data.categories() : std::vector<std::string>{});
    auto got = chart.series();
    ASSERT_EQ(got.size(), series);
    for (std::size_t s = 0; s < series; ++s) {
        EXPECT_EQ(got[s].name(), NAMES[s]);
        EXPECT_TRUE(same_bits(got[s].values(), data.series()[s].values))
            << show(got[s].values()) << "!= " << show(data.series()[s].values);
    }
    ASSERT_TRUE(chart.has_title());
    EXPECT_EQ(chart.title().text(), "Sales by region");
    EXPECT_EQ(chart.category_axis().axis_title().text(), "Region");
    EXPECT_EQ(chart.value_axis().axis_title().text(), "Units");
    EXPECT_EQ(pptx::detail::val_of(chart.node_->x, "roundedCorners", "1"), "0");
    expect_workbook_matches(q, chart);
}

// Three types with three series counts and three label counts make 27 cases. The zeros matter
// most: series without labels, labels without series, and neither.
std::vector<NewCase> new_cases() {
    std::vector<NewCase> v;
    for (auto t : {XL_CHART_TYPE::BAR_CLUSTERED, XL_CHART_TYPE::LINE, XL_CHART_TYPE::XY_SCATTER})
        for (std::size_t s : {0, 1, 3})
            for (std::size_t l : {0, 1, 4}) v.push_back({t, s, l});
    return v;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one
// unique, which type, series count and label count together ensure, as in LINE_3_series_4_labels.
INSTANTIATE_TEST_SUITE_P(Types, NewChart, ::testing::ValuesIn(new_cases()), [](const auto& info) {
    return pptx::chart_name(info.param.type) + "_" + std::to_string(info.param.series) + "_series_" +
           std::to_string(info.param.labels) + "_labels";
});

// Labels take column A and the series follow from column B, so series 29 lands in the column with
// 0-based index 30, which is AE. This covers the step from one-letter to two-letter column names.
TEST(NewCharts, ManySeriesReachColumnsPastZ) {
    TempDir tmp;
    CategoryChartData d;
    for (const char* l : {"a", "b"}) d.add_category(l);
    for (int s = 0; s < 30; ++s) d.add_series("S" + std::to_string(s), Values{double(s), double(-s)});
    {
        pptx::Presentation p;
        blank_slide(p).shapes().add_chart(XL_CHART_TYPE::LINE, Inches(1), Inches(1), Inches(5), Inches(4), d, {});
        p.save(tmp / "wide.pptx");
    }
    pptx::Presentation q(tmp / "wide.pptx");
    auto chart = only_chart(q);
    ASSERT_EQ(chart.series().size(), 30u);
    EXPECT_EQ(chart.series()[29].name(), "S29");
    // Row 1 holds the series names, so the values for two labels are in rows 2 and 3.
    EXPECT_NE(part_xml(chart).find("Sheet1!$AE$2:$AE$3"), std::string::npos);
    expect_workbook_matches(q, chart);
}

TEST(NewCharts, TextsLoseWhatXmlCannotCarry) {
    TempDir tmp;
    CategoryChartData d;
    // The literal is split after \x01 because a hex escape takes as many hex digits as follow, and
    // the letter b is one. In the series name below no split is needed, since m is not a hex
    // digit.
    d.add_category("a\x01" "b\vc\r\nd\re");
    d.add_series("n\x1fm", Values{1.0});
    {
        pptx::Presentation p;
        blank_slide(p).shapes().add_chart(XL_CHART_TYPE::BAR_CLUSTERED, Inches(1), Inches(1), Inches(4), Inches(3), d, {});
        p.save(tmp / "t.pptx");
    }
    pptx::Presentation q(tmp / "t.pptx");
    auto chart = only_chart(q);
    // The characters \x01 and \v are dropped, while \r\n and a lone \r each become one \n. The
    // workbook has to hold the same cleaned text, which the check below compares.
    EXPECT_EQ(chart.plots()[0].categories(), std::vector<std::string>{"abc\nd\ne"});
    EXPECT_EQ(chart.series()[0].name(), "nm");
    expect_workbook_matches(q, chart);
    CategoryChartData bad;
    // The byte 0xFF never occurs in UTF-8. Adding it to the data is accepted; the refusal comes
    // from replace_data, which must leave the chart's old data in place.
    bad.add_category("\xff");
    EXPECT_THROW(chart.replace_data(bad), pptx::Error);
    EXPECT_EQ(chart.series()[0].name(), "nm");
}

// Separates the two ways of giving no text: an empty string creates a title that has no text,
// while nullopt creates nothing, and on an existing chart changes nothing.
TEST(NewCharts, TitlesAreWrittenAsGivenAndOnlyWhenGiven) {
    pptx::Presentation p;
    auto shapes = blank_slide(p).shapes();
    auto d = sample(1, 1);
    // Empty texts make titles without text; none makes no title at all.
    auto empty = shapes.add_chart(XL_CHART_TYPE::BAR_CLUSTERED, Inches(1), Inches(1), Inches(4), Inches(3), d,
                                  {std::string(), std::string(), std::string()})
                     .chart();
    EXPECT_TRUE(empty.has_title());
    EXPECT_EQ(empty.title().text(), "");
    EXPECT_TRUE(empty.category_axis().has_title());
    EXPECT_TRUE(empty.value_axis().has_title());
    auto none = shapes.add_chart(XL_CHART_TYPE::LINE, Inches(1), Inches(1), Inches(4), Inches(3), d, {}).chart();
    EXPECT_FALSE(none.has_title());
    EXPECT_FALSE(none.category_axis().has_title());
    EXPECT_FALSE(none.value_axis().has_title());
    // Several lines become paragraphs; the vertical axis title is turned.
    none.set_titles({std::nullopt, std::nullopt, std::string("Units\nper day")});
    EXPECT_FALSE(none.has_title());
    EXPECT_EQ(none.value_axis().axis_title().text(), "Units\nper day");
    EXPECT_EQ(none.value_axis().axis_title().text_frame().paragraphs().size(), 2u);
    // DrawingML counts angles in 60000ths of a degree, so -5400000 is -90 degrees: the text reads
    // from bottom to top.
    EXPECT_EQ(std::string(pptx::detail::descendant(none.value_axis().node_->x, "bodyPr").attribute("rot").value()), "-5400000");
    // Writing no title leaves one as it is.
    none.set_titles({std::string("T"), std::string("X"), std::nullopt});
    // The empty argument leaves the three titles unset, so the texts from the two calls before
    // must still be there.
    none.set_titles({});
    EXPECT_EQ(none.title().text(), "T");
    EXPECT_EQ(none.category_axis().axis_title().text(), "X");
    EXPECT_EQ(none.value_axis().axis_title().text(), "Units\nper day");
    // The title set through its text frame is the one both names give.
    none.chart_title().text_frame().set_text("Renamed");
    EXPECT_EQ(none.title().text(), "Renamed");
}

// Each add below fails for a different reason, and none may leave a shape, a package part or a zip
// member behind. The counts are compared in memory and again in the saved files, so leftovers that
// show up only on saving are caught too.
TEST(NewCharts, AFailedAddLeavesTheDeckAsItWas) {
    TempDir tmp;
    pptx::Presentation p;
    auto slide = blank_slide(p);
    p.save(tmp / "before.pptx");
    auto d = sample(2, 3);
    // Counted after the slide was added, so any later growth could come only from the failed adds.
    std::size_t parts = p.package().order.size();
    // The byte 0xC3 opens a two-byte UTF-8 sequence that never continues. It sits in the last of
    // the three titles, so the failure comes with two good titles already given.
    EXPECT_THROW(slide.shapes().add_chart(XL_CHART_TYPE::BAR_CLUSTERED, Inches(1), Inches(1), Inches(4), Inches(3), d,
                                          {std::string("ok"), std::string("ok"), std::string("bad \xC3")}),
                 pptx::Error);
    // PIE can be read from a file, but add_chart refuses to create it.
    EXPECT_THROW(slide.shapes().add_chart(XL_CHART_TYPE::PIE, Inches(1), Inches(1), Inches(4), Inches(3), d, {}), pptx::Error);
    EXPECT_THROW(slide.shapes().add_chart(XL_CHART_TYPE::LINE, Inches(1), Inches(1), Inches(-4), Inches(3), d, {}), pptx::Error);
    CategoryChartData long_name;
    long_name.add_category("a");
    // 40000 characters are more than the 32767 a worksheet cell can hold. The data object takes
    // the name; adding the chart is what fails.
    long_name.add_series(std::string(40000, 'x'), Values{1.0});
    EXPECT_THROW(slide.shapes().add_chart(XL_CHART_TYPE::LINE, Inches(1), Inches(1), Inches(4), Inches(3), long_name, {}),
                 pptx::Error);
    EXPECT_EQ(slide.shapes().size(), 0u);
    EXPECT_EQ(p.package().order.size(), parts);
    p.save(tmp / "after.pptx");
    EXPECT_EQ(zip_members(tmp / "after.pptx").size(), zip_members(tmp / "before.pptx").size());
    // The same call with good titles then adds exactly one chart.
    slide.shapes().add_chart(XL_CHART_TYPE::BAR_CLUSTERED, Inches(1), Inches(1), Inches(4), Inches(3), d,
                             {std::string("ok"), std::string("ok"), std::string("fine")});
    EXPECT_EQ(slide.shapes().size(), 1u);
}

// Value texts must be whole numbers in the C notation, whatever the locale. An empty text is a gap
// and not an error.
TEST(ChartData, ValueTextsAreReadLocaleFree) {
    struct Case {
        const char* text;
        // Read only when `ok` is true; nullopt there means that the text is accepted as a gap.
        std::optional<double> want;
        bool ok;
    };
    // Among the refused texts, 1,5 uses a decimal comma, 1e400 is larger than the greatest double
    // (about 1.8e308), and the last two differ from a valid number by one space.
    const Case cases[] = {
        {"5.0", 5.0, true},     {"0", 0.0, true},          {"0.25", 0.25, true},     {"1e-05", 1e-05, true},
        {"-2.5", -2.5, true},   {"1e+16", 1e16, true},     {"", std::nullopt, true}, {"abc", std::nullopt, false},
        {"1,5", std::nullopt, false}, {"inf", std::nullopt, false}, {"nan", std::nullopt, false},
        {"1e400", std::nullopt, false}, {" 5", std::nullopt, false}, {"5 ", std::nullopt, false},
    };
    for (auto& c : cases) {
        CategoryChartData d;
        if (!c.ok) {
            EXPECT_THROW(d.add_series("s", std::vector<std::string>{c.text}), pptx::Error) << c.text;
            continue;
        }
        d.add_series("s", std::vector<std::string>{c.text});
        ASSERT_EQ(d.series().size(), 1u);
        EXPECT_TRUE(same_bits(d.series()[0].values, Values{c.want})) << c.text;
    }
    CategoryChartData d;
    EXPECT_THROW(d.add_series("s", Values{std::numeric_limits<double>::infinity()}), pptx::Error);
    EXPECT_THROW(d.add_series("s", Values{std::nan("")}), pptx::Error);
    // The refused values must not leave a half-added series behind: after two throws the data is
    // still without one.
    EXPECT_TRUE(d.series().empty());
}

// ---- chart types ----

struct TypeCase {
    // May contain the word SER, which with() replaces by a minimal series.
    const char* plot_area;
    const char* want;
};

const char* const SER = "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/></c:ser>";

// The loop ends because the inserted series is written with lower-case c:ser and so never contains
// the word it replaces.
std::string with(const char* xml) {
    std::string s = xml;
    for (std::size_t at; (at = s.find("SER")) != std::string::npos;) s.replace(at, 3, SER);
    return s;
}

class Types : public ::testing::TestWithParam<TypeCase> {};

// Goes through a saved deck instead of calling the type logic directly, so the parsing of the
// chart part is covered as well.
TEST_P(Types, PlotReadsAsItsType) {
    TempDir tmp;
    deck_with_chart(tmp / "t.pptx", chart_xml(with(GetParam().plot_area)));
    pptx::Presentation p(tmp / "t.pptx");
    EXPECT_EQ(pptx::chart_name(only_chart(p).chart_type()), GetParam().want);
}

// Several rows pin down what a missing setting means. A bar chart without direction or grouping is
// COLUMN_CLUSTERED, a line chart with a series but no marker element has markers, and a wireframe
// element without a value counts as set. A line chart with no series reads as LINE even with
// markers switched on. Stock types depend on the number of series, three for HLC and four for
// OHLC, and a bar plot in front adds the V.
const TypeCase TYPE_CASES[] = {
    {"<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"stacked\"/>SER</c:barChart>", "COLUMN_STACKED"},
    {"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/>SER</c:barChart>", "BAR_STACKED_100"},
    {"<c:barChart>SER</c:barChart>", "COLUMN_CLUSTERED"},
    {"<c:bar3DChart><c:barDir val=\"col\"/><c:grouping val=\"standard\"/>SER<c:shape val=\"cylinder\"/></c:bar3DChart>", "CYLINDER_COL"},
    {"<c:bar3DChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/>SER<c:shape val=\"pyramid\"/></c:bar3DChart>",
     "PYRAMID_BAR_STACKED_100"},
    {"<c:bar3DChart><c:barDir val=\"col\"/><c:grouping val=\"stacked\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
     "<c:shape val=\"cone\"/></c:ser></c:bar3DChart>",
     "CONE_COL_STACKED"},
    {"<c:bar3DChart><c:barDir val=\"col\"/><c:grouping val=\"standard\"/>SER</c:bar3DChart>", "THREE_D_COLUMN"},
    {"<c:bar3DChart><c:barDir val=\"bar\"/><c:grouping val=\"clustered\"/>SER</c:bar3DChart>", "THREE_D_BAR_CLUSTERED"},
    {"<c:lineChart><c:grouping val=\"standard\"/>SER<c:marker val=\"1\"/></c:lineChart>", "LINE_MARKERS"},
    {"<c:lineChart><c:grouping val=\"standard\"/>SER<c:marker val=\"0\"/></c:lineChart>", "LINE"},
    {"<c:lineChart><c:grouping val=\"percentStacked\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:marker>"
     "<c:symbol val=\"none\"/></c:marker></c:ser><c:marker val=\"1\"/></c:lineChart>",
     "LINE_STACKED_100"},
    {"<c:lineChart><c:grouping val=\"stacked\"/>SER</c:lineChart>", "LINE_MARKERS_STACKED"},
    {"<c:lineChart><c:grouping val=\"standard\"/><c:marker val=\"1\"/></c:lineChart>", "LINE"},
    {"<c:line3DChart><c:grouping val=\"standard\"/>SER</c:line3DChart>", "THREE_D_LINE"},
    {"<c:pieChart>SER</c:pieChart>", "PIE"},
    {"<c:pieChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:explosion val=\"12\"/></c:ser></c:pieChart>", "PIE_EXPLODED"},
    {"<c:pie3DChart>SER</c:pie3DChart>", "THREE_D_PIE"},
    {"<c:pie3DChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:explosion val=\"5\"/></c:ser></c:pie3DChart>",
     "THREE_D_PIE_EXPLODED"},
    {"<c:ofPieChart><c:ofPieType val=\"bar\"/>SER</c:ofPieChart>", "BAR_OF_PIE"},
    {"<c:ofPieChart><c:ofPieType val=\"pie\"/>SER</c:ofPieChart>", "PIE_OF_PIE"},
    {"<c:doughnutChart>SER<c:holeSize val=\"50\"/></c:doughnutChart>", "DOUGHNUT"},
    {"<c:doughnutChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:explosion val=\"9\"/></c:ser></c:doughnutChart>",
     "DOUGHNUT_EXPLODED"},
    {"<c:areaChart><c:grouping val=\"percentStacked\"/>SER</c:areaChart>", "AREA_STACKED_100"},
    {"<c:areaChart>SER</c:areaChart>", "AREA"},
    {"<c:area3DChart><c:grouping val=\"stacked\"/>SER</c:area3DChart>", "THREE_D_AREA_STACKED"},
    {"<c:area3DChart>SER</c:area3DChart>", "THREE_D_AREA"},
    {"<c:radarChart><c:radarStyle val=\"marker\"/>SER</c:radarChart>", "RADAR_MARKERS"},
    {"<c:radarChart><c:radarStyle val=\"marker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:marker><c:symbol val=\"none\"/>"
     "</c:marker></c:ser></c:radarChart>",
     "RADAR"},
    {"<c:radarChart><c:radarStyle val=\"standard\"/>SER</c:radarChart>", "RADAR"},
    {"<c:radarChart><c:radarStyle val=\"filled\"/>SER</c:radarChart>", "RADAR_FILLED"},
    {"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:spPr><a:ln><a:noFill/>"
     "</a:ln></c:spPr></c:ser></c:scatterChart>",
     "XY_SCATTER"},
    {"<c:scatterChart><c:scatterStyle val=\"marker\"/>SER</c:scatterChart>", "XY_SCATTER"},
    {"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>SER</c:scatterChart>", "XY_SCATTER_LINES"},
    {"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:marker>"
     "<c:symbol val=\"none\"/></c:marker></c:ser></c:scatterChart>",
     "XY_SCATTER_LINES_NO_MARKERS"},
    {"<c:scatterChart><c:scatterStyle val=\"smoothMarker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:smooth val=\"1\"/>"
     "</c:ser></c:scatterChart>",
     "XY_SCATTER_SMOOTH"},
    {"<c:scatterChart><c:scatterStyle val=\"smoothMarker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:marker>"
     "<c:symbol val=\"none\"/></c:marker><c:smooth val=\"1\"/></c:ser></c:scatterChart>",
     "XY_SCATTER_SMOOTH_NO_MARKERS"},
    {"<c:scatterChart><c:scatterStyle val=\"smoothMarker\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:smooth val=\"0\"/>"
     "</c:ser></c:scatterChart>",
     "XY_SCATTER_LINES"},
    {"<c:bubbleChart>SER</c:bubbleChart>", "BUBBLE"},
    {"<c:bubbleChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:bubble3D val=\"1\"/></c:ser></c:bubbleChart>",
     "BUBBLE_THREE_D_EFFECT"},
    {"<c:stockChart>SER SER SER</c:stockChart>", "STOCK_HLC"},
    {"<c:stockChart>SER SER SER SER</c:stockChart>", "STOCK_OHLC"},
    {"<c:barChart><c:barDir val=\"col\"/>SER</c:barChart><c:stockChart>SER SER SER</c:stockChart>", "STOCK_VHLC"},
    {"<c:barChart><c:barDir val=\"col\"/>SER</c:barChart><c:stockChart>SER SER SER SER</c:stockChart>", "STOCK_VOHLC"},
    {"<c:surfaceChart>SER</c:surfaceChart>", "SURFACE_TOP_VIEW"},
    {"<c:surfaceChart><c:wireframe val=\"1\"/>SER</c:surfaceChart>", "SURFACE_TOP_VIEW_WIREFRAME"},
    {"<c:surface3DChart>SER</c:surface3DChart>", "SURFACE"},
    {"<c:surface3DChart><c:wireframe/>SER</c:surface3DChart>", "SURFACE_WIREFRAME"},
};

// The index keeps the test names unique, because several rows expect the same type, LINE and RADAR
// among them.
INSTANTIATE_TEST_SUITE_P(Plots, Types, ::testing::ValuesIn(TYPE_CASES),
                         [](const auto& info) { return std::string(info.param.want) + "_" + std::to_string(info.index); });

TEST(ChartNames, EveryTypeHasItsMemberName) {
    pptx::Presentation p;
    EXPECT_EQ(p.chart_name(XL_CHART_TYPE::BAR_CLUSTERED), "BAR_CLUSTERED");
    EXPECT_EQ(pptx::chart_name(XL_CHART_TYPE::THREE_D_COLUMN), "THREE_D_COLUMN");
    // The numeric values are part of the interface. Some are negative and far apart, so a name
    // cannot be looked up by using the value as an array index.
    EXPECT_EQ(static_cast<int>(XL_CHART_TYPE::THREE_D_COLUMN), -4100);
    EXPECT_EQ(static_cast<int>(XL_CHART_TYPE::XY_SCATTER), -4169);
    EXPECT_EQ(pptx::chart_name(XL_CHART_TYPE::XY_SCATTER_SMOOTH_NO_MARKERS), "XY_SCATTER_SMOOTH_NO_MARKERS");
    // A cast can produce a value with no enumerator, and the lookup must throw for it instead of
    // returning some text.
    EXPECT_THROW(pptx::chart_name(static_cast<XL_CHART_TYPE>(12345)), pptx::Error);
}

// ---- reading ----

const char* const AXES =
    "<c:catAx><c:axId val=\"1\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>"
    "<c:valAx><c:axId val=\"2\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx>";

// Builds two plots by hand so that the sources for labels and values differ: number caches, text
// and number literals, and multi-level labels. What is checked is that gaps stay gaps and that
// series follow c:order.
TEST(ReadingCharts, CategoriesAndValuesOfEveryKindOfCache) {
    TempDir tmp;
    std::string plots =
        // Two series out of order: c:order decides. The first has date
        // categories and a gap in its values; the second a literal.
        "<c:lineChart><c:grouping val=\"standard\"/>"
        "<c:ser><c:idx val=\"1\"/><c:order val=\"1\"/><c:tx><c:v>Literal name</c:v></c:tx>"
        "<c:cat><c:strLit><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>x</c:v></c:pt><c:pt idx=\"2\"><c:v>z</c:v></c:pt></c:strLit></c:cat>"
        "<c:val><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"1\"><c:v>2.5E-1</c:v></c:pt>"
        "<c:pt idx=\"2\"><c:v>#N/A</c:v></c:pt></c:numLit></c:val></c:ser>"
        "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
        "<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$4</c:f><c:numCache><c:formatCode>m/d/yyyy</c:formatCode><c:ptCount val=\"3\"/>"
        "<c:pt idx=\"0\"><c:v>37261</c:v></c:pt><c:pt idx=\"1\"><c:v>37262</c:v></c:pt><c:pt idx=\"2\"><c:v>37263</c:v></c:pt>"
        "</c:numCache></c:numRef></c:cat>"
        "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f><c:numCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt>"
        "<c:pt idx=\"2\"><c:v>-3.5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
        // A second plot: multi-level categories, whose leaf level is the label.
        "<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"2\"/><c:order val=\"2\"/>"
        "<c:cat><c:multiLvlStrRef><c:f>Sheet1!$A$1:$B$3</c:f><c:multiLvlStrCache><c:ptCount val=\"3\"/>"
        "<c:lvl><c:pt idx=\"0\"><c:v>Dresses</c:v></c:pt><c:pt idx=\"1\"><c:v>Tops</c:v></c:pt><c:pt idx=\"2\"><c:v>Boots</c:v></c:pt></c:lvl>"
        "<c:lvl><c:pt idx=\"0\"><c:v>Clothing</c:v></c:pt><c:pt idx=\"2\"><c:v>Shoes</c:v></c:pt></c:lvl>"
        "</c:multiLvlStrCache></c:multiLvlStrRef></c:cat>"
        "<c:val><c:numLit><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>19</c:v></c:pt><c:pt idx=\"1\"><c:v>46</c:v></c:pt>"
        "<c:pt idx=\"2\"><c:v>9</c:v></c:pt></c:numLit></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>" +
        std::string(AXES);
    deck_with_chart(tmp / "c.pptx", chart_xml(plots));
    pptx::Presentation p(tmp / "c.pptx");
    auto chart = only_chart(p);
    // The first plot decides the type of the whole chart. It is a line chart whose series switch
    // no markers off, hence LINE_MARKERS, and the bar plot after it has no say.
    EXPECT_EQ(pptx::chart_name(chart.chart_type()), "LINE_MARKERS");
    auto plots_read = chart.plots();
    ASSERT_EQ(plots_read.size(), 2u);
    // These come from the series with order 0, although it stands second in the file. Dates are
    // given as the serial numbers in the cache, without applying the date format.
    EXPECT_EQ(plots_read[0].categories(), (std::vector<std::string>{"37261", "37262", "37263"}));
    EXPECT_EQ(plots_read[1].categories(), (std::vector<std::string>{"Dresses", "Tops", "Boots"}));
    auto s = chart.series();
    // The chart lists the series of both plots together, two from the line chart and one from the
    // bar chart, while a plot lists just its own.
    ASSERT_EQ(s.size(), 3u);
    // This series has no c:tx element, which reads as an empty name and not as an error.
    EXPECT_EQ(s[0].name(), "");
    EXPECT_TRUE(same_bits(s[0].values(), Values{1.0, std::nullopt, -3.5})) << show(s[0].values());
    EXPECT_EQ(s[1].name(), "Literal name");
    // Point 0 is absent and point 2 holds #N/A, which is no number; both read as gaps. Point 1 is
    // 2.5E-1, that is 0.25.
    EXPECT_TRUE(same_bits(s[1].values(), Values{std::nullopt, 0.25, std::nullopt})) << show(s[1].values());
    EXPECT_TRUE(same_bits(s[2].values(), Values{19.0, 46.0, 9.0}));
    ASSERT_EQ(plots_read[0].series().size(), 2u);
    EXPECT_EQ(plots_read[0].series()[1].name(), "Literal name");
    // The gap in a literal's labels reads as an empty label.
    pugi::xml_node lit = pptx::detail::child(plots_read[0].series()[1].node_->x, "cat");
    EXPECT_EQ(pptx::detail::labels_of(lit), (std::vector<std::string>{"x", "", "z"}));
}

// Axes are found by the ids a plot names, not by their position in the file. To make the
// difference visible, the axes that belong to the second plot carry the wrong titles and come
// first.
TEST(ReadingCharts, AxesAreTheFirstPlotsOwn) {
    TempDir tmp;
    auto title = [](const char* t) {
        return std::string("<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>") + t + "</a:t></a:r></a:p></c:rich></c:tx></c:title>";
    };
    // The second plot's axes come first in the file.
    std::string plots = "<c:barChart><c:barDir val=\"col\"/>" + std::string(SER) +
                        "<c:axId val=\"10\"/><c:axId val=\"20\"/></c:barChart>"
                        "<c:lineChart>" + SER + "<c:axId val=\"30\"/><c:axId val=\"40\"/></c:lineChart>"
                        "<c:catAx><c:axId val=\"30\"/>" + title("wrong X") + "</c:catAx>"
                        "<c:valAx><c:axId val=\"40\"/>" + title("wrong Y") + "</c:valAx>"
                        "<c:valAx><c:axId val=\"20\"/><c:axPos val=\"l\"/></c:valAx>"
                        "<c:dateAx><c:axId val=\"10\"/>" + title("dates") + "</c:dateAx>";
    deck_with_chart(tmp / "a.pptx", chart_xml(plots, title("Chart & co")));
    pptx::Presentation p(tmp / "a.pptx");
    auto chart = only_chart(p);
    // The bar plot names ids 10 and 20. Id 10 is a date axis, which must serve as the category
    // axis just as a c:catAx would.
    ASSERT_TRUE(chart.category_axis().has_title());
    EXPECT_EQ(chart.category_axis().axis_title().text(), "dates");
    // Axis 20 has no title. Falling back to the first value axis in the file would find the one of
    // id 40 and report its title.
    EXPECT_FALSE(chart.value_axis().has_title());
    EXPECT_EQ(chart.title().text(), "Chart & co");

    // XY charts: the plot names its X axis first.
    std::string xy = "<c:scatterChart><c:scatterStyle val=\"marker\"/>" + std::string(SER) +
                     "<c:axId val=\"2\"/><c:axId val=\"1\"/></c:scatterChart>"
                     "<c:valAx><c:axId val=\"1\"/>" + title("Y") + "<c:axPos val=\"l\"/></c:valAx>"
                     "<c:valAx><c:axId val=\"2\"/>" + title("X") + "<c:axPos val=\"b\"/></c:valAx>";
    deck_with_chart(tmp / "xy.pptx", chart_xml(xy));
    pptx::Presentation q(tmp / "xy.pptx");
    auto c2 = only_chart(q);
    // Both axes here are value axes, so their element names do not tell them apart. Id 2 is named
    // first by the plot but stands last in the file; going by file order would give Y here.
    EXPECT_EQ(c2.category_axis().axis_title().text(), "X");
    EXPECT_EQ(c2.value_axis().axis_title().text(), "Y");
}

// Asking whether an axis has a title must work on a chart without axes and answer no, while
// fetching that title throws.
TEST(ReadingCharts, PieAndDoughnutHaveNoAxisTitles) {
    TempDir tmp;
    for (const char* plot : {"<c:pieChart>", "<c:doughnutChart>"}) {
        // Cuts the tag name out of the start tag by skipping the 3 characters before it and the
        // bracket after it. The pie tag has 12 characters, and 12 - 4 = 8 leaves pieChart for the
        // end tag.
        std::string tag(plot + 3, std::strlen(plot) - 4);
        deck_with_chart(tmp / "pie.pptx", chart_xml(std::string(plot) + SER + "</c:" + tag + ">"));
        pptx::Presentation p(tmp / "pie.pptx");
        auto chart = only_chart(p);
        EXPECT_FALSE(chart.category_axis().has_title()) << tag;
        EXPECT_FALSE(chart.value_axis().has_title()) << tag;
        EXPECT_THROW(chart.category_axis().axis_title(), pptx::Error) << tag;
        std::string before = part_xml(chart);
        // An axis title for a chart without axes is refused before anything changes.
        EXPECT_THROW(chart.set_titles({std::string("title"), std::string("x"), std::nullopt}), pptx::Error) << tag;
        EXPECT_EQ(part_xml(chart), before) << tag;
        chart.set_titles({std::string("title"), std::nullopt, std::nullopt});
        EXPECT_EQ(chart.title().text(), "title");
    }
}

// Calls the reading methods on a chart and then expects the saved part to be byte for byte the
// text that went in. A getter that creates a missing element on the way would show up here.
TEST(ReadingCharts, ReadingChangesNothing) {
    TempDir tmp;
    auto xml = chart_xml("<c:pieChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>"
                         "<c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>Sales</c:v></c:pt></c:strCache></c:strRef></c:tx>"
                         "<c:val><c:numLit><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>3</c:v></c:pt></c:numLit></c:val></c:ser>"
                         "</c:pieChart>",
                         // A title without text of its own: programs show the series name there.
                         "<c:title><c:overlay val=\"0\"/></c:title>");
    deck_with_chart(tmp / "r.pptx", xml);
    {
        pptx::Presentation p(tmp / "r.pptx");
        for (auto& s : pptx::list_shapes(p.slides()[0])) {
            if (!s.has_chart()) continue;
            auto c = s.chart();
            (void)pptx::chart_name(c.chart_type());
            for (auto& pl : c.plots()) (void)pl.categories();
            for (auto& se : c.series()) (void)se.name(), (void)se.values();
            EXPECT_TRUE(c.has_title());
            // The title element exists but has no text of its own. It reads as empty, and the
            // series name Sales is not put in its place.
            EXPECT_EQ(c.title().text(), "");
            EXPECT_FALSE(c.category_axis().has_title());
            // Writing back what a title reads leaves it as it is.
            c.set_titles({std::string(), std::nullopt, std::nullopt});
        }
        p.save(tmp / "again.pptx");
    }
    // Equality covers the XML declaration and the line break after it too, so an unchanged chart
    // has to come out of saving exactly as it went in.
    EXPECT_EQ(zip_members(tmp / "again.pptx")["ppt/charts/chart1.xml"], xml);
}

// Malformed or oversized charts must end in pptx::Error, neither in a crash nor in a huge
// allocation. Slightly wrong ones, with stray points, must still be readable.
TEST(ReadingCharts, HostileChartsFailClearly) {
    TempDir tmp;
    // Does a full round, from writing the deck to reading the values, because a bad chart may be
    // noticed at different stages. The expectations below accept the error from any of them.
    auto open_chart = [&](const std::string& xml) {
        deck_with_chart(tmp / "h.pptx", xml);
        pptx::Presentation p(tmp / "h.pptx");
        auto c = only_chart(p);
        (void)c.chart_type();
        for (auto& s : c.series()) (void)s.values();
    };
    auto ser = [](const std::string& cache) {
        return "<c:barChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val>" + cache + "</c:val></c:ser></c:barChart>";
    };
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold; cut to 32 bits it would
    // become 0 and pass as an empty list. The count on the next line does not even fit into 64
    // bits.
    EXPECT_THROW(open_chart(chart_xml(ser("<c:numLit><c:ptCount val=\"4294967296\"/></c:numLit>"))), pptx::Error);
    EXPECT_THROW(open_chart(chart_xml(ser("<c:numLit><c:ptCount val=\"99999999999999999999999\"/></c:numLit>"))), pptx::Error);
    std::string many;
    // No literal gives a count, so a reader that sized its list by the highest index would need
    // 1000001 slots for each, and about 40 million for the forty together.
    for (int i = 0; i < 40; ++i) many += "<c:numLit><c:pt idx=\"1000000\"><c:v>1</c:v></c:pt></c:numLit>";
    EXPECT_THROW(open_chart(chart_xml("<c:barChart><c:ser><c:val>" + many + "</c:val></c:ser></c:barChart>")), pptx::Error);
    EXPECT_THROW(open_chart(chart_xml("")), pptx::Error);  // no plot
    EXPECT_THROW(open_chart("<c:notAChart/>"), pptx::Error);
    EXPECT_THROW(open_chart("<c:chartSpace"), pptx::Error);
    // Points past the count and nonsense indices are skipped.
    EXPECT_NO_THROW(open_chart(chart_xml(ser("<c:numLit><c:ptCount val=\"1\"/><c:pt idx=\"7\"><c:v>1</c:v></c:pt>"
                                             "<c:pt idx=\"-1\"><c:v>1</c:v></c:pt><c:pt><c:v>2</c:v></c:pt></c:numLit>"))));
    // A chart whose part is gone.
    deck_with_chart(tmp / "gone.pptx", chart_xml(ser("")));
    // Empties the slide's relationship list. The chart part is still in the archive, but the id in
    // the slide's frame now leads nowhere, and reaching the chart must throw.
    replace_member(tmp / "gone.pptx", "ppt/slides/_rels/slide1.xml.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    pptx::Presentation p(tmp / "gone.pptx");
    EXPECT_THROW(only_chart(p), pptx::Error);
}

// ---- replacing data ----

CategoryChartData data_of(const std::vector<std::string>& labels, const std::vector<std::pair<std::string, Values>>& series) {
    // Keeps labels and series in the order given, which is also the order the tests expect to read
    // back.
    CategoryChartData d;
    for (auto& l : labels) d.add_category(l);
    for (auto& [n, v] : series) d.add_series(n, v);
    return d;
}

// Two line series loaded with what a data change could lose: a colour each, number and date
// formats, formatting for single points and a unique id. The formulas name a sheet called Other,
// while formula_cells accepts only Sheet1, so the workbook check fails unless the references were
// rewritten.
std::string dated_line() {
    auto ser = [](int i, const char* color) {
        std::string n = std::to_string(i);
        return "<c:ser><c:idx val=\"" + n + "\"/><c:order val=\"" + n + "\"/><c:tx><c:strRef><c:f>Other!$B$1</c:f><c:strCache>"
               "<c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>S" + n + "</c:v></c:pt></c:strCache></c:strRef></c:tx>"
               "<c:spPr><a:ln><a:solidFill><a:srgbClr val=\"" + color + "\"/></a:solidFill></a:ln></c:spPr>"
               "<c:marker><c:symbol val=\"none\"/></c:marker>"
               "<c:dPt><c:idx val=\"0\"/><c:bubble3D val=\"0\"/></c:dPt><c:dPt><c:idx val=\"2\"/><c:bubble3D val=\"0\"/></c:dPt>"
               "<c:dLbls><c:dLbl><c:idx val=\"2\"/><c:showVal val=\"1\"/></c:dLbl><c:numFmt formatCode=\"0.0%\" sourceLinked=\"0\"/>"
               "<c:showVal val=\"1\"/></c:dLbls>"
               "<c:cat><c:numRef><c:f>Other!$A$2:$A$4</c:f><c:numCache><c:formatCode>m/d/yyyy</c:formatCode><c:ptCount val=\"3\"/>"
               "<c:pt idx=\"0\"><c:v>37261</c:v></c:pt><c:pt idx=\"1\"><c:v>37262</c:v></c:pt><c:pt idx=\"2\"><c:v>37263</c:v></c:pt>"
               "</c:numCache></c:numRef></c:cat>"
               "<c:val><c:numRef><c:f>Other!$B$2:$B$4</c:f><c:numCache><c:formatCode>#,##0.00</c:formatCode><c:ptCount val=\"3\"/>"
               "<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt>"
               "</c:numCache></c:numRef></c:val><c:smooth val=\"0\"/>"
               "<c:extLst><c:ext uri=\"{C3380CC4-5D6E-409C-BE32-E72D297353CC}\" "
               "xmlns:c16=\"http://schemas.microsoft.com/office/drawing/2014/chart\"><c16:uniqueId val=\"{0000000" + n +
               "-1}\"/></c:ext></c:extLst></c:ser>";
    };
    return chart_xml("<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + ser(0, "FF0000") + ser(1, "00FF00") +
                     "<c:marker val=\"1\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>" + AXES) ;
}

// Follows one chart through four replacements in a row: same labels with a series more, fewer
// numeric labels, text labels, and no data. The first result is saved and reopened; the later ones
// are checked in memory, each starting from the state the previous one left.
TEST(ReplacingData, UnchangedLabelsKeepTheCategoryElementAndSeriesKeepTheirLook) {
    TempDir tmp;
    deck_with_chart(tmp / "d.pptx", dated_line());
    pptx::Presentation p(tmp / "d.pptx");
    auto chart = only_chart(p);
    auto before = chart.series();
    // Kept as text, because replacing the data changes the very nodes that `before` refers to.
    std::string sppr0 = xml_of(pptx::detail::child(before[0].node_->x, "spPr"));
    std::string sppr1 = xml_of(pptx::detail::child(before[1].node_->x, "spPr"));
    auto labels = chart.plots()[0].categories();
    // Same labels and a third series.
    chart.replace_data(data_of(labels, {{"A", {10.0, 20.0, 30.0}}, {"B", {0.5, std::nullopt, 1.5}}, {"C", {7.0, 8.0, 9.0}}}));
    p.save(tmp / "d2.pptx");
    pptx::Presentation q(tmp / "d2.pptx");
    auto c = only_chart(q);
    // The plot switches markers on, but each series sets its symbol to none. The added series must
    // do so as well for the type to stay LINE.
    EXPECT_EQ(pptx::chart_name(c.chart_type()), "LINE");
    EXPECT_EQ(c.plots()[0].categories(), labels);
    auto s = c.series();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].name(), "C");
    EXPECT_TRUE(same_bits(s[1].values(), Values{0.5, std::nullopt, 1.5}));
    using pptx::detail::child;
    using pptx::detail::children;
    for (auto& se : s) {
        // Dates stay dates, the number format stays, and so do the series' look and labels.
        auto cat = child(se.node_->x, "cat");
        EXPECT_EQ(pptx::detail::text_of(child(child(child(cat, "numRef"), "numCache"), "formatCode")), "m/d/yyyy");
        EXPECT_EQ(pptx::detail::text_of(child(child(child(child(se.node_->x, "val"), "numRef"), "numCache"), "formatCode")), "#,##0.00");
        EXPECT_TRUE(child(child(se.node_->x, "dLbls"), "numFmt"));
    }
    EXPECT_EQ(xml_of(child(s[0].node_->x, "spPr")), sppr0);
    EXPECT_EQ(xml_of(child(s[1].node_->x, "spPr")), sppr1);
    // The added series took the look of the last one, with ids of its own.
    EXPECT_EQ(xml_of(child(s[2].node_->x, "spPr")), sppr1);
    // The copied series had idx and order 1; repeating them would give two series the same place.
    // The copy gets 2, the next free number.
    EXPECT_EQ(std::string(child(s[2].node_->x, "idx").attribute("val").value()), "2");
    EXPECT_EQ(std::string(child(s[2].node_->x, "order").attribute("val").value()), "2");
    // The unique id must differ between series, so the copy drops it instead of repeating the one
    // of its model.
    EXPECT_FALSE(pptx::detail::descendant(s[2].node_->x, "uniqueId"));
    expect_workbook_matches(q, c);

    // Fewer points: point formatting past the end goes, the rest stays.
    c.replace_data(data_of({"37261", "37262"}, {{"A", {1.0, 2.0}}}));
    auto one = c.series();
    ASSERT_EQ(one.size(), 1u);
    // The series had formatting for points 0 and 2. Two points leave the indices 0 and 1, so the
    // entry for 2 goes and one remains. The single data label belonged to point 2 and goes as
    // well.
    EXPECT_EQ(children(one[0].node_->x, "dPt").size(), 1u);
    EXPECT_TRUE(children(child(one[0].node_->x, "dLbls"), "dLbl").empty());
    // New labels that are still numbers stay numbers with their format.
    auto cat = child(one[0].node_->x, "cat");
    EXPECT_TRUE(child(cat, "numRef"));
    EXPECT_EQ(pptx::detail::text_of(child(child(child(cat, "numRef"), "numCache"), "formatCode")), "m/d/yyyy");
    EXPECT_EQ(c.plots()[0].categories(), (std::vector<std::string>{"37261", "37262"}));
    // Text labels become text.
    c.replace_data(data_of({"North", "South"}, {{"A", {1.0, 2.0}}}));
    // North and South cannot be stored in a number cache, so the reference changes its kind from
    // numRef to strRef along with the labels.
    EXPECT_TRUE(child(child(c.series()[0].node_->x, "cat"), "strRef"));
    EXPECT_EQ(c.plots()[0].categories(), (std::vector<std::string>{"North", "South"}));
    // No data at all: no ranges, no series.
    c.replace_data(CategoryChartData());
    EXPECT_TRUE(c.series().empty());
    // The plot itself remains when its last series is removed, so the chart still has a type and
    // can take data again.
    EXPECT_EQ(pptx::chart_name(c.chart_type()), "LINE");
    expect_workbook_matches(q, c);
}

// With no series to copy, replace_data has to build the first one itself, and the result must
// still read as the type the empty chart had.
TEST(ReplacingData, AChartWithoutSeriesTakesAFirstOneOfItsType) {
    TempDir tmp;
    struct Case {
        const char* plot;
        const char* type;
    };
    const Case cases[] = {
        {"<c:doughnutChart><c:varyColors val=\"1\"/><c:dLbls><c:showVal val=\"0\"/></c:dLbls><c:firstSliceAng val=\"0\"/>"
         "<c:holeSize val=\"65\"/></c:doughnutChart>",
         "DOUGHNUT"},
        {"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:varyColors val=\"0\"/><c:axId val=\"1\"/><c:axId val=\"2\"/>"
         "</c:scatterChart>",
         "XY_SCATTER"},
        {"<c:lineChart><c:grouping val=\"standard\"/><c:marker val=\"1\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>", "LINE"},
        {"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"clustered\"/><c:gapWidth val=\"150\"/><c:axId val=\"1\"/>"
         "<c:axId val=\"2\"/></c:barChart>",
         "BAR_CLUSTERED"},
    };
    for (auto& k : cases) {
        deck_with_chart(tmp / "e.pptx", chart_xml(k.plot));
        pptx::Presentation p(tmp / "e.pptx");
        auto chart = only_chart(p);
        chart.replace_data(data_of({"a", "b"}, {{"first", {1.0, 2.0}}, {"second", {3.0, 4.0}}}));
        p.save(tmp / "e2.pptx");
        pptx::Presentation q(tmp / "e2.pptx");
        auto c = only_chart(q);
        // A bare series would change two of these types. As TYPE_CASES shows, a lineMarker scatter
        // plot then reads as XY_SCATTER_LINES, and a line plot with markers on as LINE_MARKERS.
        // The new series therefore needs settings of its own that hide the line or the markers.
        EXPECT_EQ(pptx::chart_name(c.chart_type()), k.type);
        ASSERT_EQ(c.series().size(), 2u) << k.type;
        EXPECT_EQ(c.series()[1].name(), "second");
        EXPECT_EQ(c.plots()[0].categories(), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(same_bits(c.series()[1].values(), Values{3.0, 4.0}));
        expect_workbook_matches(q, c);
        // The series sit where the schema wants them: before the plot's trailing settings.
        auto plot = c.plots()[0].node_->x;
        auto last = pptx::detail::children(plot, "ser").back();
        // Walks from the plot's first child up to its last series, so a trailing setting anywhere
        // before or between the series is found.
        for (auto n = plot.first_child(); n && n != last; n = n.next_sibling())
            EXPECT_TRUE(pptx::detail::local(n) != "axId" && pptx::detail::local(n) != "holeSize" &&
                        pptx::detail::local(n) != "dLbls" && pptx::detail::local(n) != "gapWidth")
                << k.type << ": " << n.name() << " before a series";
    }
}

// Starts from a chart whose data does not have the form the library writes: numbers cached as
// text, and a link to a workbook outside the deck. Afterwards both must have been replaced by
// numbers and an embedded workbook.
TEST(ReplacingData, TextValuesAndLinkedWorkbooksAreReplaced) {
    TempDir tmp;
    // Values cached as text, and a workbook linked outside the deck.
    std::string xml = chart_xml("<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
                                "<c:val><c:strRef><c:f>Sheet1!$B$2</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                                "<c:v>5</c:v></c:pt></c:strCache></c:strRef></c:val></c:ser></c:barChart>");
    // The id must be the one declared in the relationship file below. The element goes in just
    // before the end tag, since chart_xml has no parameter for content after the chart.
    xml.insert(xml.find("</c:chartSpace>"), "<c:externalData r:id=\"rId9\"><c:autoUpdate val=\"0\"/></c:externalData>");
    deck_with_chart(tmp / "x.pptx", xml);
    // Overwrites the chart's relationships, which also cuts its tie to the workbook that
    // deck_with_chart embedded.
    replace_member(tmp / "x.pptx", "ppt/charts/_rels/chart1.xml.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject\" "
                   "Target=\"file:///C:/book.xlsx\" TargetMode=\"External\"/></Relationships>");
    {
        pptx::Presentation p(tmp / "x.pptx");
        only_chart(p).replace_data(data_of({"a"}, {{"n", {2.5}}}));
        p.save(tmp / "x2.pptx");
    }
    auto m = zip_members(tmp / "x2.pptx");
    // The old link must leave the relationship file too; a leftover entry would keep pointing at a
    // file outside the deck.
    EXPECT_EQ(m["ppt/charts/_rels/chart1.xml.rels"].find("book.xlsx"), std::string::npos);
    EXPECT_EQ(m["ppt/charts/chart1.xml"].find("strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>2.5"), std::string::npos);
    pptx::Presentation q(tmp / "x2.pptx");
    auto c = only_chart(q);
    EXPECT_TRUE(pptx::detail::child(pptx::detail::child(c.series()[0].node_->x, "val"), "numRef"));
    EXPECT_TRUE(same_bits(c.series()[0].values(), Values{2.5}));
    expect_workbook_matches(q, c);
}

// A Strict deck gets a chart in Strict markup (chart part, relationships,
// workbook link) that reads back as written and takes new data.
TEST(NewCharts, AStrictDeckGetsAStrictChartThatTakesNewData) {
    if (corpus_dir().empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    const std::string strict = (corpus_dir() / "oxsdk-sldsz-Slide_Size-type-b4iso.pptx").string();
    // The corpus is optional, and so is this deck within it; either one missing skips the test
    // instead of failing it.
    if (!fs::exists(strict)) GTEST_SKIP() << "no Strict deck in the corpus";
    CategoryChartData data = sample(3, 4);
    {
        pptx::Presentation p(strict);
        p.slides()[0].shapes().add_chart(XL_CHART_TYPE::LINE, Inches(1), Inches(1), Inches(5), Inches(3), data,
                                         {std::string("Strict"), std::string("X"), std::string("Y")});
        p.save(tmp / "added.pptx");
    }
    std::string chart_part, slide_rels;
    // Looks at the stored bytes, since reading through the library would not show which namespace
    // a chart was written in.
    for (auto& [name, bytes] : zip_members(tmp / "added.pptx")) {
        if (name.rfind("ppt/charts/chart", 0) == 0 && name.find(".xml") != std::string::npos && name.find("_rels") == std::string::npos)
            chart_part = bytes;
        if (name == "ppt/slides/_rels/slide1.xml.rels") slide_rels = bytes;
    }
    EXPECT_NE(chart_part.find("http://purl.oclc.org/ooxml/drawingml/chart"), std::string::npos);
    // The Transitional chart namespace must not appear anywhere in the part. Finding the Strict
    // one alone would not rule out a mixture of both.
    EXPECT_EQ(chart_part.find("http://schemas.openxmlformats.org/drawingml/2006/chart"), std::string::npos);
    EXPECT_NE(slide_rels.find("http://purl.oclc.org/ooxml/officeDocument/relationships/chart"), std::string::npos);

    CategoryChartData fewer;
    fewer.add_category("only");
    fewer.add_series("one", Values{2.5});
    {
        pptx::Presentation q(tmp / "added.pptx");
        auto chart = only_chart(q);
        EXPECT_EQ(pptx::chart_name(chart.chart_type()), "LINE");
        EXPECT_EQ(chart.plots()[0].categories(), data.categories());
        ASSERT_EQ(chart.series().size(), 3u);
        for (std::size_t s = 0; s < 3; ++s) EXPECT_TRUE(same_bits(chart.series()[s].values(), data.series()[s].values));
        EXPECT_EQ(chart.title().text(), "Strict");
        EXPECT_EQ(chart.value_axis().axis_title().text(), "Y");
        expect_workbook_matches(q, chart);
        // Takes the chart from the reopened deck, so new data is written into a Strict chart that
        // was itself read from a file.
        chart.replace_data(fewer);
        q.save(tmp / "replaced.pptx");
    }
    pptx::Presentation r(tmp / "replaced.pptx");
    auto chart = only_chart(r);
    EXPECT_EQ(chart.plots()[0].categories(), std::vector<std::string>{"only"});
    ASSERT_EQ(chart.series().size(), 1u);
    EXPECT_EQ(chart.series()[0].name(), "one");
    EXPECT_TRUE(same_bits(chart.series()[0].values(), Values{2.5}));
    expect_workbook_matches(r, chart);
    EXPECT_EQ(r.slides().size(), 2u);
}

// ---- real decks ----

std::vector<std::string> chart_decks() {
    std::vector<std::string> v;
    auto dir = corpus_dir();
    // One placeholder keeps the suite from being empty when there is no corpus; the test then sees
    // the missing directory and skips itself.
    if (dir.empty()) return {"(no corpus)"};
    for (auto& e : fs::directory_iterator(dir)) {
        auto n = e.path().filename().string();
        if (!e.is_regular_file() || n == "README.md" || n.find("clusterfuzz") != std::string::npos || n.find("protected") != std::string::npos)
            continue;
        for (auto& [name, data] : zip_members(e.path().string()))
            if (name.rfind("ppt/charts/chart", 0) == 0) {
                v.push_back(n);
                // One chart part is enough to list the deck, and stopping here keeps it from being
                // listed once per chart.
                break;
            }
    }
    // Directory order is not specified, so sorting gives the tests the same order on each run.
    std::sort(v.begin(), v.end());
    return v;
}

// The parameter is a file name inside the corpus directory, or the placeholder from chart_decks().
class CorpusCharts : public ::testing::TestWithParam<std::string> {};

// Every chart of the deck gets new data: the same labels with one series more
// (the originals keep their values), then fewer labels with fewer series.
TEST_P(CorpusCharts, ReplacingDataKeepsTypeLookAndFormats) {
    if (corpus_dir().empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    std::string path = (corpus_dir() / GetParam()).string();
    struct Before {
        std::string type;
        std::vector<std::string> labels;
        // Each of these has one entry per original series, in series order, so they are shorter
        // than the new data, which has one series more.
        std::vector<std::string> looks, formats, cats;
    };
    // Filled together with `wanted`, one entry per chart in slide and shape order. The second pass
    // walks the saved deck in the same order and pairs them by position alone.
    std::vector<Before> before;
    std::vector<CategoryChartData> wanted;
    {
        pptx::Presentation p(path);
        for (std::size_t i = 0; i < p.slides().size(); ++i)
            for (auto& sh : pptx::list_shapes(p.slides()[i])) {
                if (!sh.has_chart()) continue;
                auto c = sh.chart();
                Before b{pptx::chart_name(c.chart_type()), c.plots()[0].categories(), {}, {}, {}};
                CategoryChartData d;
                for (auto& l : b.labels) d.add_category(l);
                for (auto& s : c.series()) {
                    b.looks.push_back(xml_of(pptx::detail::child(s.node_->x, "spPr")));
                    auto cache = pptx::detail::cache_of(pptx::detail::value_source(s.node_->x));
                    b.formats.push_back(pptx::detail::text_of(pptx::detail::child(cache, "formatCode")));
                    auto cat = pptx::detail::category_source(s.node_->x);
                    std::string cx = xml_of(cat);
                    // The reference moves to the new workbook; the rest stays.
                    for (auto f : cat.select_nodes(".//*[local-name()='f']")) {
                        std::string old = xml_of(f.node());
                        // Takes the formula out of the text so that a changed reference does not
                        // count as a difference. The second pass does the same before it compares.
                        cx.replace(cx.find(old), old.size(), "");
                    }
                    b.cats.push_back(cx);
                    auto v = s.values();
                    // A series can have more or fewer values than there are labels. Cutting the
                    // list, or filling it up with gaps, gives each label exactly one value.
                    v.resize(b.labels.size());
                    d.add_series(s.name(), v);
                }
                d.add_series("Added", Values(b.labels.size(), 1.25));
                c.replace_data(d);
                wanted.push_back(d);
                before.push_back(b);
            }
        p.save(tmp / "replaced.pptx");
    }
    // The deck was chosen for having a chart part, so finding no chart on its slides would mean
    // that the test checked nothing.
    ASSERT_FALSE(before.empty());
    pptx::Presentation q(tmp / "replaced.pptx");
    std::size_t k = 0;
    for (std::size_t i = 0; i < q.slides().size(); ++i)
        for (auto& sh : pptx::list_shapes(q.slides()[i])) {
            if (!sh.has_chart()) continue;
            auto c = sh.chart();
            auto& b = before[k];
            // Moves on to the next entry here, before the later `continue`, so that a chart with
            // few labels does not shift the pairing for those after it.
            auto& d = wanted[k++];
            // Adds the shape's name to each failure below, since one deck may hold many charts.
            SCOPED_TRACE(sh.name());
            EXPECT_EQ(pptx::chart_name(c.chart_type()), b.type);
            EXPECT_EQ(c.plots()[0].categories(), b.labels);
            auto s = c.series();
            ASSERT_EQ(s.size(), d.series().size());
            for (std::size_t j = 0; j < s.size(); ++j) {
                EXPECT_EQ(s[j].name(), d.series()[j].name);
                EXPECT_TRUE(same_bits(s[j].values(), d.series()[j].values)) << show(s[j].values());
                if (b.looks.empty()) continue;  // a first series made for a chart without any
                // With two original series, the added third one has j = 2 and is compared with
                // entry min(2, 1) = 1, the last original.
                std::size_t from = std::min(j, b.looks.size() - 1);  // added ones look like the last
                EXPECT_EQ(xml_of(pptx::detail::child(s[j].node_->x, "spPr")), b.looks[from]) << "series " << j;
                auto cache = pptx::detail::cache_of(pptx::detail::value_source(s[j].node_->x));
                std::string fmt = pptx::detail::text_of(pptx::detail::child(cache, "formatCode"));
                // A cache that had no format code is expected to have General after the
                // replacement.
                EXPECT_EQ(fmt, b.formats[from].empty() ? "General" : b.formats[from]) << "series " << j;
                // The added series has no entry in `cats`, and with no labels there is no category
                // content to preserve, so both cases are passed over.
                if (j < b.cats.size() && !b.labels.empty()) {
                    auto cat = pptx::detail::category_source(s[j].node_->x);
                    std::string cx = xml_of(cat);
                    for (auto f : cat.select_nodes(".//*[local-name()='f']")) {
                        std::string old = xml_of(f.node());
                        cx.replace(cx.find(old), old.size(), "");
                    }
                    EXPECT_EQ(cx, b.cats[j]) << "series " << j << " lost its category element";
                }
            }
            expect_workbook_matches(q, c);

            // Fewer labels and one series: still the same type.
            if (b.labels.size() < 2) continue;
            std::vector<std::string> fewer(b.labels.begin(), b.labels.end() - 1);
            CategoryChartData small;
            // The suffix turns numeric labels such as dates into plain text, so those charts also
            // have to change the kind of their category reference.
            for (auto& l : fewer) small.add_category(l + " new");
            small.add_series("Only", Values(fewer.size(), -2.0));
            c.replace_data(small);
            EXPECT_EQ(pptx::chart_name(c.chart_type()), b.type);
            ASSERT_EQ(c.series().size(), 1u);
            EXPECT_EQ(c.plots()[0].categories().size(), fewer.size());
            expect_workbook_matches(q, c);
        }
    q.save(tmp / "again.pptx");
    // Opening the file is the whole check here: the deck must load again after the second round of
    // replacements, which until now existed only in memory.
    pptx::Presentation again(tmp / "again.pptx");
}

// Turns a file name into a valid test name, so a.b-c becomes a_b_c. Two decks whose names differ
// only in punctuation would end up with the same test name, which GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(Decks, CorpusCharts, ::testing::ValuesIn(chart_decks()), [](const auto& info) {
    std::string n = info.param;
    // The cast to unsigned char in the loop matters for names beyond ASCII, because std::isalnum
    // is undefined for negative values other than EOF.
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
