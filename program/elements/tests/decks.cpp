/*
 * Makes test decks in two stages: blank() saves a whole package through pptx::Presentation, then
 * add_shape, add_rel and add_part each read one text member of that saved file, insert before its
 * closing tag and write it back. So blank() comes first, and add_rel comes before the shape that
 * names the id it returns. The string builders touch no file: run() nests in paragraph(), that in
 * body(), that in sp(), whose result goes to add_shape.
 */
#include "decks.h"

#include <stdexcept>

#include "pptx/pptx.h"
#include "support.h"

namespace decks {

std::string slide_member(int n) { return "ppt/slides/slide" + std::to_string(n) + ".xml"; }

void blank(const fs::path& deck, int slides) {
    pptx::Presentation prs;
    for (int i = 0; i < slides; ++i) {
        auto s = prs.slides().add_slide(support::blank_layout(prs));
        for (auto& ph : s.placeholders()) ph.delete_shape();
    }
    prs.save(deck.string());
}

void add_shape(const fs::path& deck, int n, const std::string& xml) {
    std::string s = support::read_member(deck, slide_member(n));
    // The last closing tag ends the slide's own tree, so the new shape comes after the existing
    // ones.
    const auto at = s.rfind("</p:spTree>");
    if (at == std::string::npos) throw std::runtime_error("no shape tree");
    s.insert(at, xml);
    support::write_member(deck, slide_member(n), s);
}

std::string add_rel(const fs::path& deck, int n, const std::string& type, const std::string& target, bool external) {
    const std::string member = "ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels";
    std::string s = support::read_member(deck, member);
    // Counting starts at 100 and skips ids already present: the first call gives rId100, the next
    // rId101.
    int k = 100;
    while (s.find("Id=\"rId" + std::to_string(k) + "\"") != std::string::npos) ++k;
    const std::string id = "rId" + std::to_string(k);
    // A short type such as "image" gets the kRel prefix; one holding "://" is taken as complete.
    const std::string full = type.find("://") == std::string::npos ? kRel + type : type;
    std::string attr_target;
    for (char c : target) attr_target += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
    // An internal target is relative to the slide, so "../media/picture.png" means
    // ppt/media/picture.png.
    s.insert(s.rfind("</Relationships>"), "<Relationship Id=\"" + id + "\" Type=\"" + full + "\" Target=\"" + attr_target +
                                              "\"" + (external ? " TargetMode=\"External\"" : "") + "/>");
    support::write_member(deck, member, s);
    return id;
}

void add_part(const fs::path& deck, const std::string& name, const std::string& content_type, const std::string& bytes) {
    support::write_member(deck, name, bytes);
    std::string ct = support::read_member(deck, "[Content_Types].xml");
    // Part names here start with a slash, unlike the member name used for writing.
    ct.insert(ct.rfind("</Types>"), "<Override PartName=\"/" + name + "\" ContentType=\"" + content_type + "\"/>");
    support::write_member(deck, "[Content_Types].xml", ct);
}

std::string box(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
           std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// Strings go in as given, so callers pass XML-ready text. An empty body leaves the shape without
// any text element.
std::string sp(unsigned id, const std::string& name, const std::string& body, const std::string& place,
               const std::string& cnvpr_inner) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name + "\">" + cnvpr_inner +
           "</p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + place +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>" + body + "</p:sp>";
}

std::string pic(unsigned id, const std::string& name, const std::string& blip_attrs, const std::string& place,
                const std::string& nvpr) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvPicPr/><p:nvPr>" + nvpr + "</p:nvPr></p:nvPicPr><p:blipFill><a:blip " + blip_attrs +
           "/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" + place +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

std::string paragraph(const std::string& runs) { return "<a:p>" + runs + "</a:p>"; }

std::string run(const std::string& text, const std::string& rpr_inner) {
    return "<a:r><a:rPr lang=\"en-US\">" + rpr_inner + "</a:rPr><a:t>" + text + "</a:t></a:r>";
}

std::string body(const std::string& paragraphs) {
    return "<p:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</p:txBody>";
}

}  // namespace decks
