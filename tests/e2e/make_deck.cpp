// Writes a deck for the end-to-end test: one slide per name given ("" for
// an unnamed slide), each of the template's first layout with its title
// reading "Title of slide <n>".
#include <iostream>
#include <string>

#include "pptx/pptx.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: e2e_make_deck OUT.pptx [SLIDE NAME]...\n";
        return 2;
    }
    try {
        pptx::Presentation doc;
        for (int i = 2; i < argc; ++i) {
            auto slide = doc.slides().add_slide(doc.slide_layouts()[0]);
            slide.set_name(argv[i]);
            slide.shapes()[0].set_text("Title of slide " + std::to_string(i - 1));
        }
        doc.save(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
