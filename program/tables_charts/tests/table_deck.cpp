// Test tool for the out-of-process table run:
//   table_deck make OUT.pptx   a deck whose one slide holds a text box and a
//                              table of 2 rows and 3 columns
//   table_deck cells IN.pptx   the first slide's first table, one row a line,
//                              cells joined by tabs
#include <iostream>
#include <string>

#include "pptx/geometry.h"
#include "pptx/pptx.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: table_deck make|cells FILE.pptx\n";
        return 2;
    }
    try {
        const std::string mode = argv[1];
        if (mode == "make") {
            pptx::Presentation doc;
            auto slide = doc.slides().add_slide(doc.slide_layouts()[6]);
            for (auto& ph : slide.placeholders()) ph.delete_shape();
            slide.shapes()
                .add_textbox(pptx::Inches(1), pptx::Inches(0.2), pptx::Inches(3), pptx::Inches(0.5))
                .set_text("Prices");
            auto t = slide.shapes()
                         .add_table(2, 3, pptx::Inches(1), pptx::Inches(1), pptx::Inches(6), pptx::Inches(2))
                         .table();
            const char* texts[2][3] = {{"Item", "Cost", "Total"}, {"Tea", "2", "4"}};
            for (std::size_t r = 0; r < 2; ++r)
                for (std::size_t c = 0; c < 3; ++c) t.cell(r, c).set_text(texts[r][c]);
            doc.save(argv[2]);
        } else if (mode == "cells") {
            pptx::Presentation doc(argv[2]);
            for (auto& shape : pptx::list_shapes(doc.slides()[0])) {
                if (!shape.has_table()) continue;
                auto t = shape.table();
                for (std::size_t r = 0; r < t.rows(); ++r)
                    for (std::size_t c = 0; c < t.columns(); ++c)
                        std::cout << t.cell(r, c).text() << (c + 1 < t.columns() ? "\t" : "\n");
                break;
            }
        } else {
            std::cerr << "unknown mode " << mode << "\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
