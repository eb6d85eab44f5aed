// Package level: the zip container, parts, content types and relationships.
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "internal.h"
#include "parallel.h"
#include "zip_archive.h"

namespace fs = std::filesystem;

namespace pptx::detail {

namespace {

// 2 GiB. The ull suffix matters, since 2 << 30 does not fit a 32-bit int.
constexpr std::uint64_t MAX_TOTAL = 2ull << 30;     // inflated bytes over all parts
constexpr std::uint64_t MAX_ENTRIES = 100000;
// Large entries may not inflate further than this; honest pictures (EMF) reach
// several hundred to one, so only the far end of what deflate can do is refused.
constexpr std::uint64_t RATIO_FLOOR = 16u << 20;
// Compared with the whole-number quotient of unpacked and stored size, for members above
// RATIO_FLOOR. A 20 MiB member stored in 20 KiB gives 1024 and is refused; stored in 21 KiB it
// gives 975 and passes.
constexpr std::uint64_t MAX_RATIO = 1000;
// Levels below the root element, as depth_of counts them.
constexpr int MAX_DEPTH = 256;

// Whitespace-only text is kept, so a run of nothing but spaces survives a round trip.
// Declarations, comments and processing instructions are kept too, which is why loops over child
// nodes have to test for elements.
const unsigned int PARSE_OPTS = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                                pugi::parse_comments | pugi::parse_pi;


// Throws unless the name is a relative path with non-empty segments, so names can be joined, split
// and looked up later without further checks.
void check_name(const std::string& n) {
    auto bad = [&](const char* why) { throw Error("The file holds an invalid part name (" + std::string(why) + "): " + n); };
    if (n.empty()) bad("empty");
    if (n.size() > 1024) bad("too long");
    if (n[0] == '/') bad("absolute");
    if (n.find('\\') != std::string::npos) bad("backslash");
    std::size_t start = 0;
    // The test is <= so that the empty segment after a trailing slash is seen: for "ppt/" the
    // second round starts at 4, the size, and reports it.
    while (start <= n.size()) {
        auto end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string_view seg(n.data() + start, end - start);
        if (seg.empty()) bad("empty segment");
        if (seg == "." || seg == "..") bad("dot segment");
        start = end + 1;
    }
    for (unsigned char c : n)
        if (c < 0x20) bad("control character");
}

// Walks the tree with parent and sibling links instead of recursion, so deep nesting cannot
// exhaust the stack while it is being measured. The root element counts as 0: for
// <a><b><c/></b></a> the result is 2.
int depth_of(const pugi::xml_document& d) {
    int max = 0, depth = 0;
    pugi::xml_node n = d.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > max) max = depth;
            // Stops at the first node past the limit; the caller needs to know that it was
            // exceeded, not by how much.
            if (max > MAX_DEPTH) return max;
        } else {
            // Climbs until a node has a next sibling. Reaching the document itself means the walk
            // is complete.
            while (n && !n.next_sibling()) {
                n = n.parent();
                --depth;
                if (n == d) return max;
            }
            if (n) n = n.next_sibling();
        }
    }
    return max;
}

// The content of a member as libzip unpacks it, whatever its method: the way
// for what is not stored or deflated, or does not check out, which also
// reports the damage. `z` is opened on the archive at the first such member.
std::string unpack(std::unique_ptr<zip_t, void (*)(zip_t*)>& z, std::string_view archive, zip_uint64_t index,
                   const std::string& name, std::uint64_t size) {
    if (!z) {
        zip_error_t ze;
        zip_error_init(&ze);
        // The 0 tells libzip not to free the buffer: it still belongs to the caller and has to
        // outlive z.
        zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &ze);
        z.reset(src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr);
        zip_error_fini(&ze);
        // An opened archive takes over its source, but after a failed open the source is still
        // ours to free.
        if (!z && src) zip_source_free(src);
    }
    zip_file_t* f = z ? zip_fopen_index(z.get(), index, 0) : nullptr;
    if (!f) throw Error("The file is damaged: the part " + name + " cannot be read.");
    std::string data;
    data.resize(size);
    std::uint64_t got = 0;
    // A read may deliver less than was asked for, so it repeats until the declared size is
    // reached; end of data or an error ends it early.
    while (got < size) {
        zip_int64_t r = zip_fread(f, data.data() + got, size - got);
        if (r <= 0) break;
        got += static_cast<std::uint64_t>(r);
    }
    // Trying for one more byte does two jobs: it exposes a member longer than its declared size,
    // and it takes libzip to the end of the data, where it compares the CRC.
    char extra;
    bool more = got == size && zip_fread(f, &extra, 1) > 0;
    // The error has to be fetched before zip_fclose, which frees the file handle.
    int err = zip_error_code_zip(zip_file_get_error(f));
    zip_fclose(f);
    if (got != size || more || err != ZIP_ER_OK) throw Error("The file is damaged: the part " + name + " cannot be unpacked.");
    return data;
}

