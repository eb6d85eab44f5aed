// Package level: the zip container, parts, content types and relationships.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "internal.h"

namespace fs = std::filesystem;

namespace pptx::detail {

namespace {

constexpr std::uint64_t MAX_TOTAL = 2ull << 30;     // inflated bytes over all parts
constexpr std::uint64_t MAX_ENTRIES = 100000;
// Large entries may not inflate further than this; honest pictures (EMF) reach
// several hundred to one, so only the far end of what deflate can do is refused.
constexpr std::uint64_t RATIO_FLOOR = 16u << 20;
constexpr std::uint64_t MAX_RATIO = 1000;
constexpr int MAX_DEPTH = 256;

const unsigned int PARSE_OPTS = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                                pugi::parse_comments | pugi::parse_pi;

std::string ext_of(const std::string& name) {
    auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(name.substr(dot + 1));
}


void check_name(const std::string& n) {
    auto bad = [&](const char* why) { throw Error("The file holds an invalid part name (" + std::string(why) + "): " + n); };
    if (n.empty()) bad("empty");
    if (n.size() > 1024) bad("too long");
    if (n[0] == '/') bad("absolute");
    if (n.find('\\') != std::string::npos) bad("backslash");
    std::size_t start = 0;
    while (start <= n.size()) {
        auto end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        std::string seg = n.substr(start, end - start);
        if (seg.empty()) bad("empty segment");
        if (seg == "." || seg == "..") bad("dot segment");
        start = end + 1;
    }
    for (unsigned char c : n)
        if (c < 0x20) bad("control character");
}

int depth_of(const pugi::xml_document& d) {
    int max = 0, depth = 0;
    pugi::xml_node n = d.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > max) max = depth;
            if (max > MAX_DEPTH) return max;
        } else {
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

struct ZipCloser {
    zip_t* z;
    ~ZipCloser() {
        if (z) zip_discard(z);
    }
};

void read_entries(Package& pkg, zip_t* z, std::uint64_t archive_size) {
    zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > MAX_ENTRIES)
        throw Error("The file has too many entries to be a presentation.");
    // Every entry is checked before any is unpacked, so that sizes that lie
    // are refused before anything is allocated for them.
    struct Entry {
        zip_int64_t index;
        std::string name;
        std::uint64_t size;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw Error("The file is damaged: an entry of the archive cannot be read.");
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;  // folder entries carry nothing
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw Error("The file is encrypted or password-protected.");
        check_name(name);
        if (!seen.insert(lower(name)).second) throw Error("The file holds the part " + name + " twice.");
        std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        std::uint64_t csize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        if (size > RATIO_FLOOR && size / std::max<std::uint64_t>(csize, 1) > MAX_RATIO)
            throw Error("The file looks like a zip bomb: " + name + " inflates too far.");
        total += size;
        if (size > MAX_TOTAL || total > MAX_TOTAL) throw Error("The file is too large once unpacked.");
        entries.push_back({i, std::move(name), size});
    }
    // Deflate cannot inflate much beyond a thousand to one: more than that,
    // measured against the whole archive, means sizes that lie.
    if (total > (1u << 20) && total / 1100 > archive_size)
        throw Error("The file looks like a zip bomb: its parts claim far more data than it holds.");
    for (auto& e : entries) {
        zip_file_t* f = zip_fopen_index(z, e.index, 0);
        if (!f) throw Error("The file is damaged: the part " + e.name + " cannot be read.");
        std::string data;
        data.resize(e.size);
        std::uint64_t got = 0;
        while (got < e.size) {
            zip_int64_t r = zip_fread(f, data.data() + got, e.size - got);
            if (r <= 0) break;
            got += static_cast<std::uint64_t>(r);
        }
        char extra;
        bool more = got == e.size && zip_fread(f, &extra, 1) > 0;
        int err = zip_error_code_zip(zip_file_get_error(f));
        zip_fclose(f);
        if (got != e.size || more || err != ZIP_ER_OK)
            throw Error("The file is damaged: the part " + e.name + " cannot be unpacked.");
        auto p = std::make_unique<Part>();
        p->owner = &pkg;
        p->name = e.name;
        p->bytes = std::move(data);
        pkg.by_lower[lower(e.name)] = p.get();
        pkg.order.push_back(p.get());
        pkg.storage.push_back(std::move(p));
    }
}

void read_content_types(Package& pkg) {
    Part* ct = pkg.find("[Content_Types].xml");
    if (!ct) throw Error("The file is not a presentation: it has no content types.");
    pkg.ct_part = ct;
    ct->content_type = "";  // not a part in the package sense
    auto& d = pkg.xml(ct);
    std::unordered_map<std::string, std::string> overrides;
    for (auto e : d.document_element().children()) {
        if (e.type() != pugi::node_element) continue;
        if (local(e) == "Default")
            pkg.ct_defaults[lower(e.attribute("Extension").value())] = e.attribute("ContentType").value();
        else if (local(e) == "Override") {
            std::string pn = e.attribute("PartName").value();
            if (!pn.empty() && pn[0] == '/') pn.erase(0, 1);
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

void find_main_part(Package& pkg) {
    // The package root's relationships name the main part; a package without
    // them still opens when the content types name it.
    if (pkg.find("_rels/.rels")) {
        Rels& r = pkg.rels(nullptr);
        for (auto& rel : r.list)
            if (type_suffix(rel.type) == "officeDocument" && !rel.external) {
                pkg.pres = pkg.find(resolve("", rel.target));
                if (pkg.pres) break;
            }
    }
    if (!pkg.pres)
        for (Part* p : pkg.order)
            if (p->content_type.find("presentationml") != std::string::npos &&
                p->content_type.find(".main+xml") != std::string::npos) {
                pkg.pres = p;
                break;
            }
    if (!pkg.pres) throw Error("The file is not a presentation: it has no presentation part.");
    auto root = pkg.xml(pkg.pres).document_element();
    if (local(root) != "presentation") throw Error("The file is not a presentation: its main part is not one.");
}

void write_all(int fd, const unsigned char* p, std::size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw Error(std::string("Cannot write the file: ") + std::strerror(errno));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

// ---- helpers ----

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string_view local(const char* q) {
    std::string_view s(q);
    auto c = s.find(':');
    return c == std::string_view::npos ? s : s.substr(c + 1);
}

std::string_view prefix_of(const char* q) {
    std::string_view s(q);
    auto c = s.find(':');
    return c == std::string_view::npos ? std::string_view() : s.substr(0, c);
}

pugi::xml_node child(pugi::xml_node n, std::string_view l) {
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c) == l) return c;
    return {};
}

std::vector<pugi::xml_node> children(pugi::xml_node n, std::string_view l) {
    std::vector<pugi::xml_node> v;
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c) == l) v.push_back(c);
    return v;
}

pugi::xml_node descendant(pugi::xml_node n, std::string_view l) {
    return n.find_node([&](pugi::xml_node c) { return c.type() == pugi::node_element && local(c) == l; });
}

pugi::xml_attribute rattr(pugi::xml_node n, std::string_view l) {
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
        auto pre = prefix_of(a.name());
        if (!pre.empty() && pre != "xmlns" && pre != "xml" && local(a.name()) == l) return a;
    }
    return {};
}

