// The presentation part: slide list, layouts, adding, deleting and moving slides.
#include <algorithm>
#include <cmath>
#include <set>

#include "internal.h"

namespace pptx {

using namespace detail;

namespace {

// Keeps two records of the deck in step: the slide list in the presentation's XML, and the vector
// of slide objects built from it. Loading fills that vector; adding, deleting and moving then
// change both, along with the relationships that tie the parts together, and finish by bringing
// the section lists into line with the new order. Slide and layout objects belong to stores in the
// package, while the handles given to callers carry bare pointers to them. Saving tracks
// separately what the user changed and what reading merely filled in.
constexpr std::int64_t MIN_SLIDE_ID = 256;
constexpr std::int64_t MAX_SLIDE_ID = 2147483647;
// Contains ".slide+xml", the text load_slides looks for, so a slide added here is accepted when
// the saved file is opened again.
const char* const SLIDE_CT = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

pugi::xml_node pres_root(Package& pkg) { return pkg.xml(pkg.pres).document_element(); }

// Gives one LayoutPart per part: the first request creates it, later ones find it in the map, so
// every handle on the same layout shares one pointer. The store owns the object and the map only
// points to it. A null part gives null.
LayoutPart* layout_for(Package& pkg, Part* p) {
    if (!p) return nullptr;
    auto it = pkg.layout_of_part.find(p);
    if (it != pkg.layout_of_part.end()) return it->second;
    auto l = std::make_unique<LayoutPart>();
    l->pkg = &pkg;
    l->part = p;
    pkg.layout_of_part[p] = l.get();
    pkg.layout_store.push_back(std::move(l));
    return pkg.layout_store.back().get();
}

// Fills pkg.layouts by following the presentation to its masters and each master to its layouts,
// in list order, so a layout's index counts through the first master's layouts before the
// second's. A list that is already filled is kept as it is.
void ensure_layouts(Package& pkg) {
    if (!pkg.layouts.empty()) return;
    auto root = pres_root(pkg);
    std::set<Part*> seen;
    for (auto mid : children(child(root, "sldMasterIdLst"), "sldMasterId")) {
        // Relationship ids have meaning only within the part that holds them, so master ids are
        // resolved from the presentation and, below, layout ids from their master.
        Part* master = pkg.target(pkg.pres, rattr(mid, "id").value());
        if (!master) continue;
        pugi::xml_node mroot;
        try {
            mroot = pkg.xml(master).document_element();
        } catch (const Error&) {
            throw;
        }
        for (auto lid : children(child(mroot, "sldLayoutIdLst"), "sldLayoutId")) {
            Part* lp = pkg.target(master, rattr(lid, "id").value());
            // A layout listed twice keeps its first place, and an entry whose part can't be found
            // is passed over, so neither takes up an index.
            if (!lp || !seen.insert(lp).second) continue;
            pkg.layouts.push_back(layout_for(pkg, lp));
        }
    }
}

// Sections of the slide list, kept in the presentation's extension list.
std::vector<pugi::xml_node> section_lists(pugi::xml_node root) {
    std::vector<pugi::xml_node> v;
    for (auto ext : children(child(root, "extLst"), "ext"))
        for (auto sl : children(ext, "sectionLst")) v.push_back(sl);
    return v;
}

// After every change each section list names every slide once, in slide
// order: PowerPoint takes a list that misses slides for damage. A slide it
// does not name (one just added, or `rejoin`, one just moved) joins the
// section of the slide before it, the first section when it leads; ids of
// slides that are gone, and repeats, are dropped. A slide named in an earlier
// section than the slide before it joins that one's section.
void sync_sections(Package& pkg, std::uint32_t rejoin = 0) {
    for (auto sl : section_lists(pres_root(pkg))) {
        auto sections = children(sl, "section");
        if (sections.empty()) continue;
        // emplace keeps the first section found for an id, so a slide named twice stays in the
        // earlier one. The default `rejoin` of 0 matches no slide, as slide ids start at 256.
        std::unordered_map<std::uint32_t, std::size_t> section_of;
        for (std::size_t i = 0; i < sections.size(); ++i)
            for (auto l : children(sections[i], "sldIdLst"))
                for (auto x : children(l, "sldId"))
                    if (auto id = x.attribute("id").as_uint(); id != rejoin) section_of.emplace(id, i);
        std::vector<std::vector<std::uint32_t>> want(sections.size());
        std::size_t current = 0;
        for (const SlidePart* s : pkg.slides) {
            // The section index only grows along the slide order. With sections {256, 257} and
            // {258} and the slides now in the order 256, 258, 257, the index runs 0, 1, 1, so the
            // sections become {256} and {258, 257}.
            if (auto it = section_of.find(s->id); it != section_of.end()) current = std::max(current, it->second);
            want[current].push_back(s->id);
        }
        // New elements take the prefix of the section list itself, which may be bound to another
        // namespace than the presentation's own elements.
        std::string pre(prefix_of(sl.name()));
        if (!pre.empty()) pre += ":";
        for (std::size_t i = 0; i < sections.size(); ++i) {
            auto lists = children(sections[i], "sldIdLst");
            std::vector<std::uint32_t> have;
            for (auto l : lists)
                for (auto x : children(l, "sldId")) have.push_back(x.attribute("id").as_uint());
            // A section that is already right isn't touched. Otherwise its lists are reduced to
            // one, which is emptied and written again from `want`.
            if (lists.size() == 1 && have == want[i]) continue;
            for (std::size_t k = 1; k < lists.size(); ++k) sections[i].remove_child(lists[k]);
            auto lst = lists.empty() ? sections[i].prepend_child((pre + "sldIdLst").c_str()) : lists[0];
            while (lst.first_child()) lst.remove_child(lst.first_child());
            for (auto id : want[i]) lst.append_child((pre + "sldId").c_str()).append_attribute("id") = id;
        }
    }
}

// Returns a null node when the list is absent and `create` is false; sldId_of and move_slide rely
// on this to tell that there is no entry.
pugi::xml_node sldIdLst(Package& pkg, bool create) {
    auto root = pres_root(pkg);
    auto l = child(root, "sldIdLst");
    if (l || !create) return l;
    // Its place is right after the master, notes master and handout master lists.
    pugi::xml_node after;
    for (const char* n : {"sldMasterIdLst", "notesMasterIdLst", "handoutMasterIdLst"})
        if (auto c = child(root, n)) after = c;
    std::string pre(prefix_of(root.name()));
    std::string name = pre.empty() ? "sldIdLst" : pre + ":sldIdLst";
    // The new element has the root's prefix, so under p:presentation it is p:sldIdLst. With none
    // of the three lists present it becomes the first child.
    return after ? root.insert_child_after(name.c_str(), after) : root.prepend_child(name.c_str());
}

// Finds the slide's entry by resolving each relationship id to its part. It therefore works only
// while the presentation's relationship to the slide still exists, which delete_slide must
// respect.
pugi::xml_node sldId_of(Package& pkg, const SlidePart* s) {
    for (auto e : children(sldIdLst(pkg, false), "sldId"))
        if (pkg.target(pkg.pres, rattr(e, "id").value()) == s->part) return e;
    return {};
}

std::uint32_t next_slide_id(Package& pkg) {
    // Counts up from the highest id seen, so with 258 as the highest the next is 259. Deleting a
    // slide doesn't lower the mark, so its id isn't handed out again while higher ones remain.
    if (pkg.max_slide_id < MAX_SLIDE_ID) return ++pkg.max_slide_id;
    // Once the highest id is taken, the smallest gap is used, and the mark stays where it is, so
    // each later call searches again.
    std::set<std::uint32_t> used;
    for (auto* s : pkg.slides) used.insert(s->id);
    for (std::uint32_t id = MIN_SLIDE_ID; id <= MAX_SLIDE_ID; ++id)
        if (!used.count(id)) return id;
    throw Error("The presentation has no free slide id left.");
}

// Collects the parts that can be reached through relationships, without entering `skip` or passing
// through it. `seen` ends the walk where parts point back at each other, as a slide and its notes
// do.
std::set<Part*> reachable(Package& pkg, Part* skip) {
    std::set<Part*> seen;
    std::vector<Part*> todo;
    auto visit_from = [&](Part* from) {
        for (auto& r : pkg.rels(from).list) {
            Part* t = pkg.target(from, r);
            if (t && t != skip && seen.insert(t).second) todo.push_back(t);
        }
    };
    visit_from(nullptr);
    // The presentation part is a starting point in its own right, so it counts as reachable even
    // if the first step didn't find it.
    if (pkg.pres && pkg.pres != skip && seen.insert(pkg.pres).second) todo.push_back(pkg.pres);
    while (!todo.empty()) {
        Part* p = todo.back();
        todo.pop_back();
        visit_from(p);
    }
    return seen;
}

// Drops every reference from `from`'s XML to relationship `rid`: links to it
// vanish, other references are emptied.
void drop_references(Package& pkg, Part* from, const std::string& rid) {
    // Parts without an XML content type, such as images, hold no references to edit.
    if (from->content_type.find("xml") == std::string::npos) return;
    pugi::xml_document* d;
    try {
        d = &pkg.xml(from);
    } catch (const Error&) {
        return;
    }
    std::vector<pugi::xml_node> gone;
    bool changed = false;
    for (auto n : d->document_element().select_nodes(".//*")) {
        auto e = n.node();
        for (auto a = e.first_attribute(); a; a = a.next_attribute()) {
            auto pre = prefix_of(a.name());
            // Matches an attribute with any namespace prefix, not just "r", since a file may bind
            // another one. Attributes without a prefix and xmlns declarations are left alone even
            // if their value equals the id.
            if (pre.empty() || pre == "xmlns" || rid != a.value()) continue;
            if (local(e) == "hlinkClick" || local(e) == "hlinkHover") gone.push_back(e);
            else a.set_value("");
            changed = true;
        }
    }
    // Removal waits until the walk is over: the selected nodes include descendants of these
    // elements, which would be destroyed before the loop came to them.
    for (auto e : gone) e.parent().remove_child(e);
    if (changed) pkg.mark_dirty(from);
}

}  // namespace

// Builds the slide objects in the order of the slide list and refuses a list that the editing
// methods couldn't work on: ids must be unique and within range, and each entry must lead to a
// slide part of its own.
void Package::load_slides() {
    auto root = pres_root(*this);
    std::set<std::int64_t> ids;
    for (auto e : children(child(root, "sldIdLst"), "sldId")) {
        std::int64_t id = parse_i64(e.attribute("id").value(), "a slide id");
        if (id < MIN_SLIDE_ID || id > MAX_SLIDE_ID) throw Error("The presentation holds an out-of-range slide id: " + std::to_string(id));
        if (!ids.insert(id).second) throw Error("The presentation holds the slide id " + std::to_string(id) + " twice.");
        Part* sp = target(pres, rattr(e, "id").value());
        if (!sp) throw Error("The presentation lists a slide whose part is missing.");
        // The leading dot matters: content types ending in "slideLayout+xml" or "notesSlide+xml"
        // don't contain this text.
        if (sp->content_type.find(".slide+xml") == std::string::npos)
            throw Error("The presentation lists a part that is not a slide: " + sp->name);
        if (slide_of_part.count(sp)) throw Error("The presentation lists the same slide part twice.");
        auto s = std::make_unique<SlidePart>();
        s->pkg = this;
        s->part = sp;
        s->id = static_cast<std::uint32_t>(id);
        // The map and `slides` hold bare pointers; the object itself moves into slide_store, which
        // keeps its address fixed as the vectors grow.
        slide_of_part[sp] = s.get();
        slides.push_back(s.get());
        slide_store.push_back(std::move(s));
        // next_slide_id continues from this mark.
        max_slide_id = std::max<std::uint32_t>(max_slide_id, static_cast<std::uint32_t>(id));
    }
    if (auto sz = child(root, "sldSz")) {
        for (const char* a : {"cx", "cy"}) {
            // A missing attribute counts as 0 here and passes, whereas slide_width and
            // slide_height put their own default in its place.
            std::int64_t v = parse_i64(sz.attribute(a).as_string("0"), "the slide size");
            if (v < 0 || v > 51206400 * 4) throw Error("The presentation holds an out-of-range slide size.");
        }
    }
}

Length Inches(double inches) {
    double v = std::round(inches * static_cast<double>(EMU_PER_INCH));
    // Checked before the cast, because converting NaN, infinity or a value beyond the 64-bit range
    // to an integer is undefined. The bound of 9.0e18 lies a little under the largest int64, about
    // 9.22e18.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e18) throw Error("The length is out of range.");
    return Length{static_cast<std::int64_t>(v)};
}

Length Emu(std::int64_t emu) { return Length{emu}; }

Presentation::Presentation() : pkg_(new_default_package()) {}
Presentation::Presentation(const std::string& path) : pkg_(open_package(path)) {}
Presentation::~Presentation() = default;

void Presentation::save(const std::string& path) {
    // Must be read before the loop below, which marks filled parts dirty and would make an
    // unchanged presentation look modified.
    const bool modified = is_modified();
    // What reading filled in is written too, but only for this save.
    std::vector<Part*> filled;
    for (Part* p : pkg_->order)
        if (p->filled && !p->dirty) {
            p->dirty = true;
            filled.push_back(p);
        }
    try {
        pkg_->save(path);
    } catch (...) {
        // Only the parts marked above are reset, so real changes keep their mark. `filled` stays
        // set, and the next attempt writes these parts again.
        for (Part* p : filled) p->dirty = false;
        // The save may have marked parts clean before it failed.
        unsaved_ = modified;
        throw;
    }
    for (Part* p : pkg_->order) p->filled = false;
    unsaved_ = false;
}

// Parts that were only filled in by reading don't count. `unsaved_` keeps the answer true after a
// failed save that had already cleared some marks.
bool Presentation::is_modified() const {
    if (unsaved_ || pkg_->ct_dirty) return true;
    for (const Part* p : pkg_->order)
        if (p->dirty) return true;
    return false;
}

// The returned object holds only a pointer to this presentation, so it shows later additions and
// deletions and must not outlive it.
Slides Presentation::slides() { return Slides{this}; }
SlideLayouts Presentation::slide_layouts() { return SlideLayouts{this}; }

std::int64_t Presentation::slide_width() const {
    auto sz = child(pres_root(*pkg_), "sldSz");
    // The default width and height, 9144000 by 6858000 EMU, make 10 by 7.5 inches.
    return sz ? parse_i64(sz.attribute("cx").as_string("9144000"), "the slide width") : 9144000;
}
std::int64_t Presentation::slide_height() const {
    auto sz = child(pres_root(*pkg_), "sldSz");
    return sz ? parse_i64(sz.attribute("cy").as_string("6858000"), "the slide height") : 6858000;
}

std::size_t Slides::size() const { return prs_->package().slides.size(); }

Slide Slides::operator[](std::size_t i) const {
    auto& s = prs_->package().slides;
    // Indexes start at 0 but the message counts from 1, so index 3 is reported as slide 4.
    if (i >= s.size()) throw Error("There is no slide " + std::to_string(i + 1) + ".");
    return Slide{s[i]};
}

std::size_t SlideLayouts::size() const {
    // Asking for the size or for one layout is what triggers the walk over the masters.
    ensure_layouts(prs_->package());
    return prs_->package().layouts.size();
}

SlideLayout SlideLayouts::operator[](std::size_t i) const {
    auto& pkg = prs_->package();
    ensure_layouts(pkg);
    if (i >= pkg.layouts.size()) throw Error("There is no slide layout " + std::to_string(i + 1) + ".");
    return SlideLayout{pkg.layouts[i]};
}

std::string SlideLayout::name() const {
    if (!part_) throw Error("The slide has no layout.");
    return child(part_->pkg->xml(part_->part).document_element(), "cSld").attribute("name").value();
}

std::string Slide::name() const {
    return child(part_->pkg->xml(part_->part).document_element(), "cSld").attribute("name").value();
}

// The text and the shape list are checked before anything changes. An empty name removes the
// attribute, and name() then returns an empty string.
void Slide::set_name(const std::string& utf8) {
    check_utf8(utf8);
    auto csld = child(part_->pkg->xml(part_->part).document_element(), "cSld");
    if (!csld) throw Error("The slide is damaged: it has no shape list.");
    if (utf8.empty()) csld.remove_attribute("name");
    else {
        auto a = csld.attribute("name");
        if (!a) a = csld.prepend_attribute("name");
        a.set_value(utf8.c_str());
    }
    part_->pkg->mark_dirty(part_->part);
}

std::uint32_t Slide::slide_id() const { return part_->id; }

SlideLayout Slide::slide_layout() const {
    // The layout is found through the slide's relationships; the slide's XML doesn't name it.
    Part* lp = part_->pkg->first_target_of_type(part_->part, "slideLayout");
    if (!lp) throw Error("The slide has no layout.");
    return SlideLayout{layout_for(*part_->pkg, lp)};
}

// Writes the new slide as text, with one empty shape for each placeholder of the layout, then
// links it to the layout and to the presentation. The XML is composed before the package gains
// anything, so a layout that can't be read adds no half-made slide.
Slide Slides::add_slide(const SlideLayout& layout) {
    Package& pkg = prs_->package();
    if (!layout.part_ || layout.part_->pkg != &pkg) throw Error("The layout belongs to another presentation.");
    auto lroot = pkg.xml(layout.part_->part).document_element();
    std::string shapes;
    // Id 1 belongs to the shape tree's own group element, written further down.
    std::uint32_t id = 2;
    for (auto sp : children(child(child(lroot, "cSld"), "spTree"), "sp")) {
        auto ph = child(child(child(sp, "nvSpPr"), "nvPr"), "ph");
        if (!ph) continue;
        std::string type = ph.attribute("type").value();
        // Date, footer, slide number and header placeholders aren't copied to the slide.
        if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") continue;
        std::string name = child(child(sp, "nvSpPr"), "cNvPr").attribute("name").value();
        // The layout's trailing number is replaced by one counted on this slide: "Title 7" as the
        // first placeholder becomes "Title 1". A name made only of digits and spaces becomes
        // "Placeholder 1".
        while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == ' '))
            name.pop_back();
        if (name.empty()) name = "Placeholder";
        name += " " + std::to_string(id - 1);
        std::string phx = "<p:ph";
        // These attributes tie the shape to its layout placeholder, from which it inherits
        // position and formatting, as its own spPr is empty. Attribute values are read with
        // entities decoded, so they must be escaped again.
        for (const char* a : {"type", "orient", "sz", "idx"})
            if (auto at = ph.attribute(a)) phx += std::string(" ") + a + "=\"" + xml_escape(at.value()) + "\"";
        phx += "/>";
        shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + xml_escape(name) +
                  "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + phx +
                  "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody></p:sp>";
        ++id;
    }
    auto proot = pres_root(pkg);
    // Looks at the namespace bound to the root's own prefix and at the default one, so both
    // p:presentation and an unprefixed root are recognised.
    const bool strict =
        std::string_view(proot.attribute(("xmlns:" + std::string(prefix_of(proot.name()))).c_str()).value()).find("purl.oclc.org") !=
            std::string_view::npos ||
        std::string_view(proot.attribute("xmlns").value()).find("purl.oclc.org") != std::string_view::npos;
    const std::string ns = strict ? "xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
                                    "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" "
                                    "xmlns:p=\"http://purl.oclc.org/ooxml/presentationml/main\""
                                  : "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld " + ns + "><p:cSld><p:spTree><p:nvGrpSpPr>"
        "<p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
        "<a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>" +
        shapes + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
    // Taken before the part is added, so a presentation with no free id is refused without gaining
    // a stray part.
    std::uint32_t sid = next_slide_id(pkg);
    Part* part = pkg.add_part(pkg.unused_name("ppt/slides/slide", ".xml"), SLIDE_CT, std::move(xml));
    // A strict package gets its new parts in the strict vocabulary.
    const std::string rt = strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/" : RT;
    pkg.add_rel(part, rt + "slideLayout", relative_ref(part->name, layout.part_->part->name));
    std::string rid = pkg.add_rel(pkg.pres, rt + "slide", relative_ref(pkg.pres->name, part->name));
    auto lst = sldIdLst(pkg, true);
    std::string pre(prefix_of(lst.name()));
    auto e = lst.append_child((pre.empty() ? std::string("sldId") : pre + ":sldId").c_str());
    e.append_attribute("id") = sid;
    auto root = pres_root(pkg);
    // Finds the prefix the root already binds to the office relationships namespace: with
    // xmlns:rel the entry gets rel:id. The test for "package" excludes the similarly named
    // namespace of package relationships. If none is found, "r" is used and declared below.
    std::string rpre = "r";
    for (auto a = root.first_attribute(); a; a = a.next_attribute())
        if (std::string_view(a.value()).find("relationships") != std::string_view::npos &&
            std::string_view(a.name()).substr(0, 6) == "xmlns:" &&
            std::string_view(a.value()).find("package") == std::string_view::npos) {
            rpre = std::string(a.name() + 6);
            break;
        }
    if (!root.attribute(("xmlns:" + rpre).c_str()))
        root.append_attribute(("xmlns:" + rpre).c_str()) =
            strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                   : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    e.append_attribute((rpre + ":id").c_str()) = rid.c_str();
    pkg.mark_dirty(pkg.pres);

    auto s = std::make_unique<SlidePart>();
    s->pkg = &pkg;
    s->part = part;
    s->id = sid;
    pkg.slide_of_part[part] = s.get();
    // Added at the end, matching the entry just appended to the XML list: the vector and the list
    // must keep the same order. sync_sections reads the vector, so it runs after this.
    pkg.slides.push_back(s.get());
    pkg.slide_store.push_back(std::move(s));
    sync_sections(pkg);
    return Slide{pkg.slides.back()};
}

