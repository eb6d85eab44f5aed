// Row texts of the slides list and the slide-elements list.
#include "slides/describe.h"

namespace slides {

namespace {

// Commas and blanks form one set: a file name or alternate text that ends in
// either loses them too, not just the separator after the last word.
void strip_trailing_separators(std::string& s) {
    while (!s.empty() && (s.back() == ',' || s.back() == ' ')) s.pop_back();
}

const char* const kNothing = "nothing. Cause: It is either empty or unsupported.";

std::string summary_row(const pptx::Shape& shape, const std::string& kinds) {
    return shape.name() + ": contains " + kinds;
}

}  // namespace

std::string slide_row_text(const pptx::Slide& slide, std::size_t index) {
    std::string name = slide.name();
    if (!name.empty()) return name;  // a name of blanks is shown as it is
    return "Slide " + std::to_string(index + 1);
}

std::string kinds_text(const pptx::Shape& shape) {
    std::string kinds;
    if (shape.click_action().hyperlink().address().has_value()) kinds += "link, ";
    if (shape.has_chart()) kinds += "chart, ";
    if (shape.has_table()) kinds += "table, ";
    if (shape.has_text_frame()) {
        kinds += "text, ";
        // One "link" per run with a click action, whatever kind of action.
        for (const pptx::Paragraph& paragraph : shape.text_frame().paragraphs()) {
            for (pptx::Run run : paragraph.runs()) {
                pptx::ActionSetting setting(run.get_or_add_rPr(), shape);
                if (setting.action() != pptx::PP_ACTION::NONE) kinds += "link, ";
            }
        }
    }
    const std::optional<pptx::Image> image = shape.image();
    const bool audio = shape.has_audio();
    // A picture that carries audio is named by its sound alone.
    if (image && !audio) {
        kinds += "image, File name: ";
        kinds += image->filename;
        kinds += ", alternate text: ";
        kinds += shape.image_description();  // the element's, not the picture's
    }
    if (audio) kinds += "audio, ";

    strip_trailing_separators(kinds);
    if (kinds.empty()) kinds = kNothing;
    return kinds;
}

std::string element_description(const pptx::Shape& shape, bool summary) {
    // The kinds text is built in both modes: the list changes the document the
    // same way whichever mode is on, and its failures are not masked.
    const std::string kinds = kinds_text(shape);
    if (summary) return summary_row(shape, kinds);
    try {
        return shape.name() + ": " + shape.text();
    } catch (...) {
        // In practice an element without text; whatever it was, the row
        // falls back to the kinds form without a word to the user.
    }
    return summary_row(shape, kinds);
}

}  // namespace slides