std::string text_of(pugi::xml_node t) {
    std::string s;
    for (auto c = t.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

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

std::string type_suffix(const std::string& t) {
    auto s = t.rfind('/');
    return s == std::string::npos ? t : t.substr(s + 1);
}

std::string dir_of(const std::string& part) {
    auto s = part.rfind('/');
    return s == std::string::npos ? "" : part.substr(0, s + 1);
}

static std::string pct_decode(const std::string& s) {
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            o += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            o += s[i];
    }
    return o;
}

std::string resolve(const std::string& base_part, const std::string& target) {
    std::string t = target;
    auto q = t.find_first_of("#?");
    if (q != std::string::npos) t = t.substr(0, q);
    t = pct_decode(t);
    std::string full = (!t.empty() && t[0] == '/') ? t.substr(1) : dir_of(base_part) + t;
    std::vector<std::string> segs;
    std::size_t start = 0;
    while (start <= full.size()) {
        auto end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string seg = full.substr(start, end - start);
        if (seg == "..") {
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
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    std::int64_t out = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        throw Error(std::string("The document holds an invalid number for ") + what + ": \"" + std::string(s) + "\"");
    return out;
}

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
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > n) throw Error("The text is not valid UTF-8.");
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) throw Error("The text is not valid UTF-8.");
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            throw Error("The text is not valid UTF-8.");
        i += len;
    }
}