void read_entries(Package& pkg, std::string_view archive) {
    const std::vector<ZipMember> members = zip_directory(archive);
    if (members.size() > MAX_ENTRIES) throw Error("The file has too many entries to be a presentation.");
    // Every entry is checked before any is unpacked, so that sizes that lie
    // are refused before anything is allocated for their content.
    struct Entry {
        // Also passed to libzip as its entry index by the fallback below, so it counts the skipped
        // folder entries too.
        std::size_t index;  // in the directory
        Part* part;
        bool whole = false;  // unpacked from its stored bytes and checked
    };
    std::vector<Entry> entries;
    entries.reserve(members.size());
    pkg.by_lower.reserve(members.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        // Must come before check_name, which would refuse the trailing slash as an empty segment.
        if (!m.name.empty() && m.name.back() == '/') continue;  // folder entries carry nothing
        if (zip_encrypted(m)) throw Error("The file is encrypted or password-protected.");
        check_name(m.name);
        auto p = std::make_unique<Part>();
        p->owner = &pkg;
        p->name = m.name;
        // Names are compared in lower case, so "ppt/A.xml" and "ppt/a.xml" count as the same part.
        // Lookups by name rely on this being unique.
        if (!pkg.by_lower.emplace(lower(m.name), p.get()).second) throw Error("The file holds the part " + m.name + " twice.");
        // The max keeps a stored size of 0 from dividing by zero.
        if (m.size > RATIO_FLOOR && m.size / std::max<std::uint64_t>(m.stored_size, 1) > MAX_RATIO)
            throw Error("The file looks like a zip bomb: " + m.name + " inflates too far.");
        total += m.size;
        // The single size is tested as well as the sum, because a huge 64-bit size could wrap the
        // total round to a small number.
        if (m.size > MAX_TOTAL || total > MAX_TOTAL) throw Error("The file is too large once unpacked.");
        // The raw pointers here, in order and in by_lower stay valid when p moves into storage,
        // since the Part itself does not move.
        entries.push_back({i, p.get()});
        pkg.order.push_back(p.get());
        pkg.storage.push_back(std::move(p));
    }
    // Deflate cannot inflate much beyond a thousand to one: more than that,
    // measured against the whole archive, means sizes that lie.
    if (total > (1u << 20) && total / 1100 > archive.size())
        throw Error("The file looks like a zip bomb: its parts claim far more data than it holds.");
    // Stored and deflated members are unpacked on every hardware thread and
    // checked against their CRC; they keep their stored bytes for the save.
    in_parallel(entries.size(), 0, [&](std::size_t k) {
        // A worker touches just its own entry and part, so no lock is needed.
        Entry& e = entries[k];
        const ZipMember& m = members[e.index];
        Part& p = *e.part;
        std::string_view data;
        // Returning early from this function is not an error: whole stays false and the member
        // goes to unpack afterwards, which either reads it or reports the damage.
        if ((m.method != ZIP_STORED && m.method != ZIP_DEFLATED) || !stored_data(archive, m, data)) return;
        if (m.method == ZIP_STORED) {
            if (data.size() != m.size) return;
            p.bytes.assign(data);
        } else {
            p.bytes.resize(m.size);
            if (!inflate_exactly(data, p.bytes)) return;
            // Only a deflated member fills packed.data; the bytes of a stored one are already in
            // p.bytes.
            p.packed.data.assign(data);
        }
        // On a mismatch the bytes written so far are replaced by the fallback, which reads the
        // member again.
        if (crc_of(p.bytes) != m.crc) return;
        p.packed.crc = m.crc;
        p.packed.deflated = m.method == ZIP_DEFLATED;
        // Set last, after the CRC matched, so that valid describes checked content.
        p.packed.valid = e.whole = true;
    });
    // The fallback runs on one thread because its members share this one archive handle.
    // zip_discard closes the handle without writing anything.
    std::unique_ptr<zip_t, void (*)(zip_t*)> z(nullptr, zip_discard);
    for (auto& e : entries)
        if (!e.whole) {
            // A deflated member that failed its CRC test has already filled packed.data, which
            // must not be kept beside content that came another way.
            e.part->packed = Packed{};
            e.part->bytes = unpack(z, archive, e.index, e.part->name, members[e.index].size);
        }
}

