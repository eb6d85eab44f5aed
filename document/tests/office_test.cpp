// Decks we save must open in LibreOffice: convert them to PDF and count the pages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "sections.h"
#include "support.h"
#include "testing/libreoffice.h"

using namespace testsupport;
using pptx::Inches;

namespace {

int convert(const TempDir& tmp, const std::string& deck) { return libreoffice::pages(SOFFICE, deck, tmp.path); }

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

// Sections kept in step with added, moved and deleted slides, in a deck that
// had slides and in one whose every slide had gone.
TEST(LibreOffice, OpensDecksWithSectionsAfterSlideChanges) {
    TempDir tmp;
    const std::string full = tmp / "sections.pptx", emptied = tmp / "emptied.pptx";
    for (const auto& [path, names] : {std::pair{full, std::vector<std::string>{"a", "b", "c", "d"}},
                                      std::pair{emptied, std::vector<std::string>{"a"}}}) {
        pptx::Presentation p;
        for (const auto& n : names) p.slides().add_slide(p.slide_layouts()[1]).set_name(n);
        p.save(path);
    }
    decktest::write_sections(full, "a b|c d");
    decktest::write_sections(emptied, "a|");
    {
        pptx::Presentation p(full);
        p.slides().add_slide(p.slide_layouts()[1]).set_name("e");
        p.move_slide(p.slides()[3], 0);   // d to the front
        p.move_slide(p.slides()[1], 99);  // a past the end
        p.delete_slide(p.slides()[1]);    // b
        p.save(full);
    }
    {
        pptx::Presentation p(emptied);
        p.delete_slide(p.slides()[0]);
        p.slides().add_slide(p.slide_layouts()[1]).set_name("new");
        p.save(emptied);
    }
    EXPECT_EQ(decktest::sections(full), "d|c e a");
    EXPECT_EQ(decktest::sections(emptied), "new|");
    EXPECT_EQ(convert(tmp, full), 4);
    EXPECT_EQ(convert(tmp, emptied), 1);
}

}  // namespace