pugi::xml_node root_element(pugi::xml_node n) {
    for (auto c = n.root().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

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
    std::string pre = kind;
    while (root.attribute(("xmlns:" + pre).c_str())) pre += "x";
    root.append_attribute(("xmlns:" + pre).c_str()) = uri.c_str();
    return pre;
}

static void rename_prefixes(pugi::xml_node n, const std::string& p, const std::string& a, const std::string& r) {
    auto fix = [&](const char* q) -> std::string {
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
    pugi::xml_document frag;
    if (!frag.load_buffer(wrapped.data(), wrapped.size(), PARSE_OPTS)) throw Error("internal: bad fragment");
    auto root = root_element(parent);
    std::string p = doc_prefix_for(root, "p"), a = doc_prefix_for(root, "a"), r = doc_prefix_for(root, "r");
    rename_prefixes(frag.document_element(), p, a, r);
    auto src = frag.document_element().first_child();
    return before ? parent.insert_copy_before(src, before) : parent.append_copy(src);
}

// ---- relationships ----

const Rel* Rels::find(const std::string& id) const {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &list[it->second];
}

Part* Package::find(const std::string& name) const {
    auto it = by_lower.find(lower(name));
    return it == by_lower.end() || it->second->deleted ? nullptr : it->second;
}

Part* Package::add_part(const std::string& name, const std::string& ct, std::string bytes) {
    std::lock_guard lock(mu);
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
    return order.back();
}

void Package::remove_part(Part* p) {
    std::lock_guard lock(mu);
    if (!p || p->deleted) return;
    p->deleted = true;
    by_lower.erase(lower(p->name));
    order.erase(std::remove(order.begin(), order.end(), p), order.end());
    ct_dirty = true;
}

pugi::xml_document& Package::xml(Part* p) {
    std::lock_guard lock(mu);
    if (p->doc) return *p->doc;
    if (p->bytes.find("<!DOCTYPE") != std::string::npos || p->bytes.find("<!ENTITY") != std::string::npos)
        throw Error("The part " + p->name + " holds a document type declaration, which a presentation never has.");
    auto d = std::make_unique<pugi::xml_document>();
    auto res = d->load_buffer(p->bytes.data(), p->bytes.size(), PARSE_OPTS);
    if (!res) throw Error("The part " + p->name + " is not well-formed XML: " + res.description());
    if (!d->document_element()) throw Error("The part " + p->name + " has no root element.");
    if (depth_of(*d) > MAX_DEPTH) throw Error("The part " + p->name + " is nested too deeply.");
    p->doc = std::move(d);
    return *p->doc;
}

Part* Package::rels_part_of(const Part* p, bool create) {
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

Rels& Package::rels(Part* p) {
    std::lock_guard lock(mu);
    std::unique_ptr<Rels>* slot;
    // The package root has no part of its own: its relationships are cached on
    // the root .rels part itself.
    Part* rp = rels_part_of(p, false);
    Part* owner = p ? p : rp;
    if (!owner) {
        no_rels = Rels{};
        return no_rels;
    }
    slot = &owner->rels;
    if (*slot) return **slot;
    auto r = std::make_unique<Rels>();
    if (rp) {
        try {
            auto& d = xml(rp);
            for (auto e : d.document_element().children()) {
                if (e.type() != pugi::node_element || local(e) != "Relationship") continue;
                Rel rel;
                rel.id = e.attribute("Id").value();
                rel.type = e.attribute("Type").value();
                rel.target = e.attribute("Target").value();
                rel.external = std::string_view(e.attribute("TargetMode").value()) == "External";
                rel.node = e;
                if (rel.id.empty() || r->by_id.count(rel.id)) continue;  // unusable; kept in the XML
                r->by_id[rel.id] = r->list.size();
                r->list.push_back(std::move(rel));
            }
        } catch (const Error&) {
            if (!p) throw;  // a broken package root is fatal; a broken part's links are just gone
        }
    }
    for (auto& rel : r->list)
        if (rel.id.size() > 3 && rel.id.compare(0, 3, "rId") == 0) {
            std::uint64_t n = 0;
            auto res = std::from_chars(rel.id.data() + 3, rel.id.data() + rel.id.size(), n);
            if (res.ec == std::errc() && n >= r->next && n < (1ull << 62)) r->next = n + 1;
        }
    *slot = std::move(r);
    return **slot;
}

Part* Package::target(Part* from, const Rel& r) {
    if (r.external) return nullptr;
    std::string n = resolve(from ? from->name : "", r.target);
    return n.empty() ? nullptr : find(n);
}

Part* Package::target(Part* from, const std::string& rid) {
    const Rel* r = rels(from).find(rid);
    return r ? target(from, *r) : nullptr;
}

Part* Package::first_target_of_type(Part* from, std::string_view suffix) {
    for (auto& r : rels(from).list)
        if (type_suffix(r.type) == suffix)
            if (Part* t = target(from, r)) return t;
    return nullptr;
}

std::string Package::add_rel(Part* from, const std::string& type, const std::string& tgt, bool external) {
    std::lock_guard lock(mu);
    Part* rp = rels_part_of(from, true);
    Rels& r = rels(from);
    auto& d = xml(rp);
    std::string id;
    do id = "rId" + std::to_string(r.next++);
    while (r.by_id.count(id));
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
    Rel rel{id, type, tgt, external, e};
    r.by_id[id] = r.list.size();
    r.list.push_back(std::move(rel));
    return id;
}

void Package::remove_rel(Part* from, const std::string& rid) {
    std::lock_guard lock(mu);
    Rels& r = rels(from);
    auto it = r.by_id.find(rid);
    if (it == r.by_id.end()) return;
    std::size_t i = it->second;
    r.list[i].node.parent().remove_child(r.list[i].node);
    if (Part* rp = rels_part_of(from, false)) rp->dirty = true;
    r.list.erase(r.list.begin() + static_cast<std::ptrdiff_t>(i));
    r.by_id.clear();
    for (std::size_t k = 0; k < r.list.size(); ++k) r.by_id[r.list[k].id] = k;
}

std::string Package::unused_name(const std::string& prefix, const std::string& ext) {
    auto& n = next_name_index[prefix];
    if (n == 0) n = 1;
    while (find(prefix + std::to_string(n) + ext)) ++n;
    return prefix + std::to_string(n++) + ext;
}

// ---- opening ----

static std::unique_ptr<Package> finish_open(std::unique_ptr<Package> pkg) {
    read_content_types(*pkg);
    find_main_part(*pkg);
    pkg->load_slides();
    return pkg;
}

std::unique_ptr<Package> open_package(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec)) throw Error("The file " + path + " does not exist.");
    if (fs::is_directory(fs::path(path), ec)) throw Error("The path " + path + " is a folder, not a file.");
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw Error("The file " + path + " cannot be read: " + std::strerror(errno));
        unsigned char magic[8] = {};
        std::size_t n = std::fread(magic, 1, 8, f);
        std::fclose(f);
        static const unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (n == 8 && std::memcmp(magic, cfb, 8) == 0)
            throw Error("The file is encrypted or password-protected, or is an old binary presentation; it cannot be opened.");
    }
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw Error("The file is not a presentation (not a readable zip archive: " + msg + ").");
    }
    ZipCloser closer{z};
    auto pkg = std::make_unique<Package>();
    read_entries(*pkg, z, static_cast<std::uint64_t>(fs::file_size(fs::path(path), ec)));
    return finish_open(std::move(pkg));
}

