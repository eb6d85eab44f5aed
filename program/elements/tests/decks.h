// Decks for the element tests: written by the document layer, then given
// shapes, relationships and parts at the XML level, as another program would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace decks {

namespace fs = std::filesystem;

constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A deck of `slides` blank slides without placeholders.
void blank(const fs::path& deck, int slides);
// Appends shape XML to the shape tree of slide `n` (1-based).
void add_shape(const fs::path& deck, int n, const std::string& xml);
// A relationship of slide `n` ("hyperlink", "image", ... or a full type);
// returns its id.
std::string add_rel(const fs::path& deck, int n, const std::string& type, const std::string& target,
                    bool external = false);
// A part with its content type.
void add_part(const fs::path& deck, const std::string& name, const std::string& content_type,
              const std::string& bytes);
// slide `n`'s XML member name.
std::string slide_member(int n);

// XML of one shape. Lengths in EMU.
std::string box(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy);
std::string sp(unsigned id, const std::string& name, const std::string& body = "",
               const std::string& place = box(914400, 914400, 914400, 914400), const std::string& cnvpr_inner = "");
std::string pic(unsigned id, const std::string& name, const std::string& blip_attrs,
                const std::string& place = box(914400, 914400, 914400, 914400), const std::string& nvpr = "");
std::string paragraph(const std::string& runs);
std::string run(const std::string& text, const std::string& rpr_inner = "");
std::string body(const std::string& paragraphs);

}  // namespace decks
