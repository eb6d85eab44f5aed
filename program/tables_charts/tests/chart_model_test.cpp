// The chart in progress without a window: value texts, typed values and
// sizes, the information rows, padding and the data handed to the deck.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tables_charts/chart_model.h"

namespace {

// The type of a value carries meaning: an integer zero was never entered, a double was typed or
// loaded, and a string is either a missing point or a text already handed over.
TEST(ChartValueText, ShortestRoundTripWithAPointAndTheNeverEnteredZero) {
    // The pairs sit on both sides of the change of notation: 0.0001 is written out but 1e-5 is
    // not, and 1e15 is written out but 1e16 is not. The sum 0.1 + 0.2 needs its 17 digits to read
    // back as the same double.
    const std::pair<StrItem, const char*> cases[] = {
        {StrItem(0LL), "0"},  // never entered
        {StrItem(0.0), "0.0"},  // entered as zero
        {StrItem(5.0), "5.0"},
        {StrItem(0.25), "0.25"},
        {StrItem(1e-4), "0.0001"},
        {StrItem(1e-5), "1e-05"},
        {StrItem(2.5e-5), "2.5e-05"},
        {StrItem(1e15), "1000000000000000.0"},
        {StrItem(1e16), "1e+16"},
        {StrItem(1.2345678901234567e19), "1.2345678901234567e+19"},
        {StrItem(-0.0), "-0.0"},
        {StrItem(0.1 + 0.2), "0.30000000000000004"},
        {StrItem(-3.5), "-3.5"},
        {StrItem(std::string()), ""},  // a point without a value
        {StrItem(std::string("5.0")), "5.0"},  // already handed over
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(charts::value_text(value), text) << text;
    EXPECT_EQ(charts::series_row("Q1", StrItem(2.5)), "Q1: 2.5");
    EXPECT_EQ(charts::series_row("", StrItem(0LL)), ": 0");
}

TEST(ChartValueParse, TakesFiniteNumbersAndRefusesTheRest) {
    // Outer blanks, a leading plus, a missing digit before the point and a capital E are all
    // accepted.
    const std::pair<const char*, double> numbers[] = {
        {"5", 5.0}, {" -2.5 ", -2.5}, {"+3", 3.0}, {".5", 0.5}, {"1e-5", 1e-5}, {"1E16", 1e16}, {"0", 0.0},
    };
    for (const auto& [typed, value] : numbers) {
        auto got = charts::parse_value(typed);
        ASSERT_TRUE(got) << typed;
        EXPECT_EQ(*got, value) << typed;
    }
    // "5 5" and "1,5" start with a valid number, so the whole text has to be consumed for a value
    // to count.
    for (const char* typed : {"", " ", "abc", "5 5", "1,5", "1e999", "-1e999", "nan", "NaN", "inf", "-Infinity"})
        EXPECT_FALSE(charts::parse_value(typed)) << typed;
}

TEST(ChartSizeInches, WholeInchesFromOneToTwoHundred) {
    // Fractions are refused instead of rounded, and "1e1" is refused although it equals 10. The
    // long row of digits does not fit an int and must give no value rather than a wrapped one.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"10", 10},         {" 8 ", 8},          {"+6", 6},           {"1", 1},     {"200", 200},
        {"7.5", {}},        {"abc", {}},         {"-3", {}},          {"0", {}},    {"201", {}},
        {"", {}},           {"+", {}},           {"++3", {}},         {"+-3", {}},  {"1e1", {}},
        {"99999999999999999999999", {}},
    };
    for (const auto& [typed, inches] : cases) EXPECT_EQ(charts::size_inches(typed), inches) << typed;
}

TEST(ChartInfoRows, NoneEmptyAndSetTitles) {
    using Rows = std::vector<std::string>;
    EXPECT_EQ(charts::info_rows(std::nullopt, "line", std::nullopt, std::nullopt, 2),
              (Rows{"Chart Title: Untitled.", "Chart Type: line", "X axis title: Not given.",
                    "Y axis title: Not given.", "Number of series: 2"}));
    // An empty title counts as given, so the Y row takes the "Y Axis Title" spelling used for
    // titles that are set, with nothing after the colon.
    EXPECT_EQ(charts::info_rows("", "bar clustered", "", "", 0),
              (Rows{"Chart Title: ", "Chart Type: bar clustered", "X axis title: ", "Y Axis Title: ",
                    "Number of series: 0"}));
    EXPECT_EQ(charts::info_rows("Sales", "xy scatter", "Months", "Euro", 11),
              (Rows{"Chart Title: Sales", "Chart Type: xy scatter", "X axis title: Months",
                    "Y Axis Title: Euro", "Number of series: 11"}));
}

TEST(ChartInfoRows, TypeNamesComeFromTheDocumentLayer) {
    EXPECT_EQ(charts::type_name(pptx::XL_CHART_TYPE::BAR_CLUSTERED), "bar clustered");
    EXPECT_EQ(charts::type_name(pptx::XL_CHART_TYPE::LINE), "line");
    EXPECT_EQ(charts::type_name(pptx::XL_CHART_TYPE::XY_SCATTER), "xy scatter");
}

TEST(ChartPad, LabelsAndSeriesComeOutEquallyLong) {
    std::vector<std::string> cats{"Q1"};
    // The longest of the labels and series sets the length, here the 3 values of A. Both the label
    // list and B are filled up to it, and B's new points are missing ones, not zeros.
    std::vector<ChartSeries> series{{"A", {StrItem(1.0), StrItem(2.0), StrItem(3.0)}}, {"B", {}}};
    charts::pad(cats, series);
    EXPECT_EQ(cats, (std::vector<std::string>{"Q1", "", ""}));
    ASSERT_EQ(series[0].values.size(), 3u);
    EXPECT_EQ(std::get<double>(series[0].values[2]), 3.0);
    ASSERT_EQ(series[1].values.size(), 3u);
    for (const auto& v : series[1].values) EXPECT_EQ(charts::value_text(v), "");

    // With no series to compare against, the labels keep their own length.
    std::vector<std::string> labels_only{"a", "b"};
    std::vector<ChartSeries> none;
    charts::pad(labels_only, none);
    EXPECT_EQ(labels_only.size(), 2u);
}

TEST(ChartData, ValuesAreHandedOverAsTheirTextsAndStaySo) {
    std::vector<std::string> cats{"Jan", "Feb", "Mar"};
    std::vector<ChartSeries> series{{"Sales", {StrItem(0LL), StrItem(5.0), StrItem(std::string())}},
                                    {"", {StrItem(1e-5), StrItem(-0.0), StrItem(2.5)}}};
    // The call also changes its argument: each value in the series is replaced by its text.
    const auto data = charts::chart_data(cats, series);
    EXPECT_EQ(data.categories(), cats);
    ASSERT_EQ(data.series().size(), 2u);
    EXPECT_EQ(data.series()[0].name, "Sales");
    // The never-entered zero becomes an ordinary 0.0 in the deck's data, while the empty text
    // becomes a point without a value.
    EXPECT_EQ(data.series()[0].values,
              (std::vector<std::optional<double>>{0.0, 5.0, std::nullopt}));
    EXPECT_EQ(data.series()[1].values[0], 1e-5);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign survived the trip
    // through text.
    EXPECT_TRUE(std::signbit(*data.series()[1].values[1]));
    // The state now holds the texts: a second save hands over the same.
    for (const auto& s : series)
        for (const auto& v : s.values) EXPECT_TRUE(std::holds_alternative<std::string>(v));
    EXPECT_EQ(std::get<std::string>(series[0].values[1]), "5.0");
    const auto again = charts::chart_data(cats, series);
    EXPECT_EQ(again.series()[0].values, data.series()[0].values);
}

}  // namespace

