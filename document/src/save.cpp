// Saving a package: what to write is gathered, written as a stream into a
// temp file beside the target, read back and checked, and only then put in
// the target's place. A part nobody changed goes in as the archive held it;
// changed parts are compressed on every hardware thread, written in the
// package's order whatever the threads do.
#include <algorithm>
#include <ctime>
#include <map>

#include "internal.h"
#include "parallel.h"
#include "save_file.h"
#include "zip_archive.h"

namespace fs = std::filesystem;

namespace pptx::detail {

namespace {

[[noreturn]] void cannot_save(const std::string& path, const std::string& why) {
    throw Error("Cannot save to " + path + ": " + why);
}

std::string serialize(pugi::xml_document& d) {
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

std::string build_content_types(Package& pkg) {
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

bool stored_uncompressed(const std::string& ext) {
    static const std::unordered_set<std::string> packed{"png", "jpg", "jpeg", "gif", "mp3", "m4a", "mp4",
                                                         "m4v", "wmv", "wma", "avi", "mov", "zip", "jdp"};
    return packed.count(ext) > 0;
}

// The members in the order they are written: the content types first when
// they are made afresh, then every part in the package's order.
std::vector<Part*> gather(Package& pkg) {
    std::vector<Part*> out;
    out.reserve(pkg.order.size() + 1);
    if (pkg.ct_dirty) {
        std::string ct = build_content_types(pkg);
        if (ct != pkg.ct_part->bytes) pkg.ct_part->set_bytes(std::move(ct));
        out.push_back(pkg.ct_part);
    }
    for (Part* p : pkg.order)
        if (p != pkg.ct_part || !pkg.ct_dirty) out.push_back(p);
    return out;
}

// Runs on a worker, which alone touches this part meanwhile: a changed
// document becomes the part's bytes, and changed bytes are packed afresh.
void pack_part(Part& p) {
    if (p.doc && p.dirty) {
        std::string now = serialize(*p.doc);
        p.dirty = false;
        // A document marked changed that serializes to what it was stays as it was.
        if (p.packed.valid && now == p.bytes) return;
        p.bytes = std::move(now);
        p.packed.valid = false;
    }
    if (!p.packed.valid) p.packed = pack(p.bytes, stored_uncompressed(ext_of(p.name)));
}

// Streams the parts into `file` in order, packing changed ones on `threads` threads.
void write(const std::vector<Part*>& parts, TempFile& file, unsigned threads) {
    ZipWriter zip([&](const void* data, std::size_t size) { file.write(data, size); },
                  local_time(std::time(nullptr)));
    in_order(
        parts.size(), threads, [&](std::size_t i) { pack_part(*parts[i]); },
        [&](std::size_t i) {
            const Part& p = *parts[i];
            zip.add(p.name, p.packed, p.bytes.size(), p.packed.deflated ? std::string_view(p.packed.data) : p.bytes);
        });
    zip.finish();
}

// Reads the written file back: its directory must name every member in
// order, with the sizes and CRC written, and each member's header must stand
// where the directory says.
void verify(const std::vector<Part*>& parts, TempFile& file) {
    const std::string bytes = file.read_all();
    std::vector<ZipMember> found;
    try {
        found = zip_directory(bytes);
    } catch (const ZipUnreadable&) {
        throw Error("the written file does not read back");
    }
    bool good = found.size() == parts.size();
    for (std::size_t i = 0; good && i < found.size(); ++i) {
        const Part& p = *parts[i];
        const ZipMember& m = found[i];
        std::string_view data;
        good = m.name == p.name && m.size == p.bytes.size() && m.crc == p.packed.crc &&
               m.stored_size == (p.packed.deflated ? p.packed.data.size() : p.bytes.size()) &&
               stored_data(bytes, m, data);
    }
    if (!good) throw Error("the written file is incomplete");
}

// A save killed before its rename leaves its temp file behind; the next good
// save to the same target takes such files away, and nothing else, leaving
// those that a save still running holds.
void remove_killed_saves(const fs::path& dir, const fs::path& target) {
    const std::string prefix = temp_prefix(target);
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8_of(it->path().filename());
        if (name.size() != prefix.size() + TEMP_SUFFIX || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
            continue;
        std::error_code e2;
        if (fs::symlink_status(it->path(), e2).type() == fs::file_type::regular) found.push_back(it->path());
    }
    for (const fs::path& f : found) remove_unless_held(f);
}

}  // namespace

void Package::save(const std::string& path, unsigned threads) {
    std::lock_guard lock(mu);
    const fs::path target = fs_path(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Error("Cannot save: the folder " + utf8_of(dir) + " does not exist.");
    if (fs::is_directory(target, ec)) throw Error("Cannot save: " + path + " is a folder.");

    const std::vector<Part*> parts = gather(*this);
    try {
        TempFile file(target);  // removed again however the save fails
        write(parts, file, threads);
        file.flush();
        verify(parts, file);
        file.replace(target);
    } catch (const Error& e) {
        cannot_save(path, e.what());
    }
    try {
        remove_killed_saves(dir, target);
    } catch (...) {
        // the save itself has succeeded
    }
    ct_dirty = false;  // the written content types are the package's own
}

}  // namespace pptx::detail