// Gives the parts their content types: an Override for the exact name wins, then a Default for the
// extension, then a generic binary type. A part "ppt/media/image1.PNG" without an Override takes
// the Default for "png", as both sides are put in lower case.
void read_content_types(Package& pkg) {
    Part* ct = pkg.find("[Content_Types].xml");
    if (!ct) throw Error("The file is not a presentation: it has no content types.");
    pkg.ct_part = ct;
    ct->content_type = "";  // not a part in the package sense
    auto& d = pkg.xml(ct);
    std::unordered_map<std::string, std::string> overrides;
    overrides.reserve(pkg.order.size());
    for (auto e : d.document_element().children()) {
        // Whitespace and comments are nodes here as well, because PARSE_OPTS keeps them.
        if (e.type() != pugi::node_element) continue;
        if (local(e) == "Default")
            pkg.ct_defaults[lower(e.attribute("Extension").value())] = e.attribute("ContentType").value();
        else if (local(e) == "Override") {
            std::string pn = e.attribute("PartName").value();
            // Part names in this XML start with a slash, while Part::name and the keys of by_lower
            // have none.
            if (!pn.empty() && pn[0] == '/') pn.erase(0, 1);
            // If a name is listed twice, the later entry replaces the earlier one.
            overrides[lower(pn)] = e.attribute("ContentType").value();
        }
    }
    for (Part* p : pkg.order) {
        if (p == ct) continue;
        auto o = overrides.find(lower(p->name));
        if (o != overrides.end()) {
            p->content_type = o->second;
            continue;
        }
        auto dft = pkg.ct_defaults.find(ext_of(p->name));
        p->content_type = dft != pkg.ct_defaults.end() ? dft->second : "application/octet-stream";
    }
}

// Sets pkg.pres or throws. The content types must have been read before, since the fallback
// searches them.
void find_main_part(Package& pkg) {
    // The package root's relationships name the main part; a package without
    // them still opens when the content types name it.
    if (pkg.find("_rels/.rels")) {
        Rels& r = pkg.rels(nullptr);
        for (auto& rel : r.list)
            if (type_suffix(rel.type) == "officeDocument" && !rel.external) {
                // A relationship to a part that does not exist gives null, and the search goes on
                // with the next one.
                pkg.pres = pkg.find(resolve("", rel.target));
                if (pkg.pres) break;
            }
    }
    // The first match in zip order is taken.
    if (!pkg.pres)
        for (Part* p : pkg.order)
            if (p->content_type.find("presentationml") != std::string::npos &&
                p->content_type.find(".main+xml") != std::string::npos) {
                pkg.pres = p;
                break;
            }
    if (!pkg.pres) throw Error("The file is not a presentation: it has no presentation part.");
    auto root = pkg.xml(pkg.pres).document_element();
    // Other office documents also have an officeDocument relationship, so the root element has the
    // last word: a text document, whose root is "document", is refused here.
    if (local(root) != "presentation") throw Error("The file is not a presentation: its main part is not one.");
}

}  // namespace

// ---- helpers ----

std::string ext_of(const std::string& name) {
    auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(name.substr(dot + 1));
}

// Changes ASCII letters only, whatever the locale, and leaves the bytes of UTF-8 sequences alone.
// The keys of by_lower and ct_defaults and Rel::key are made with it, so a lookup that skips it
// can miss.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "p:sld" gives "sld", and a name without a colon is returned whole. The result points into q, so
// it must not be used after the node is renamed or removed.
std::string_view local(const char* q) {
    // One pass over the (short) name, for the end and the first colon.
    const char* start = q;
    const char* p = q;
    // Comparing start with q makes later colons part of the name: "a:b:c" gives "b:c", which
    // matches the "a" of prefix_of.
    for (; *p; ++p)
        if (*p == ':' && start == q) start = p + 1;
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

// Empty when the name has no colon. Like local, it returns a view into q.
std::string_view prefix_of(const char* q) {
    std::string_view s(q);
    auto c = s.find(':');
    return c == std::string_view::npos ? std::string_view() : s.substr(0, c);
}

// Whether the node is an element whose local name is `l` (never empty),
// compared in place: the layer's hottest test.
static bool named(pugi::xml_node c, std::string_view l) {
    const char* name = c.name();
    for (const char* p = name; *p; ++p)
        if (*p == ':') {
            name = p + 1;
            break;
        }
    for (char ch : l)
        if (*name++ != ch) return false;  // a shorter name stops at its end
    // The end test refuses longer names, such as "sldId" for "sld". The type test is needed
    // because processing instructions have names too.
    return *name == '\0' && c.type() == pugi::node_element;
}

// Looks at direct children and gives a null node if none matches. A null n is fine, so calls can
// be nested and the result tested once at the end.
pugi::xml_node child(pugi::xml_node n, std::string_view l) {
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (named(c, l)) return c;
    return {};
}

// The list is gathered before it is returned, so a caller can insert or remove siblings while
// going through it.
std::vector<pugi::xml_node> children(pugi::xml_node n, std::string_view l) {
    std::vector<pugi::xml_node> v;
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (named(c, l)) v.push_back(c);
    return v;
}

// The first match in document order at any depth; n itself is not considered.
pugi::xml_node descendant(pugi::xml_node n, std::string_view l) {
    return n.find_node([&](pugi::xml_node c) { return named(c, l); });
}

// Accepts whatever prefix the document uses, but not a bare name. On an element with id="256" and
// r:id="rId2", asking for "id" gives "rId2".
pugi::xml_attribute rattr(pugi::xml_node n, std::string_view l) {
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
        auto pre = prefix_of(a.name());
        if (!pre.empty() && pre != "xmlns" && pre != "xml" && local(a.name()) == l) return a;
    }
    return {};
}