namespace {

// EMU per inch, the unit the document measures positions and sizes in.
constexpr std::int64_t kInch = 914400;

// The size a new chart is offered: what fits where it would go, 10 by 10
// inches at most.
TEST(ChartDefaultSize, TheLargestWholeSizeThatFitsWhereTheChartGoes) {
    // The expected sizes are the room right of and below the chart's place, cut down to whole
    // inches and to 10 at most. With the place at (3, 3) on a slide of 10 by 7.5, that leaves 7
    // and 4.5, so 7 by 4. Where not even one inch fits, 10 by 10 is offered anyway and does not
    // fit.
    struct Case {
        const char* what;
        double slide_width, slide_height;  // inches
        std::optional<std::array<std::int64_t, 4>> shape;  // left, top, width, height in EMU
        std::array<int, 2> size;
        bool fits;
    } cases[] = {
        {"a large slide", 20, 20, std::nullopt, {10, 10}, true},
        {"exactly large enough", 11, 11, std::nullopt, {10, 10}, true},
        {"16:9", 13.333, 7.5, std::nullopt, {10, 6}, true},
        {"4:3", 10, 7.5, std::nullopt, {9, 6}, true},
        // A shape over the first place: the chart goes to (3, 3) inches.
        {"4:3, the first place taken", 10, 7.5, std::array<std::int64_t, 4>{kInch / 2, kInch / 2, 2 * kInch, 2 * kInch},
         {7, 4}, true},
        {"too small for any chart", 1.5, 1.5, std::nullopt, {10, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pptx::Presentation prs;
        auto slide = prs.slides().add_slide(prs.slide_layouts()[6]);
        // Placeholders left on the slide could take up the chart's place, so the one shape of the
        // case is meant to be the sole obstacle.
        for (auto& ph : slide.placeholders()) ph.delete_shape();
        if (c.shape) {
            const auto& [l, t, w, h] = *c.shape;
            slide.shapes().add_shape("rect", pptx::Emu(l), pptx::Emu(t), pptx::Emu(w), pptx::Emu(h));
        }
        const auto width = pptx::Inches(c.slide_width).emu(), height = pptx::Inches(c.slide_height).emu();
        const auto size = charts::default_chart_size(slide, width, height);
        EXPECT_EQ(size, c.size);
        const auto placed = charts::place_chart(slide, size[0], size[1], width, height);
        EXPECT_EQ(placed.inside, c.fits);
        // One inch more either way would not fit (or the size is the most offered).
        if (placed.inside) {
            // For the 9 by 6 result, for example, both 10 by 6 and 9 by 7 must fail to fit. A side
            // already at 10 is not tried any larger.
            EXPECT_TRUE(size[0] == 10 || !charts::place_chart(slide, size[0] + 1, size[1], width, height).inside);
            EXPECT_TRUE(size[1] == 10 || !charts::place_chart(slide, size[0], size[1] + 1, width, height).inside);
        }
    }
}

}  // namespace