void Presentation::delete_slide(const Slide& slide) {
    Package& pkg = *pkg_;
    auto it = std::find(pkg.slides.begin(), pkg.slides.end(), slide.part_);
    if (!slide.part_ || it == pkg.slides.end()) throw Error("The slide is not part of this presentation.");
    SlidePart* s = *it;
    // Taken while the slide is still linked, to be compared with what remains reachable without
    // it.
    std::set<Part*> before = reachable(pkg, nullptr);

    auto root = pres_root(pkg);
    // Its entry in the slide list and custom shows, and the relationship itself
    // (the sections follow below).
    std::vector<std::string> rids;
    // More than one relationship may lead to the slide, and a custom show may use any of them, so
    // all the ids are gathered.
    for (auto& r : pkg.rels(pkg.pres).list)
        if (pkg.target(pkg.pres, r) == s->part) rids.push_back(r.id);
    // The entries go before the relationships do, because sldId_of can't find the entry once its
    // id no longer resolves.
    if (auto e = sldId_of(pkg, s)) e.parent().remove_child(e);
    for (auto show : children(child(root, "custShowLst"), "custShow"))
        for (auto lst : children(show, "sldLst"))
            for (auto e : children(lst, "sld"))
                if (std::find(rids.begin(), rids.end(), rattr(e, "id").value()) != rids.end()) lst.remove_child(e);
    for (auto& id : rids) pkg.remove_rel(pkg.pres, id);
    pkg.mark_dirty(pkg.pres);

    // Everything only this slide kept alive goes with it.
    std::set<Part*> after = reachable(pkg, s->part);
    // Parts reached before but not any more die with the slide. Notes linked only from this slide
    // go; a layout that its master also links, or an image used by another slide, stays.
    std::set<Part*> dead;
    for (Part* p : before)
        if (!after.count(p)) dead.insert(p);
    dead.insert(s->part);
    // Kept parts may still point at the slide, for instance through a link from another slide. The
    // XML references are dropped along with the relationship, so no id is left that leads nowhere.
    for (Part* p : after) {
        std::vector<std::string> stale;
        for (auto& r : pkg.rels(p).list)
            if (Part* t = pkg.target(p, r); t && dead.count(t)) stale.push_back(r.id);
        for (auto& id : stale) {
            drop_references(pkg, p, id);
            pkg.remove_rel(p, id);
        }
    }
    for (Part* p : dead) {
        // A part's relationships are stored in a part of their own, which has to go as well.
        if (Part* rp = pkg.rels_part_of(p, false)) pkg.remove_part(rp);
        pkg.remove_part(p);
    }
    // The object stays in slide_store, so handles the caller still holds point to valid memory,
    // marked as deleted.
    s->deleted = true;
    pkg.slides.erase(it);
    pkg.slide_of_part.erase(s->part);
    sync_sections(pkg);
}

