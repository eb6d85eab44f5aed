// Writes a deck for the end-to-end test: one slide per name given ("" for
// an unnamed slide), each of the template's first layout.
#include <iostream>

#include "pptx/pptx.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: e2e_make_deck OUT.pptx [SLIDE NAME]...\n";
        return 2;
    }
    try {
        pptx::Presentation doc;
        for (int i = 2; i < argc; ++i) doc.slides().add_slide(doc.slide_layouts()[0]).set_name(argv[i]);
        doc.save(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
