// Internal model of an open package: parts, relationships, content types.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pptx/pptx.h"

namespace pptx::detail {

struct Part;

struct Rel {
    std::string id;
    std::string type;    // full type URI
    std::string target;  // as stored
    bool external = false;
    std::string key;  // the target part's name in lower case, resolved once; empty when external
};

// Relationships of one part, read from its .rels part on first use.
struct Rels {
    std::vector<Rel> list;
    std::unordered_map<std::string, std::size_t> by_id;
    std::uint64_t next = 1;
    const Rel* find(const std::string& id) const;
};

struct Package;

// A part's content as an archive holds it, kept so that a save copies a part
// nobody changed as it is, without inflating and deflating it again.
struct Packed {
    bool valid = false;  // describes the part's current content
    bool deflated = false;  // else stored: the data are the content itself
    std::uint32_t crc = 0;
    std::string data;  // the deflated bytes
};

struct Part {
    Package* owner = nullptr;
    std::string name;  // zip member name, no leading slash
    std::string content_type;
    std::string bytes;  // the stored content; stale once `doc` is dirty
    std::unique_ptr<pugi::xml_document> doc;
    bool dirty = false;
    // Changed only by reading (empty run properties added): written by the
    // next save, but no change of the user's.
    bool filled = false;
    bool deleted = false;
    Packed packed;
    std::unique_ptr<Rels> rels;  // cache

    // New content in place of the old, parsed afresh when next asked for.
    void set_bytes(std::string b) {
        bytes = std::move(b);
        doc.reset();
        dirty = false;
        packed = Packed{};
    }
};

struct Package;

struct LayoutPart {
    Package* pkg = nullptr;
    Part* part = nullptr;
};

struct SlidePart {
    Package* pkg = nullptr;
    Part* part = nullptr;
    std::uint32_t id = 0;
    bool deleted = false;
};

struct Node {
    pugi::xml_node x;
    Part* part = nullptr;
};

inline std::shared_ptr<Node> mk(pugi::xml_node x, Part* p) {
    auto n = std::make_shared<Node>();
    n->x = x;
    n->part = p;
    return n;
}

struct Package {
    std::vector<std::unique_ptr<Part>> storage;  // every part ever made, deleted ones too
    std::vector<Part*> order;                    // zip order of live parts
    std::unordered_map<std::string, Part*> by_lower;
    std::map<std::string, std::string> ct_defaults;  // lower-case ext -> type
    bool ct_dirty = false;
    Part* ct_part = nullptr;
    Part* pres = nullptr;

    std::vector<std::unique_ptr<SlidePart>> slide_store;
    std::vector<SlidePart*> slides;
    std::vector<std::unique_ptr<LayoutPart>> layout_store;
    std::vector<LayoutPart*> layouts;
    std::unordered_map<Part*, LayoutPart*> layout_of_part;
    std::unordered_map<Part*, SlidePart*> slide_of_part;
    std::uint32_t max_slide_id = 255;
    std::unordered_map<std::string, std::uint64_t> next_name_index;
    std::recursive_mutex mu;  // guards lazy parsing
    Rels no_rels;             // what a package without root relationships has

    Part* find(const std::string& name) const;
    Part* add_part(const std::string& name, const std::string& content_type, std::string bytes);
    void remove_part(Part* p);
    pugi::xml_document& xml(Part* p);  // parses on first use
    Rels& rels(Part* p);
    Part* rels_part_of(const Part* p, bool create);
    // Target part of an internal relationship, or null.
    Part* target(Part* from, const Rel& r);
    Part* target(Part* from, const std::string& rid);
    std::string add_rel(Part* from, const std::string& type, const std::string& target,
                        bool external = false);
    void remove_rel(Part* from, const std::string& rid);
    Part* first_target_of_type(Part* from, std::string_view type_suffix);
    std::string unused_name(const std::string& prefix, const std::string& ext);
    void mark_dirty(Part* p) { p->dirty = true; }

    void load_slides();
    // Parses these parts ahead, spread over the hardware threads; a part that
    // does not parse is left for `xml` to report when it is asked for.
    void parse_ahead(const std::vector<Part*>& parts);
    // `threads`: how many compress the changed parts (0: one per hardware thread).
    void save(const std::string& path, unsigned threads = 0);
};

std::unique_ptr<Package> open_package(const std::string& path);
std::unique_ptr<Package> new_default_package();

// ---- helpers ----
std::string_view local(const char* qname);
inline std::string_view local(pugi::xml_node n) { return local(n.name()); }
std::string_view prefix_of(const char* qname);
pugi::xml_node child(pugi::xml_node n, std::string_view lname);
std::vector<pugi::xml_node> children(pugi::xml_node n, std::string_view lname);
pugi::xml_node root_element(pugi::xml_node n);
pugi::xml_node descendant(pugi::xml_node n, std::string_view lname);
// A prefixed attribute (r:id, r:embed, r:link) by local name.
pugi::xml_attribute rattr(pugi::xml_node n, std::string_view lname);
std::string text_of(pugi::xml_node t);
// Parses `xml` (with p:, a:, r: prefixes) and inserts its root element into
// `parent` before `before` (or at the end), renaming prefixes to the document's.
pugi::xml_node insert_fragment(pugi::xml_node parent, pugi::xml_node before, const std::string& xml);
std::string xml_escape(std::string_view s);
std::string_view type_suffix(std::string_view type_uri);
std::string dir_of(const std::string& part);
std::string resolve(const std::string& base_part, const std::string& target);
std::string relative_ref(const std::string& from_part, const std::string& to_part);
std::int64_t parse_i64(const char* s, const char* what);
std::int64_t parse_coord(pugi::xml_attribute a, const char* what, bool positive);
void check_utf8(const std::string& s);
// Valid UTF-8 (else throws) with "\r\n" and "\r" as "\n" and the control
// characters XML cannot carry left out; "\t", "\n" and "\v" stay.
std::string clean_text(const std::string& utf8);
// The id for a new shape on the slide that holds `any`.
std::uint32_t next_shape_id(pugi::xml_node any);
// "<tag><a:off .../><a:ext .../></tag>" for a new shape; throws when out of range.
std::string xfrm_xml(const char* tag, Length l, Length t, Length w, Length h);
std::string lower(std::string s);
std::string ext_of(const std::string& name);
// Paths are UTF-8 text; the system's own form is made from that, never from
// a narrow code page.
inline std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Relationship type URIs of the transitional vocabulary, used for new relationships.
inline constexpr const char* RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace pptx::detail