void Presentation::move_slide(const Slide& slide, std::size_t position) {
    Package& pkg = *pkg_;
    auto it = std::find(pkg.slides.begin(), pkg.slides.end(), slide.part_);
    if (!slide.part_ || it == pkg.slides.end()) throw Error("The slide is not part of this presentation.");
    SlidePart* s = *it;
    pkg.slides.erase(it);
    // The position counts after the slide is taken out: moving A to 2 in A B C D gives B C A D. A
    // position past the end means last place.
    position = std::min(position, pkg.slides.size());
    pkg.slides.insert(pkg.slides.begin() + static_cast<std::ptrdiff_t>(position), s);

    auto lst = sldIdLst(pkg, false);
    auto e = sldId_of(pkg, s);
    if (!lst || !e) throw Error("The presentation is damaged: the slide is not in its slide list.");
    // The XML entry is placed before that of the slide now following it; in the example, A's entry
    // goes before D's. With no slide after it, it goes to the end of the list.
    if (position + 1 < pkg.slides.size()) {
        auto next = sldId_of(pkg, pkg.slides[position + 1]);
        lst.insert_move_before(e, next);
    } else
        lst.append_move(e);

    // The moved slide joins the section of the slide now before it.
    sync_sections(pkg, s->id);
    pkg.mark_dirty(pkg.pres);
}

}  // namespace pptx
