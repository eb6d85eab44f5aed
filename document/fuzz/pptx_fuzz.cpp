// libFuzzer target: any bytes, opened as a deck, walked the way the program walks it, saved.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pptx/geometry.h"
#include "pptx/pptx.h"

namespace {

std::string work_dir() {
    namespace fs = std::filesystem;
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("vpdoc-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    static const fs::path keep = d;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(keep, ec);
    });
    return d.string();
}

// Inputs that are no zip archive go into a small valid deck, so that the XML
// handling gets fuzzed and not only the zip reader: a chart part's XML
// becomes the deck's chart, anything else its first slide.
bool write_as_part(const std::string& dir, const std::string& path, const std::uint8_t* data, std::size_t size) {
    static const std::string base = [&] {
        std::string b = dir + "/base.pptx";
        pptx::Presentation p;
        auto s = p.slides().add_slide(p.slide_layouts()[0]);
        s.shapes()[0].set_text("x");
        pptx::CategoryChartData d;
        d.add_category("a");
        d.add_series("s", std::vector<std::optional<double>>{1.0});
        s.shapes().add_chart(pptx::XL_CHART_TYPE::BAR_CLUSTERED, pptx::Inches(1), pptx::Inches(1), pptx::Inches(2),
                             pptx::Inches(2), d, {});
        p.save(b);
        return b;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const char* member = text.find("chartSpace") != std::string_view::npos ? "ppt/charts/chart1.xml" : "ppt/slides/slide1.xml";
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), 0, &err);
    if (!z) return false;
    zip_source_t* src = zip_source_buffer(z, data, size, 0);
    if (!src || zip_file_add(z, member, src, ZIP_FL_OVERWRITE) < 0) {
        if (src) zip_source_free(src);
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}

// Reads a chart as the chart screens do; the first of a slide also gets its
// own data and titles written back, which runs the writer on what was read.
void walk_chart(const pptx::Shape& s, bool write) {
    try {
        auto c = s.chart();
        (void)pptx::chart_name(c.chart_type());
        pptx::CategoryChartData data;
        for (auto& l : c.plots()[0].categories()) data.add_category(l);
        for (auto& series : c.series()) data.add_series(series.name(), series.values());
        pptx::ChartTitles titles;
        if (c.has_title()) titles.chart = c.title().text();
        for (auto [axis, slot] : {std::pair{c.category_axis(), &titles.category_axis}, std::pair{c.value_axis(), &titles.value_axis}})
            if (axis.has_title()) *slot = axis.axis_title().text();
        if (!write) return;
        c.replace_data(data);
        c.set_titles(titles);
        (void)c.series().size();
    } catch (const pptx::Error&) {
        // A chart that cannot be read or written fails alone.
    }
}

// The text editor's and the reposition screen's saves: a line broken in
// two and a word put in, and the place written as it reads.
void edit_shape(pptx::Shape s) {
    try {
        auto t = s.text();
        std::size_t at = t.size() / 2;
        while (at > 0 && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
        t.insert(at, "\n");
        s.text_frame().set_text(t + " x");
        s.set_geometry(s.left(), s.top(), s.width(), s.height());
    } catch (const pptx::Error&) {
        // refused as a whole
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = work_dir();
    const std::string in = dir + "/in.pptx", out = dir + "/out.pptx";
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        FILE* f = std::fopen(in.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else if (!write_as_part(dir, in, data, size))
        return 0;
    try {
        pptx::Presentation p(in);
        (void)p.slide_width();
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            auto slide = p.slides()[i];
            (void)slide.name();
            try {
                (void)slide.slide_layout().name();
            } catch (const pptx::Error&) {
            }
            std::size_t charts = 0;
            bool edited = false;
            for (auto& s : pptx::list_shapes(slide)) {
                (void)s.name();
                (void)s.shape_type();
                (void)(s.left() + s.top() + s.width() + s.height());
                if (s.has_text_frame())
                    for (auto& para : s.text_frame().paragraphs())
                        for (auto& r : para.runs()) {
                            (void)r.text();
                            (void)r.hyperlink().address();
                            (void)pptx::ActionSetting(r.get_or_add_rPr(), s).action();
                        }
                (void)s.click_action().hyperlink().address();
                (void)s.image();
                (void)s.image_description();
                (void)s.get_audio();
                if (s.has_table()) {
                    auto t = s.table();
                    if (t.rows() && t.columns()) (void)t.cell(0, 0).text();
                }
                if (s.has_chart()) walk_chart(s, charts++ == 0);
                if (s.has_text_frame() && !edited) edited = true, edit_shape(s);
            }
            (void)pptx::occupied(slide, 2, 2);
        }
        if (p.slides().size() > 1) p.move_slide(p.slides()[0], 1);
        if (p.slides().size()) p.delete_slide(p.slides()[p.slides().size() - 1]);
        p.save(out);
        pptx::Presentation again(out);
    } catch (const pptx::Error&) {
        // A clear refusal is the expected end of most inputs.
    }
    return 0;
}
