// Writes the deck the screen-reader walks open:
//   slide 1 "Prices": a text box and a table of 2 rows and 3 columns, one
//                     cell of it empty;
//   slide 2 "Sales":  a bar chart of two series over three months;
//   slides 3 to 6:    title slides, so the slides list has some length.
#include <iostream>
#include <string>

#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "pptx/chart.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orca_deck OUT.pptx\n";
        return 2;
    }
    try {
        using pptx::Inches;
        pptx::Presentation doc;
        auto blank = doc.slide_layouts()[6];

        auto prices = doc.slides().add_slide(blank);
        prices.set_name("Prices");
        for (auto& ph : prices.placeholders()) ph.delete_shape();
        prices.shapes().add_textbox(Inches(1), Inches(0.2), Inches(3), Inches(0.5)).set_text("Prices");
        auto table = prices.shapes().add_table(2, 3, Inches(1), Inches(1), Inches(6), Inches(2)).table();
        const char* cells[2][3] = {{"Item", "Cost", "Total"}, {"Tea", "", "4"}};
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t c = 0; c < 3; ++c) table.cell(r, c).set_text(cells[r][c]);

        auto sales = doc.slides().add_slide(blank);
        sales.set_name("Sales");
        for (auto& ph : sales.placeholders()) ph.delete_shape();
        pptx::CategoryChartData data;
        for (const char* month : {"Jan", "Feb", "Mar"}) data.add_category(month);
        data.add_series("North", std::vector<std::string>{"1", "2", "3"});
        data.add_series("South", std::vector<std::string>{"4", "5", "6"});
        sales.shapes().add_chart(pptx::XL_CHART_TYPE::BAR_CLUSTERED, Inches(1), Inches(1), Inches(6), Inches(4),
                                 data, pptx::ChartTitles{"Sales by month", std::nullopt, std::nullopt});

        for (int i = 3; i <= 6; ++i) {
            auto slide = doc.slides().add_slide(doc.slide_layouts()[0]);
            slide.shapes()[0].set_text("Part " + std::to_string(i - 2));
        }
        doc.save(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