// ---- saving ----

static std::string serialize(pugi::xml_document& d) {
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
    } w;
    auto decl = d.first_child();
    if (decl.type() == pugi::node_declaration) {
        if (auto enc = decl.attribute("encoding")) enc.set_value("UTF-8");
    }
    d.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(w.s);
}

static std::string build_content_types(Package& pkg) {
    std::map<std::string, std::string> defaults;
    for (auto& [e, t] : pkg.ct_defaults) defaults[e] = t;
    defaults["rels"] = "application/vnd.openxmlformats-package.relationships+xml";
    if (!defaults.count("xml")) defaults["xml"] = "application/xml";
    std::unordered_set<std::string> used{"rels", "xml"};
    std::vector<std::pair<std::string, std::string>> overrides;
    for (Part* p : pkg.order) {
        if (p == pkg.ct_part) continue;
        std::string e = ext_of(p->name);
        if (e != "xml" && e != "rels" && !e.empty()) {
            if (!defaults.count(e)) defaults[e] = p->content_type;
            used.insert(e);
            if (defaults[e] == p->content_type) continue;
        }
        if (e == "rels" && p->content_type == defaults["rels"]) continue;
        overrides.emplace_back("/" + p->name, p->content_type);
    }
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (auto& [e, t] : defaults)
        if (used.count(e))
            s += "<Default Extension=\"" + xml_escape(e) + "\" ContentType=\"" + xml_escape(t) + "\"/>";
    for (auto& [n, t] : overrides)
        s += "<Override PartName=\"" + xml_escape(n) + "\" ContentType=\"" + xml_escape(t) + "\"/>";
    s += "</Types>";
    return s;
}