// Joins the direct text and CDATA pieces, since a comment or a CDATA section splits the text into
// several nodes. Text inside child elements is not included.
std::string text_of(pugi::xml_node t) {
    std::string s;
    for (auto c = t.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

// Fits text and attribute values in double quotes. The apostrophe is left as it is, so the result
// does not belong in a single-quoted attribute.
std::string xml_escape(std::string_view s) {
    std::string o;
    o.reserve(s.size());
    for (char c : s) switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    return o;
}

// Comparing just the last segment lets the transitional and strict forms of a relationship type
// match alike.
std::string_view type_suffix(std::string_view t) {
    auto s = t.rfind('/');
    return s == std::string_view::npos ? t : t.substr(s + 1);
}

// Keeps the trailing slash, so a name can be appended directly: "ppt/slides/slide1.xml" gives
// "ppt/slides/". A part at the root gives "".
std::string dir_of(const std::string& part) {
    auto s = part.rfind('/');
    return s == std::string::npos ? "" : part.substr(0, s + 1);
}

static std::string pct_decode(const std::string& s) {
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A percent sign without two hex digits after it is copied as it stands. Decoding happens
        // once: "%2520" becomes "%20" and not a space.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            o += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            o += s[i];
    }
    return o;
}

// True when the path has no empty, "." or ".." segment.
static bool plain_path(std::string_view p) {
    std::size_t start = 0;
    while (start <= p.size()) {
        auto end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

// Turns a relationship target into a part name. From "ppt/slides/slide1.xml", the target
// "../media/image1.png" is joined to "ppt/slides/../media/image1.png" and reduced to
// "ppt/media/image1.png". A leading slash means the package root.
std::string resolve(const std::string& base_part, const std::string& target) {
    std::string t = target;
    // The fragment or query is cut off before decoding, so that an encoded "%23" remains part of
    // the name.
    auto q = t.find_first_of("#?");
    if (q != std::string::npos) t = t.substr(0, q);
    if (t.find('%') != std::string::npos) t = pct_decode(t);
    std::string full = (!t.empty() && t[0] == '/') ? t.substr(1) : dir_of(base_part) + t;
    // Shortcut for the paths that need no reduction.
    if (plain_path(full)) return full;
    std::vector<std::string> segs;
    std::size_t start = 0;
    while (start <= full.size()) {
        auto end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string seg = full.substr(start, end - start);
        if (seg == "..") {
            // A path that climbs above the package root gives "", which target() treats as no
            // part.
            if (segs.empty()) return "";
            segs.pop_back();
        } else if (!seg.empty() && seg != ".")
            segs.push_back(seg);
        start = end + 1;
    }
    std::string o;
    for (auto& s : segs) o += (o.empty() ? "" : "/") + s;
    return o;
}

// The reverse of resolve for two part names. From "ppt/slides/slide1.xml" to
// "ppt/media/image1.png", the shared "ppt/" is dropped, the remaining "slides/" costs one "../",
// and the result is "../media/image1.png".
std::string relative_ref(const std::string& from_part, const std::string& to_part) {
    std::string from = dir_of(from_part);
    std::size_t common = 0;
    for (std::size_t i = 0; i < from.size() && i < to_part.size() && from[i] == to_part[i]; ++i)
        if (from[i] == '/') common = i + 1;
    std::string up;
    for (std::size_t i = common; i < from.size(); ++i)
        if (from[i] == '/') up += "../";
    return up + to_part.substr(common);
}

std::int64_t parse_i64(const char* s, const char* what) {
    std::string_view v(s);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    std::int64_t out = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be used up, so "12.5", "12px", an empty value and a number beyond 64
    // bits all throw.
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        throw Error(std::string("The document holds an invalid number for ") + what + ": \"" + std::string(s) + "\"");
    return out;
}

// A missing attribute counts as 0. With `positive` set, 0 is still allowed and just negative
// values are refused.
std::int64_t parse_coord(pugi::xml_attribute a, const char* what, bool positive) {
    if (!a) return 0;
    constexpr std::int64_t LIMIT = 27273042316900;  // the largest coordinate the format allows
    std::int64_t v = parse_i64(a.value(), what);
    if (v > LIMIT || v < (positive ? 0 : -LIMIT))
        throw Error(std::string("The document holds an out-of-range value for ") + what + ": " + a.value());
    return v;
}

void check_utf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        // The length follows from the lead byte. A continuation byte in this place, or a byte that
        // starts no sequence, gives 0.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > n) throw Error("The text is not valid UTF-8.");
        // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2, the mask
        // 0x1F leaves 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) throw Error("The text is not valid UTF-8.");
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses characters written in more bytes than they need, such as C0 80 for 0, values
        // past the end of Unicode, and surrogates.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            throw Error("The text is not valid UTF-8.");
        i += len;
    }
}

// Starts from whichever node it is given and goes up to its document, then skips the declaration
// and comments that may precede the root element.
pugi::xml_node root_element(pugi::xml_node n) {
    for (auto c = n.root().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

// Looks at the declarations on the root element only and adds one there if none fits, so the call
// may change the document.
static std::string doc_prefix_for(pugi::xml_node root, const char* kind) {
    // kind: "p", "a" or "r"; finds the prefix the part binds to that vocabulary.
    const char* tail = kind[0] == 'p' ? "presentationml" : kind[0] == 'a' ? "drawingml" : "relationships";
    for (auto a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        if (n.substr(0, 6) != "xmlns:") continue;
        std::string_view v = a.value();
        bool main_ns = kind[0] == 'p'   ? (v == "http://schemas.openxmlformats.org/presentationml/2006/main" ||
                                         v == "http://purl.oclc.org/ooxml/presentationml/main")
                       : kind[0] == 'a' ? (v == "http://schemas.openxmlformats.org/drawingml/2006/main" ||
                                           v == "http://purl.oclc.org/ooxml/drawingml/main")
                                        : (v == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
                                           v == "http://purl.oclc.org/ooxml/officeDocument/relationships");
        (void)tail;
        if (main_ns) return std::string(n.substr(6));
    }
    // Not declared yet: declare it on the root, in the part's own vocabulary.
    bool strict = std::string_view(root.name()).find(':') != std::string_view::npos &&
                  std::string_view(root.attribute(("xmlns:" + std::string(prefix_of(root.name()))).c_str()).value())
                          .find("purl.oclc.org") != std::string_view::npos;
    std::string uri = kind[0] == 'p'   ? (strict ? "http://purl.oclc.org/ooxml/presentationml/main"
                                                 : "http://schemas.openxmlformats.org/presentationml/2006/main")
                      : kind[0] == 'a' ? (strict ? "http://purl.oclc.org/ooxml/drawingml/main"
                                                 : "http://schemas.openxmlformats.org/drawingml/2006/main")
                                       : (strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                                                 : "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // If the usual prefix is already bound to something else, letters are added until one is free:
    // "p", "px", "pxx".
    std::string pre = kind;
    while (root.attribute(("xmlns:" + pre).c_str())) pre += "x";
    root.append_attribute(("xmlns:" + pre).c_str()) = uri.c_str();
    return pre;
}

// Renames the elements below n and their attributes, but not n itself, which is the wrapper of
// insert_fragment.
static void rename_prefixes(pugi::xml_node n, const std::string& p, const std::string& a, const std::string& r) {
    auto fix = [&](const char* q) -> std::string {
        // Works on copies, because set_name replaces the text these views point into. A name
        // passes through once, so a document that uses "a" for p and "p" for a is handled without
        // one renaming undoing the other.
        std::string pre(prefix_of(q));
        std::string l(local(q));
        if (pre == "p" && p != "p") return p + ":" + l;
        if (pre == "a" && a != "a") return a + ":" + l;
        if (pre == "r" && r != "r") return r + ":" + l;
        return std::string(q);
    };
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        c.set_name(fix(c.name()).c_str());
        for (auto at = c.first_attribute(); at; at = at.next_attribute()) at.set_name(fix(at.name()).c_str());
        rename_prefixes(c, p, a, r);
    }
}

pugi::xml_node insert_fragment(pugi::xml_node parent, pugi::xml_node before, const std::string& xml) {
    std::string wrapped =
        "<w xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        xml + "</w>";
    // Lives until the end of the call, so the returned node is the copy in the parent's document
    // and not the parsed one.
    pugi::xml_document frag;
    if (!frag.load_buffer(wrapped.data(), wrapped.size(), PARSE_OPTS)) throw Error("internal: bad fragment");
    auto root = root_element(parent);
    // Adds missing declarations for the three vocabularies to the root, even if the fragment does
    // not use them.
    std::string p = doc_prefix_for(root, "p"), a = doc_prefix_for(root, "a"), r = doc_prefix_for(root, "r");
    rename_prefixes(frag.document_element(), p, a, r);
    // One node is taken, so `xml` has to start with its element: whitespace before it is kept as a
    // text node and would be inserted instead.
    auto src = frag.document_element().first_child();
    // `before` must be a child of `parent`. The part is not marked dirty here; that is left to the
    // caller.
    return before ? parent.insert_copy_before(src, before) : parent.append_copy(src);
}

// ---- relationships ----

const Rel* Rels::find(const std::string& id) const {
    // The pointer leads into the list and is invalid once a relationship is added or removed.
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &list[it->second];
}

// Ignores case and expects no leading slash. Null when there is no such live part.
Part* Package::find(const std::string& name) const {
    auto it = by_lower.find(lower(name));
    return it == by_lower.end() || it->second->deleted ? nullptr : it->second;
}

Part* Package::add_part(const std::string& name, const std::string& ct, std::string bytes) {
    std::lock_guard lock(mu);
    // The mutex is recursive, so callers such as add_rel can come here with it already held.
    if (find(name)) throw Error("internal: part exists: " + name);
    auto p = std::make_unique<Part>();
    p->owner = this;
    p->name = name;
    p->content_type = ct;
    p->bytes = std::move(bytes);
    by_lower[lower(name)] = p.get();
    order.push_back(p.get());
    storage.push_back(std::move(p));
    ct_dirty = true;
    // p was moved from above, so the pointer is taken from the list. It stays valid as long as the
    // package, because storage gives up no part.
    return order.back();
}

void Package::remove_part(Part* p) {
    std::lock_guard lock(mu);
    if (!p || p->deleted) return;
    // The Part stays in storage, so pointers held elsewhere can still read its deleted flag.
    // Relationships that name it are left alone, and target() gives null for them.
    p->deleted = true;
    by_lower.erase(lower(p->name));
    order.erase(std::remove(order.begin(), order.end(), p), order.end());
    ct_dirty = true;
}

namespace {

// A document type declaration or an entity declaration anywhere in the text.
bool declares_types(std::string_view s) {
    // "<!" also begins comments and CDATA sections, which are passed over. The scan does not track
    // where it is, so a declaration quoted inside a comment is refused too.
    for (std::size_t at = s.find("<!"); at != std::string_view::npos; at = s.find("<!", at + 2)) {
        const std::string_view rest = s.substr(at + 2);
        if (rest.starts_with("DOCTYPE") || rest.starts_with("ENTITY")) return true;
    }
    return false;
}

// Reads the part without changing it, so several parts can be parsed at the same time. load_buffer
// works on its own copy, which leaves p.bytes as they were.
std::unique_ptr<pugi::xml_document> parse(const Part& p) {
    if (declares_types(p.bytes))
        throw Error("The part " + p.name + " holds a document type declaration, which a presentation never has.");
    auto d = std::make_unique<pugi::xml_document>();
    auto res = d->load_buffer(p.bytes.data(), p.bytes.size(), PARSE_OPTS);
    if (!res) throw Error("The part " + p.name + " is not well-formed XML: " + res.description());
    if (!d->document_element()) throw Error("The part " + p.name + " has no root element.");
    // Checked once here, so code that goes down the tree recursively can count on bounded nesting.
    if (depth_of(*d) > MAX_DEPTH) throw Error("The part " + p.name + " is nested too deeply.");
    return d;
}

}  // namespace

// The lock covers the parsing, not the use of the document afterwards. The reference holds until
// set_bytes drops the document, and a caller that changes the tree has to mark the part dirty.
pugi::xml_document& Package::xml(Part* p) {
    std::lock_guard lock(mu);
    if (!p->doc) p->doc = parse(*p);
    return *p->doc;
}

void Package::parse_ahead(const std::vector<Part*>& parts) {
    // Held by this thread while the workers run, so they must not call xml(): being other threads,
    // they would wait for it forever. A part may appear in the list just once, or two workers
    // would write the same doc.
    std::lock_guard lock(mu);
    in_parallel(parts.size(), 0, [&](std::size_t i) {
        Part& p = *parts[i];
        // An existing document is kept, because nodes already handed out point into it.
        if (p.doc) return;
        try {
            p.doc = parse(p);
        } catch (const Error&) {
            // reported by `xml` when the part is asked for
        }
    });
}

Part* Package::rels_part_of(const Part* p, bool create) {
    // "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels"; null stands for the
    // package root.
    std::string name = p ? dir_of(p->name) + "_rels/" + p->name.substr(dir_of(p->name).size()) + ".rels" : "_rels/.rels";
    Part* r = find(name);
    if (!r && create) {
        r = add_part(name, "application/vnd.openxmlformats-package.relationships+xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
        r->dirty = true;
    }
    return r;
}

// Reads the relationships on first use and returns the cached list after that. add_rel and
// remove_rel change this list and the XML together, so the two stay in step.
Rels& Package::rels(Part* p) {
    std::lock_guard lock(mu);
    if (p && p->rels) return *p->rels;
    std::unique_ptr<Rels>* slot;
    // The package root has no part of its own: its relationships are cached on
    // the root .rels part itself.
    Part* rp = rels_part_of(p, false);
    Part* owner = p ? p : rp;
    if (!owner) {
        // Emptied at each such call, so nothing put into it lasts. add_rel avoids this case by
        // creating the .rels part first.
        no_rels = Rels{};
        return no_rels;
    }
    slot = &owner->rels;
    if (*slot) return **slot;
    auto r = std::make_unique<Rels>();
    if (rp) {
        try {
            // Read without keeping the document: most relationships are only
            // looked up, and a change parses the part again.
            std::unique_ptr<pugi::xml_document> read;
            if (!rp->doc) read = parse(*rp);
            // A document that is already open may hold changes that the bytes do not have yet, so
            // it takes precedence.
            const pugi::xml_document& d = rp->doc ? *rp->doc : *read;
            for (auto e : d.document_element().children()) {
                if (e.type() != pugi::node_element || local(e) != "Relationship") continue;
                Rel rel;
                rel.id = e.attribute("Id").value();
                rel.type = e.attribute("Type").value();
                rel.target = e.attribute("Target").value();
                rel.external = std::string_view(e.attribute("TargetMode").value()) == "External";
                // Of several relationships with the same id, the first one counts.
                if (rel.id.empty() || r->by_id.count(rel.id)) continue;  // unusable; kept in the XML
                // Targets are relative to the part that owns the relationships, not to the .rels
                // part.
                if (!rel.external) rel.key = lower(resolve(p ? p->name : "", rel.target));
                r->by_id[rel.id] = r->list.size();
                r->list.push_back(std::move(rel));
            }
        } catch (const Error&) {
            // For a part, the list then stays empty and is cached like that, so the parse is not
            // tried again.
            if (!p) throw;  // a broken package root is fatal; a broken part's links are just gone
        }
    }
    for (auto& rel : r->list)
        if (rel.id.size() > 3 && rel.id.compare(0, 3, "rId") == 0) {
            std::uint64_t n = 0;
            auto res = std::from_chars(rel.id.data() + 3, rel.id.data() + rel.id.size(), n);
            // Keeps next above the highest number in use: with rId2 and rId7 present it becomes 8.
            // The upper bound keeps n + 1 from overflowing.
            if (res.ec == std::errc() && n >= r->next && n < (1ull << 62)) r->next = n + 1;
        }
    *slot = std::move(r);
    return **slot;
}

Part* Package::target(Part*, const Rel& r) {
    // Empty for external targets and for paths that lead out of the package.
    if (r.key.empty()) return nullptr;
    auto it = by_lower.find(r.key);
    // Looked up afresh at each call, so a part added or removed later is taken into account.
    return it == by_lower.end() || it->second->deleted ? nullptr : it->second;
}

Part* Package::target(Part* from, const std::string& rid) {
    const Rel* r = rels(from).find(rid);
    return r ? target(from, *r) : nullptr;
}

// Relationships whose part is missing are passed over. The last segment has to match in full, so
// "slide" does not find a "slideLayout".
Part* Package::first_target_of_type(Part* from, std::string_view suffix) {
    for (auto& r : rels(from).list)
        if (type_suffix(r.type) == suffix)
            if (Part* t = target(from, r)) return t;
    return nullptr;
}

std::string Package::add_rel(Part* from, const std::string& type, const std::string& tgt, bool external) {
    std::lock_guard lock(mu);
    // Must come before rels(): without a .rels part, the package root would get the throwaway
    // empty list.
    Part* rp = rels_part_of(from, true);
    Rels& r = rels(from);
    auto& d = xml(rp);
    std::string id;
    // Ids of another form do not raise next, so a free id is confirmed against the map as well.
    do id = "rId" + std::to_string(r.next++);
    while (r.by_id.count(id));
    // Uses the prefix of the root element, so the new element falls in the same namespace as its
    // siblings.
    auto e = d.document_element().append_child(
        (std::string(prefix_of(d.document_element().name())).empty() ? std::string("Relationship")
                                                                     : std::string(prefix_of(d.document_element().name())) +
                                                                           ":Relationship")
            .c_str());
    e.append_attribute("Id") = id.c_str();
    e.append_attribute("Type") = type.c_str();
    e.append_attribute("Target") = tgt.c_str();
    if (external) e.append_attribute("TargetMode") = "External";
    rp->dirty = true;
    // The key is built the same way as in rels(), so a relationship resolves alike before and
    // after a save.
    Rel rel{id, type, tgt, external, external ? std::string() : lower(resolve(from ? from->name : "", tgt))};
    r.by_id[id] = r.list.size();
    r.list.push_back(std::move(rel));
    return id;
}

void Package::remove_rel(Part* from, const std::string& rid) {
    std::lock_guard lock(mu);
    Rels& r = rels(from);
    auto it = r.by_id.find(rid);
    // An unknown id is ignored.
    if (it == r.by_id.end()) return;
    std::size_t i = it->second;
    if (Part* rp = rels_part_of(from, false)) {
        // The first element of that id is the one the list holds.
        for (auto e : xml(rp).document_element().children())
            if (e.type() == pugi::node_element && local(e) == "Relationship" && rid == e.attribute("Id").value()) {
                // The loop has to end after this, since its iterator stands on the removed
                // element.
                e.parent().remove_child(e);
                break;
            }
        rp->dirty = true;
    }
    r.list.erase(r.list.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing shifts the positions behind the gap, so the index is rebuilt. next is not lowered,
    // which keeps the removed id from being given out again while this list is cached.
    r.by_id.clear();
    for (std::size_t k = 0; k < r.list.size(); ++k) r.by_id[r.list[k].id] = k;
}

// The counter is kept per prefix and moves on with each call, so two names asked for in a row
// differ even if no part was added in between. With slide1 to slide3 present, the calls give
// slide4 and then slide5.
std::string Package::unused_name(const std::string& prefix, const std::string& ext) {
    auto& n = next_name_index[prefix];
    if (n == 0) n = 1;
    while (find(prefix + std::to_string(n) + ext)) ++n;
    return prefix + std::to_string(n++) + ext;
}

// ---- opening ----

static void finish_open(Package& pkg) {
    // The order matters: the search for the main part may fall back on the content types, and the
    // main part must be known before the slides are loaded.
    read_content_types(pkg);
    find_main_part(pkg);
    pkg.load_slides();
}

std::unique_ptr<Package> open_package(const std::string& path) {
    const fs::path file = fs_path(path);
    std::error_code ec;
    // The overloads with an error code report a failed query as false instead of throwing, so the
    // path then goes on to the open below.
    if (!fs::exists(file, ec)) throw Error("The file " + path + " does not exist.");
    if (fs::is_directory(file, ec)) throw Error("The path " + path + " is a folder, not a file.");
    auto pkg = std::make_unique<Package>();
    {
        // Read whole: every part comes from these bytes, and the file is not read again.
        std::string archive;
        std::ifstream in(file, std::ios::binary);
        if (!in) throw Error("The file " + path + " cannot be read: " + std::strerror(errno));
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // tellg gives -1 on failure, which has to be caught before the cast makes it a huge size.
        if (size < 0) throw Error("The file " + path + " cannot be read.");
        archive.resize(static_cast<std::size_t>(size));
        if (!in.read(archive.data(), size)) throw Error("The file " + path + " cannot be read.");
        static const char cfb[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
        // Tested before the bytes are read as a zip archive, so that such a file gets its own
        // message.
        if (archive.size() >= 8 && std::memcmp(archive.data(), cfb, 8) == 0)
            throw Error("The file is encrypted or password-protected, or is an old binary presentation; it cannot be opened.");
        try {
            read_entries(*pkg, archive);
        } catch (const ZipUnreadable& e) {
            // Callers of open_package thus see the same Error type as for other failures.
            throw Error(std::string("The file is not a presentation (") + e.what() + ").");
        }
    }
    finish_open(*pkg);
    // The slides list shows every slide's name at once.
    std::vector<Part*> slides;
    for (const SlidePart* s : pkg->slides) slides.push_back(s->part);
    // A slide that is not well-formed does not make this call fail; the error comes when its XML
    // is asked for.
    pkg->parse_ahead(slides);
    return pkg;
}

}  // namespace pptx::detail
