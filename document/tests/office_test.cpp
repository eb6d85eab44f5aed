// Decks we save must open in LibreOffice: convert them to PDF and count the pages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"

using namespace testsupport;
using pptx::Inches;

namespace {

int pdf_pages(const fs::path& pdf) {
    std::string s = read_file(pdf);
    int n = 0;
    for (std::size_t at = s.find("/Type"); at != std::string::npos; at = s.find("/Type", at + 5)) {
        std::size_t v = at + 5;
        while (v < s.size() && (s[v] == ' ' || s[v] == '\n' || s[v] == '\r')) ++v;
        if (s.compare(v, 5, "/Page") == 0 && (v + 5 >= s.size() || s[v + 5] != 's')) ++n;
    }
    return n;
}

int convert(const TempDir& tmp, const std::string& deck) {
    std::string profile = "file://" + (tmp.path / "profile").string();
    std::string cmd = std::string("cd '") + tmp.path.string() + "' && timeout 180 '" SOFFICE "' -env:UserInstallation=" + profile +
                      " --headless --norestore --convert-to pdf --outdir '" + tmp.path.string() + "' '" + deck + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    fs::path pdf = tmp.path / (fs::path(deck).stem().string() + ".pdf");
    return fs::exists(pdf) ? pdf_pages(pdf) : -1;
}

TEST(LibreOffice, OpensNewEditedAndRoundTrippedDecks) {
    TempDir tmp;
    {
        pptx::Presentation p;
        auto s = p.slides().add_slide(p.slide_layouts()[0]);
        s.shapes()[0].set_text("First slide!");
        s.placeholder(1).set_text("This is a placeholder slide created by Vandrel Presentations!");
        p.save(tmp / "new.pptx");
    }
    EXPECT_EQ(convert(tmp, tmp / "new.pptx"), 1);
    {
        pptx::Presentation p(tmp / "new.pptx");
        for (std::size_t i = 0; i < p.slide_layouts().size(); ++i) p.slides().add_slide(p.slide_layouts()[i]);
        auto s = p.slides()[1];
        auto t = s.shapes().add_table(2, 3, Inches(1), Inches(1), Inches(6), Inches(4)).table();
        t.cell(0, 0).set_text("Zelle");
        t.add_row(1);
        t.add_column(3);
        t.remove_column(0);
        s.shapes().add_textbox(Inches(1), Inches(5), Inches(2), Inches(2)).set_text("Grüße\nzwei");
        for (const char* prst : {"ellipse", "star5", "heart", "cloud"}) s.shapes().add_shape(prst, Inches(8), Inches(1), Inches(1), Inches(1));
        p.delete_slide(p.slides()[3]);
        p.move_slide(p.slides()[0], 5);
        p.save(tmp / "edited.pptx");
        EXPECT_EQ(p.slides().size(), 11u);
    }
    EXPECT_EQ(convert(tmp, tmp / "edited.pptx"), 11);

    auto corpus = corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    for (const char* deck : {"poi-60810.pptx", "pypptx-tbl-cell.pptx", "oxsdk-sldsz-Slide_Size-type-b4iso.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        pptx::Presentation p((corpus / deck).string());
        std::size_t n = p.slides().size();
        for (auto& sh : pptx::list_shapes(p.slides()[0]))
            if (sh.has_text_frame())
                for (auto& para : sh.text_frame().paragraphs())
                    for (auto& r : para.runs()) r.get_or_add_rPr();
        p.delete_slide(p.slides()[n - 1]);
        p.slides().add_slide(p.slide_layouts()[std::min<std::size_t>(1, p.slide_layouts().size() - 1)]);
        p.slides()[p.slides().size() - 1].shapes().add_textbox(Inches(1), Inches(1), Inches(2), Inches(1)).set_text("added");
        std::string out = tmp / (std::string("rt-") + deck);
        p.save(out);
        int shown = 0;  // hidden slides are left out of the PDF
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            auto root = p.package().xml(p.slides()[i].part_->part).document_element();
            shown += std::string_view(root.attribute("show").as_string("1")) != "0";
        }
        EXPECT_EQ(convert(tmp, out), shown) << deck;
    }
}

int shown_slides(pptx::Presentation& p) {
    int shown = 0;  // hidden slides are left out of the PDF
    for (std::size_t i = 0; i < p.slides().size(); ++i) {
        auto root = p.package().xml(p.slides()[i].part_->part).document_element();
        shown += std::string_view(root.attribute("show").as_string("1")) != "0";
    }
    return shown;
}

// Deleted shapes (with their animations), moved group members and text written
// into shapes that had none.
TEST(LibreOffice, OpensDecksWithDeletedMovedAndRewrittenShapes) {
    auto corpus = corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    for (const char* deck : {"poi-EmbeddedAudio.pptx", "poi-keyframes.pptx", "poi-54542_cropped_bitmap.pptx", "poi-stress013.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        pptx::Presentation p((corpus / deck).string());
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            auto shapes = pptx::list_shapes(p.slides()[i]);
            for (std::size_t k = 0; k < shapes.size(); ++k) {
                if (k % 2 == 0) {
                    shapes[k].delete_shape();
                } else {
                    try {
                        shapes[k].set_geometry(shapes[k].left() + 9144, shapes[k].top(), shapes[k].width(), shapes[k].height());
                    } catch (const pptx::Error&) {
                        // a shape without a place of its own stays where it is
                    }
                    if (shapes[k].has_text_frame()) shapes[k].text_frame().set_text("one\ntwo");
                }
            }
        }
        std::string out = tmp / (std::string("del-") + deck);
        p.save(out);
        pptx::Presentation back(out);
        EXPECT_EQ(back.slides().size(), p.slides().size()) << deck;
        EXPECT_EQ(convert(tmp, out), shown_slides(p)) << deck;
    }
}

}  // namespace
