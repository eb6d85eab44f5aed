// An existing chart into the chart screens, and the chart in progress back
// into the slide.
#include <wx/listctrl.h>

#include <string>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/mywin.h"
#include "tables_charts/chart_model.h"
#include "tables_charts/chart_rows.h"

using charts::focused;

void Mywin::edit_chart() {
    try {
        const long slide = focused_slide();
        const long element = focused(slideinfo);
        if (slide < 0 || element < 0 || !g.prs) return;
        const auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
        charts::LoadedChart chart = charts::load(shapes.at(static_cast<std::size_t>(element)).chart());
        cats2 = std::move(chart.cats);
        is_new = 0;
        chartdata = std::move(chart.series);
        chart_type = chart.type;
        chart_title = std::move(chart.chart_title);
        x_title = std::move(chart.x_title);
        y_title = std::move(chart.y_title);
        addchart2();
        // The editor's keys would act behind the chart screen.
        install_general_keys();
    } catch (...) {
        // A chart the screens cannot show: the editor stays as it was.
    }
}

void Mywin::savechart(wxEvent*) {
    try {
        const long index = focused_slide();
        if (index < 0 || !g.prs) return;
        pptx::Slide slide = g.prs->slides()[static_cast<std::size_t>(index)];
        if (is_new == 1) {
            if (!t4 || !t5) return;
            auto width = charts::size_inches(t4->GetValue().utf8_string());
            auto height = charts::size_inches(t5->GetValue().utf8_string());
            if (!width || !height) width = height = 10;
            const auto [place, inside] =
                charts::place_chart(slide, *width, *height, g.prs->slide_width(), g.prs->slide_height());
            const auto data = charts::chart_data(cats2, chartdata);
            // Said once, as the overlap warning is; the size stays the user's.
            if (!inside)
                wxMessageBox("This chart may extend past the slide.", "Warning!", wxOK | wxICON_INFORMATION);
            // Titles go in with the chart: a failure adds nothing.
            slide.shapes().add_chart(chart_type, place[0], place[1], pptx::Inches(*width),
                                     pptx::Inches(*height), data, {chart_title, x_title, y_title});
        } else {
            const long element = focused(slideinfo);
            if (element < 0) return;
            pptx::Chart chart = pptx::list_shapes(slide).at(static_cast<std::size_t>(element)).chart();
            const auto data = charts::chart_data(cats2, chartdata);
            // Titles first: they are checked whole before anything changes
            // (an axis title for a chart without that axis fails), so a
            // failed save leaves the chart as it was. A title the chart
            // never had stays absent.
            chart.set_titles({chart_title, x_title, y_title});
            chart.replace_data(data);
        }
    } catch (...) {
        // The screen stays open, to be saved again or closed.
        return;
    }
    destroy_slot(panel3);
    if (is_new == 1) destroy_slot(panel2);
    showpanel(panel);
    install_editor_keys();
    edit_slide();
    slideinfo->SetFocus();
}
