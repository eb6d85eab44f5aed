// libFuzzer target: any bytes, opened as a deck, walked the way the program walks it, saved.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pptx/geometry.h"
#include "pptx/pptx.h"

namespace {

std::string work_dir() {
    namespace fs = std::filesystem;
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("vpdoc-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = work_dir();
    const std::string in = dir + "/in.pptx", out = dir + "/out.pptx";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else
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