static bool stored_uncompressed(const std::string& ext) {
    static const std::unordered_set<std::string> packed{"png", "jpg", "jpeg", "gif", "mp3", "m4a", "mp4",
                                                         "m4v", "wmv", "wma", "avi", "mov", "zip", "jdp"};
    return packed.count(ext) > 0;
}

// The temp file of a save to `target` is named ".<name>.saving-XXXXXX" (six
// letters or digits). A save killed before its rename leaves one behind; the
// next good save to the same target takes such files away, and nothing else.
// A save holds a lock on its temp file until the rename, and the lock dies with
// its process: a file that cannot be locked belongs to a save still running
// (another window or process saving the same deck) and stays.
static bool held_by_a_running_save(const fs::path& f) {
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

static void remove_killed_saves(const fs::path& dir, const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".saving-";
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
            continue;
        std::error_code e2;
        if (fs::symlink_status(it->path(), e2).type() == fs::file_type::regular) found.push_back(it->path());
    }
    for (const fs::path& f : found)
        if (!held_by_a_running_save(f)) fs::remove(f, ec);
}

void Package::save(const std::string& path) {
    std::lock_guard lock(mu);
    fs::path target = fs::path(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Error("Cannot save: the folder " + dir.string() + " does not exist.");
    if (fs::is_directory(target, ec)) throw Error("Cannot save: " + path + " is a folder.");

    // Everything to write, gathered first: the source archive is never read while writing.
    std::vector<std::pair<Part*, std::string>> out;
    out.reserve(order.size() + 1);
    std::string ct = ct_dirty ? build_content_types(*this) : std::string();
    for (Part* p : order) {
        if (p == ct_part && ct_dirty) continue;
        std::string data;
        if (p->doc && p->dirty) {
            p->bytes = serialize(*p->doc);
            p->dirty = false;
        }
        out.emplace_back(p, std::string());
    }

    std::string tmpl = (dir / ("." + target.filename().string() + ".saving-XXXXXX")).string();
    std::vector<char> tmpname(tmpl.begin(), tmpl.end());
    tmpname.push_back('\0');
    int fd = ::mkstemp(tmpname.data());
    if (fd < 0) throw Error("Cannot save to " + path + ": " + std::strerror(errno));
    std::string tmp(tmpname.data());
    // Held until the save ends, however it ends: tells a running save from a
    // killed one (see remove_killed_saves).
    struct Lock {
        int fd;
        ~Lock() { ::close(fd); }
    } held{fd};
    ::flock(held.fd, LOCK_EX | LOCK_NB);
    auto fail = [&](const std::string& why) {
        ::unlink(tmp.c_str());
        throw Error("Cannot save to " + path + ": " + why);
    };

    // Build the archive in memory, then write it ourselves so that we control syncing.
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buf) fail("out of memory");
    zip_source_keep(buf);
    zip_t* z = zip_open_from_source(buf, ZIP_TRUNCATE, &zerr);
    if (!z) {
        zip_source_free(buf);
        fail("cannot create the archive");
    }
    auto add = [&](const std::string& name, const std::string& data) {
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_int64_t idx = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx),
                                 stored_uncompressed(ext_of(name)) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        return true;
    };
    bool ok = true;
    if (ct_dirty) ok = add("[Content_Types].xml", ct);
    for (auto& [p, unused] : out)
        if (ok) ok = add(p->name, p->bytes);
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        zip_source_free(buf);
        fail("cannot build the archive");
    }
    std::vector<unsigned char> bytes;
    if (zip_source_open(buf) == 0) {
        zip_source_seek(buf, 0, SEEK_END);
        zip_int64_t len = zip_source_tell(buf);
        zip_source_seek(buf, 0, SEEK_SET);
        if (len > 0) {
            bytes.resize(static_cast<std::size_t>(len));
            zip_int64_t got = zip_source_read(buf, bytes.data(), static_cast<zip_uint64_t>(len));
            if (got != len) bytes.clear();
        }
        zip_source_close(buf);
    }
    zip_source_free(buf);
    if (bytes.empty()) fail("cannot build the archive");

    fd = ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(std::strerror(errno));
    try {
        write_all(fd, bytes.data(), bytes.size());
    } catch (const Error& e) {
        ::close(fd);
        fail(e.what());
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        fail(std::strerror(e));
    }
    if (::close(fd) != 0) fail(std::strerror(errno));

    // Read the written file back: it must open and hold every part whole.
    {
        int zerrc = 0;
        zip_t* check = zip_open(tmp.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerrc);
        if (!check) fail("the written file does not read back");
        bool good = true;
        auto has = [&](const std::string& name, std::size_t size) {
            zip_stat_t st;
            zip_stat_init(&st);
            return zip_stat(check, name.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == size;
        };
        if (ct_dirty) good = has("[Content_Types].xml", ct.size());
        for (auto& [p, unused] : out) good = good && has(p->name, p->bytes.size());
        good = good && zip_get_num_entries(check, 0) == static_cast<zip_int64_t>(out.size() + (ct_dirty ? 1 : 0));
        zip_discard(check);
        if (!good) fail("the written file is incomplete");
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) fail(std::strerror(errno));
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    try {
        remove_killed_saves(dir, target);
    } catch (...) {
        // the save itself has succeeded
    }
    if (ct_dirty) {
        // The written content types become the package's own.
        ct_part->bytes = ct;
        ct_part->doc.reset();
        ct_dirty = false;
    }
}

}  // namespace pptx::detail
