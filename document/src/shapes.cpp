// Shapes of a slide: kinds, geometry, text, click actions, pictures, audio, tables.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "internal.h"

namespace pptx {

using namespace detail;

namespace {

// These are element names without their namespace prefix, so a shape is recognised whatever prefix
// the document binds. An element whose name is not listed here does not appear in shape lists,
// indexes or counts, because collect() keeps just what this function accepts.
bool is_shape_element(std::string_view l) {
    return l == "sp" || l == "grpSp" || l == "graphicFrame" || l == "cxnSp" || l == "pic" || l == "contentPart";
}

// Appends the shapes directly in `container` in document order. A group counts as one entry and is
// not entered; its members are found by a second call with the group as container. Alternate
// content is entered, so a shape may sit two levels below the container, which delete_shape() and
// groups_of() have to allow for.
void collect(pugi::xml_node container, std::vector<pugi::xml_node>& out) {
    for (auto c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        if (is_shape_element(l)) out.push_back(c);
        else if (l == "AlternateContent") {
            // We read the Fallback branch, which holds what a reader without the
            // newer extensions shows (a picture for a 3-D model or ink); the first
            // Choice only when the Fallback is missing or holds no shape.
            std::size_t before = out.size();
            // The recursion lets one alternative nest inside another. Comparing the output's size
            // with the size before the call tells an absent or shapeless Fallback from a useful
            // one.
            collect(child(c, "Fallback"), out);
            if (out.size() == before) collect(child(c, "Choice"), out);
        }
    }
}

// The non-visual properties have a different element name for each kind of shape (nvSpPr, nvPicPr,
// nvGrpSpPr and so on). Matching the first two letters serves them with one lookup; the result is
// null when the shape has no such child.
pugi::xml_node nv_props(pugi::xml_node shape) {
    for (auto c = shape.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c).substr(0, 2) == "nv") return c;
    return {};
}

pugi::xml_node cnvpr(pugi::xml_node shape) { return child(nv_props(shape), "cNvPr"); }
pugi::xml_node ph_of(pugi::xml_node shape) { return child(child(nv_props(shape), "nvPr"), "ph"); }

// A graphic frame carries its xfrm directly, while other shapes keep it inside spPr or grpSpPr.
// The first of these three children decides: when spPr stands there without an xfrm the result is
// null and the search goes no further.
pugi::xml_node xfrm_of(pugi::xml_node shape) {
    for (auto c = shape.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        if (l == "xfrm") return c;
        if (l == "spPr" || l == "grpSpPr") return child(c, "xfrm");
    }
    return {};
}

// A placeholder without a type attribute counts as "obj", the default the format gives it. Without
// this, a slide's untyped placeholder would not match a layout placeholder that spells out "obj".
std::string ph_type(pugi::xml_node ph) {
    std::string t = ph.attribute("type").value();
    return t.empty() ? "obj" : t;
}

// A master has fewer kinds of placeholder than a layout, so types are folded before they are
// compared. "ctrTitle" becomes "title", the date, footer, slide number and header stay themselves,
// and the rest, such as "subTitle", "pic" or "obj", become "body".
std::string master_type(const std::string& t) {
    if (t == "ctrTitle" || t == "title") return "title";
    if (t == "dt" || t == "ftr" || t == "sldNum" || t == "hdr") return t;
    return "body";
}

// Finds the placeholder in a layout or master that `ph` inherits from. In a layout an equal idx
// wins over the type, since several placeholders may share one type; in a master the folded type
// alone decides. Null when there is no part, its XML cannot be read, or nothing matches.
pugi::xml_node find_ph(Package& pkg, Part* part, pugi::xml_node ph, bool master) {
    if (!part) return {};
    pugi::xml_node tree;
    try {
        tree = child(child(pkg.xml(part).document_element(), "cSld"), "spTree");
    } catch (const Error&) {
        return {};
    }
    std::vector<pugi::xml_node> shapes;
    collect(tree, shapes);
    std::string type = ph_type(ph);
    // Whether `ph` has an idx at all is tested first, but a layout placeholder without one is read
    // as idx 0. A slide placeholder with idx="0" therefore matches a layout placeholder that
    // leaves it out.
    if (!master && ph.attribute("idx"))
        for (auto s : shapes)
            if (auto p = ph_of(s); p && std::string_view(p.attribute("idx").as_string("0")) == ph.attribute("idx").value())
                return s;
    for (auto s : shapes)
        if (auto p = ph_of(s)) {
            // In a layout the types must be equal, except that "title" and "ctrTitle" stand for
            // each other. With a layout holding "ctrTitle", a slide's "title" still finds its
            // place.
            std::string pt = ph_type(p);
            if (master ? master_type(pt) == master_type(type) : (pt == type || (master_type(pt) == "title" && master_type(type) == "title")))
                return s;
        }
    return {};
}

// The transform that places the shape: its own, else its layout's, else its master's.
pugi::xml_node effective_xfrm(const Shape& s) {
    // An xfrm that has neither off nor ext places nothing, so it does not stop the search through
    // layout and master. It is still what comes back at the end when neither of them supplies a
    // place.
    auto x = xfrm_of(s.node_->x);
    if (x && (child(x, "off") || child(x, "ext"))) return x;
    auto ph = ph_of(s.node_->x);
    if (!ph || !s.part_) return x;
    Package& pkg = *s.part_->pkg;
    Part* layout = pkg.first_target_of_type(s.node_->part, "slideLayout");
    if (layout) {
        if (auto lsp = find_ph(pkg, layout, ph, false)) {
            auto lx = xfrm_of(lsp);
            if (lx && (child(lx, "off") || child(lx, "ext"))) return lx;
            // From here the layout's placeholder stands for the slide's, because it may say more.
            // A slide placeholder with just idx="10" would count as "obj" and match the master's
            // body, while the layout's idx 10 may be of type "ftr" and lead to the master's
            // footer.
            ph = ph_of(lsp);
        }
        Part* master = pkg.first_target_of_type(layout, "slideMaster");
        if (auto msp = find_ph(pkg, master, ph, true)) {
            auto mx = xfrm_of(msp);
            if (mx) return mx;
        }
    }
    return x;
}

// The shape's own value of one length, in the coordinates of its group (or
// of the slide when it is in none).
std::int64_t own_geom(const Shape& s, const char* el, const char* at, bool positive) {
    // The value may be inherited from a layout or master, so reading it does not mean the shape
    // has an xfrm to write to. Writers go through ensure_xfrm() first.
    auto x = effective_xfrm(s);
    return parse_coord(child(x, el).attribute(at), positive ? "a shape size" : "a shape position", positive);
}

// One group between a shape and the slide, per axis: a member's value c maps
// to offset + (c - child_offset) * scale in the group's parent.
struct GroupMap {
    // Index 0 is horizontal and 1 vertical. With offset 100, child_offset 0 and scale 0.5, a
    // member position of 40 maps to 100 + 40 * 0.5 = 120 and a member width of 40 to 20.
    double offset[2], child_offset[2], scale[2];
};

// The groups around a shape, innermost first.
std::vector<GroupMap> groups_of(pugi::xml_node shape) {
    std::vector<GroupMap> out;
    for (auto g = shape.parent(); g; g = g.parent()) {
        auto l = local(g);
        // The walk ends at the slide's shape tree, whose coordinates are the slide's own. A shape
        // outside any group gives an empty list, and then own values and slide values are the
        // same.
        if (l == "spTree") break;
        if (l != "grpSp") continue;  // an alternate-content branch between
        auto x = child(child(g, "grpSpPr"), "xfrm");
        // A group without an xfrm is left out of the chain, so its members are read as if they
        // stood directly in the group's parent.
        if (!x) continue;
        auto off = child(x, "off"), ext = child(x, "ext"), choff = child(x, "chOff"), chext = child(x, "chExt");
        const char* pos[2] = {"x", "y"};
        const char* len[2] = {"cx", "cy"};
        GroupMap m;
        for (int i = 0; i < 2; ++i) {
            m.offset[i] = static_cast<double>(parse_coord(off.attribute(pos[i]), "a group position", false));
            m.child_offset[i] = static_cast<double>(parse_coord(choff.attribute(pos[i]), "a group position", false));
            // The scale is the group's size over the size of its child space: an ext of 200 over a
            // chExt of 400 gives 0.5. A chExt of zero must not be divided by, so it counts like a
            // missing one and gives scale 1.
            double e = static_cast<double>(parse_coord(ext.attribute(len[i]), "a group size", true));
            double ce = static_cast<double>(parse_coord(chext.attribute(len[i]), "a group size", true));
            // Without a child extent the members keep their size.
            m.scale[i] = (chext && ce != 0) ? e / ce : 1;
        }
        out.push_back(m);
    }
    return out;
}

// To the nearest EMU, halves to even: the same numbers other readers give.
std::int64_t whole(double v) {
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2 and 3.5 gives 4. The bound of 9.0e18 lies below the largest 64-bit integer, so the
    // cast that follows is defined; infinities and NaN are refused by the first test.
    double r = std::nearbyint(v);
    if (!std::isfinite(r) || std::fabs(r) > 9.0e18) throw Error("The element's place lies out of range.");
    return static_cast<std::int64_t>(r);
}

// Says where one of the four lengths lives: the child `el` of the xfrm, its attribute `at`, the
// axis that picks the group's figures, and whether it is a size. The size flag decides both the
// mapping through groups and the lower limit, 0 for a size and -MAX_COORDINATE for a position.
struct GeomField {
    const char* el;
    const char* at;
    int axis;
    bool size;
};
constexpr GeomField LEFT{"off", "x", 0, false}, TOP{"off", "y", 1, false}, WIDTH{"ext", "cx", 0, true},
    HEIGHT{"ext", "cy", 1, true};

// axis 0 is horizontal; a size is scaled, a position mapped.
double through_groups(const std::vector<GroupMap>& groups, int axis, bool size, double v) {
    // The groups must come innermost first, as groups_of() returns them, since each step turns a
    // value in one group's child space into its parent's. The steps are chained as doubles and
    // rounded once by the caller, so nested groups do not add up rounding errors.
    for (const auto& g : groups)
        v = size ? v * g.scale[axis] : g.offset[axis] + (v - g.child_offset[axis]) * g.scale[axis];
    return v;
}

// The inverse of own_value() in the sense that what a setter stores is chosen to read back through
// here. Values too large to be a whole EMU make whole() throw.
std::int64_t slide_value(const Shape& s, int axis, bool size, std::int64_t own) {
    return whole(through_groups(groups_of(s.node_->x), axis, size, static_cast<double>(own)));
}

// The shape's own value that puts it at `slide` on the slide. Its groups can
// make several own values read back as `slide` (the stored one is kept then:
// saving a place unchanged moves nothing), or none (the one that reads
// nearest is taken, so that its reading maps back to it).
std::int64_t own_value(const Shape& s, const GeomField& f, std::int64_t slide) {
    const int axis = f.axis;
    const bool size = f.size;
    auto groups = groups_of(s.node_->x);
    double v = static_cast<double>(slide);
    // Walks the groups outermost first, undoing through_groups() one group at a time. A group
    // scaled to zero maps every member value to one place, so there is nothing to divide by and no
    // own value to find.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        if (g->scale[axis] == 0) throw Error("The element's group has no size: it cannot be moved or resized.");
        v = size ? v / g->scale[axis] : g->child_offset[axis] + (v - g->offset[axis]) / g->scale[axis];
    }
    const std::int64_t guess = whole(v), lowest = size ? 0 : -MAX_COORDINATE;
    // This must be the same calculation slide_value() makes, because the candidates below are
    // judged by what a later reading would return.
    auto reads = [&](std::int64_t own) { return whole(through_groups(groups, axis, size, static_cast<double>(own))); };
    if (!groups.empty()) {
        std::optional<std::int64_t> stored;
        try {
            // A stored value that cannot be parsed counts as none. Example with scale 1/3 and no
            // offsets: the stored 100 reads as 33, and setting 33 would give a guess of 99; since
            // 100 already reads as 33, it is kept and the shape does not drift.
            stored = own_geom(s, f.el, f.at, f.size);
        } catch (const Error&) {
        }
        if (stored && reads(*stored) == slide) return *stored;
    }
    // The exact own value, when there is one, lies within a step of the guess.
    std::optional<std::int64_t> best;
    // Tries the guess, then one and two steps to either side, and keeps the candidate whose
    // reading misses least. With scale 2, no offsets and a target of 5, v is 2.5 and the guess 2,
    // which reads 4; 3 reads 6 and misses by as much, so the earlier 2 stays. A candidate outside
    // the permitted range is passed over.
    std::int64_t best_miss = 0;
    for (std::int64_t step : {0, -1, 1, -2, 2}) {
        const std::int64_t own = guess + step;
        if (own > MAX_COORDINATE || own < lowest) continue;
        const std::int64_t miss = std::llabs(reads(own) - slide);
        if (!best || miss < best_miss) best = own, best_miss = miss;
        if (miss == 0) break;
    }
    // Reached when the guess and its neighbours all lie outside the range, for example because a
    // strongly shrunk group turns a moderate slide value into a huge own value.
    if (!best) throw Error("The length is out of range.");
    return *best;
}

// Returns an xfrm belonging to the shape itself with both off and ext, creating what is missing. A
// shape that inherited its place gets that place written out, so changing one of the four values
// leaves the other three where they were.
pugi::xml_node ensure_xfrm(const Shape& s) {
    auto n = s.node_->x;
    auto x = xfrm_of(n);
    if (x && child(x, "off") && child(x, "ext")) return x;
    // The four values are read before any element is added. Once the shape has its own off,
    // effective_xfrm() stops at the shape, and the values of the layout or master could no longer
    // be reached from here.
    std::int64_t l = own_geom(s, "off", "x", false), t = own_geom(s, "off", "y", false);
    std::int64_t w = own_geom(s, "ext", "cx", true), h = own_geom(s, "ext", "cy", true);
    if (!x) {
        auto l2 = local(n);
        if (l2 == "graphicFrame") {
            // A graphic frame holds its xfrm directly, in the presentation namespace and before
            // the graphic element. The other kinds hold an "a:xfrm" inside their properties, where
            // it has to come first.
            x = insert_fragment(n, child(n, "graphic"), "<p:xfrm/>");
        } else if (l2 == "sp" || l2 == "pic" || l2 == "cxnSp" || l2 == "grpSp") {
            const char* pr = l2 == "grpSp" ? "grpSpPr" : "spPr";
            auto sppr = child(n, pr);
            // Missing shape properties are put right behind the non-visual ones, which is their
            // place in the element order of the schema.
            if (!sppr) sppr = insert_fragment(n, nv_props(n).next_sibling(), std::string("<p:") + pr + "/>");
            pugi::xml_node first;
            for (auto c = sppr.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element) {
                    first = c;
                    break;
                }
            x = insert_fragment(sppr, first, "<a:xfrm/>");
        } else
            throw Error("This kind of element cannot be moved or resized.");
    }
    // off and ext share the drawing prefix of the document.
    pugi::xml_node off = child(x, "off"), ext = child(x, "ext");
    // The zeros are placeholders that `set` below overwrites. Off goes in before ext, the order
    // the schema asks for, and ext is placed relative to the off that is certain to exist by then.
    if (!off) off = insert_fragment(x, x.first_child(), "<a:off x=\"0\" y=\"0\"/>");
    if (!ext) ext = insert_fragment(x, off.next_sibling(), "<a:ext cx=\"0\" cy=\"0\"/>");
    auto set = [](pugi::xml_node e, const char* a, std::int64_t v) {
        auto at = e.attribute(a);
        if (!at) at = e.append_attribute(a);
        at.set_value(std::to_string(v).c_str());
    };
    set(off, "x", l);
    set(off, "y", t);
    set(ext, "cx", w);
    set(ext, "cy", h);
    return x;
}

// The reading path behind left(), top(), width() and height(): the own or inherited value is
// fetched first, then carried out through the groups to slide coordinates.
std::int64_t geom(const Shape& s, const GeomField& f) {
    return slide_value(s, f.axis, f.size, own_geom(s, f.el, f.at, f.size));
}

// The values are in slide coordinates. Because they are converted in one pass before ensure_xfrm()
// runs, a bad fourth value in set_geometry() throws while the first three are still unwritten.
void set_geom(const Shape& s, const std::vector<std::pair<GeomField, std::int64_t>>& values) {
    // Every value is converted and checked before anything is written.
    std::vector<std::int64_t> own;
    for (auto& [f, v] : values) {
        if (v > MAX_COORDINATE || v < (f.size ? 0 : -MAX_COORDINATE)) throw Error("The length is out of range.");
        own.push_back(own_value(s, f, v));
    }
    // A place saved as it stands is no change: nothing to write, nothing to save.
    if (auto x = xfrm_of(s.node_->x); x && child(x, "off") && child(x, "ext")) {
        bool same = true;
        // The comparison is made on the text of the attributes, so a missing attribute or a
        // different spelling of the same number counts as a change. Inherited places do not reach
        // this test, since the shape needs its own off and ext for it.
        for (std::size_t i = 0; i < values.size() && same; ++i) {
            auto a = child(x, values[i].first.el).attribute(values[i].first.at);
            same = a && std::string_view(a.value()) == std::to_string(own[i]);
        }
        if (same) return;
    }
    auto x = ensure_xfrm(s);
    for (std::size_t i = 0; i < values.size(); ++i)
        child(x, values[i].first.el).attribute(values[i].first.at).set_value(std::to_string(own[i]).c_str());
    // Marking comes last, after the writes have succeeded. The early return above skips it, so a
    // save can take the untouched part as the archive held it.
    s.part_->pkg->mark_dirty(s.node_->part);
}

PP_ACTION action_of(pugi::xml_node hlink, bool has_target) {
    if (!hlink) return PP_ACTION::NONE;
    std::string a = hlink.attribute("action").value();
    if (a.empty()) return has_target ? PP_ACTION::HYPERLINK : PP_ACTION::NONE;
    const std::string jump = "ppaction://hlinkshowjump?jump=";
    // Show jumps are told apart by the text after "jump=", which has to match exactly; an unknown
    // jump gives NONE. The actions further down are matched by their beginning alone, so
    // parameters behind the name do not matter.
    if (a.compare(0, jump.size(), jump) == 0) {
        std::string j = a.substr(jump.size());
        if (j == "nextslide") return PP_ACTION::NEXT_SLIDE;
        if (j == "previousslide") return PP_ACTION::PREVIOUS_SLIDE;
        if (j == "firstslide") return PP_ACTION::FIRST_SLIDE;
        if (j == "lastslide") return PP_ACTION::LAST_SLIDE;
        if (j == "lastslideviewed") return PP_ACTION::LAST_SLIDE_VIEWED;
        if (j == "endshow") return PP_ACTION::END_SHOW;
        return PP_ACTION::NONE;
    }
    auto starts = [&](const char* p) { return a.compare(0, std::strlen(p), p) == 0; };
    if (starts("ppaction://hlinksldjump")) return PP_ACTION::NAMED_SLIDE;
    if (starts("ppaction://hlinkpres")) return PP_ACTION::HYPERLINK;
    if (starts("ppaction://hlinkfile")) return PP_ACTION::OPEN_FILE;
    if (starts("ppaction://customshow")) return PP_ACTION::NAMED_SLIDE_SHOW;
    if (starts("ppaction://program")) return PP_ACTION::RUN_PROGRAM;
    if (starts("ppaction://macro")) return PP_ACTION::RUN_MACRO;
    if (starts("ppaction://ole")) return PP_ACTION::OLE_VERB;
    if (starts("ppaction://media")) return PP_ACTION::PLAY;
    if (starts("ppaction://")) return PP_ACTION::NONE;
    return has_target ? PP_ACTION::HYPERLINK : PP_ACTION::NONE;
}

// Null when there is no link element, when it has no relationship id, or when that id is not among
// the part's relationships. The id is meaningful just within the part that holds the link, so
// `part` must be the part the element was read from.
const Rel* link_rel(Package& pkg, Part* part, pugi::xml_node hlink) {
    if (!hlink) return nullptr;
    std::string rid = rattr(hlink, "id").value();
    if (rid.empty()) return nullptr;
    return pkg.rels(part).find(rid);
}

// A link whose relationship is missing comes back as an empty Hyperlink instead of an error, so a
// deck with a dangling id can still be read.
Hyperlink hyperlink_of(Package& pkg, Part* part, pugi::xml_node hlink) {
    const Rel* r = link_rel(pkg, part, hlink);
    return r ? Hyperlink(r->target, r->external) : Hyperlink();
}

// A shape id as animation targets name it ("007" and "7" are the same shape).
std::string trimmed_id(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    // The number is normalised when the whole trimmed text parses as one. Text with other
    // characters, or a number too big for 64 bits, is returned as trimmed text, so that two equal
    // odd ids still match each other; an empty id stays empty.
    std::uint64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec == std::errc() && r.ptr == v.data() + v.size()) return std::to_string(n);
    return std::string(v);
}

// The timing elements that can stand as entries of a time node list. remove_time_node() and
// forget_in_timing() depend on this list to know what may be taken out as a unit.
bool is_time_node(std::string_view l) {
    return l == "par" || l == "seq" || l == "excl" || l == "anim" || l == "animClr" || l == "animEffect" ||
           l == "animMotion" || l == "animRot" || l == "animScale" || l == "audio" || l == "video" || l == "cmd" ||
           l == "set";
}

// Text and comments do not count, so a list that holds nothing but white space is treated as
// empty.
bool has_element_child(pugi::xml_node n) {
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

// Removes a time node from its list; a container left with an empty list goes
// too, up to the root, which keeps no empty list.
void remove_time_node(pugi::xml_node node) {
    // Each round removes one node and stops as soon as its list still holds another element. Say a
    // "par" holds a cTn whose childTnLst had one "anim": the anim goes, the list is empty, and the
    // next round removes that "par" from its own list.
    while (true) {
        auto list = node.parent();
        list.remove_child(node);
        if (has_element_child(list)) return;
        // `list`, `ctn` and `owner` are the ancestors of the removed node and are still valid
        // after the removal; `node` itself is not and must not be used again before it is
        // reassigned.
        auto ctn = list.parent();
        auto owner = ctn.parent();
        bool root = local(ctn) == "cTn" && std::string_view(ctn.attribute("nodeType").value()) == "tmRoot";
        // The climb ends where the container cannot go as a unit: at the root time node, at a list
        // other than childTnLst, or under an unexpected owner. There the empty list alone is
        // dropped and its holder stays.
        if (local(list) != "childTnLst" || local(ctn) != "cTn" || root || !is_time_node(local(owner))) {
            ctn.remove_child(list);
            return;
        }
        node = owner;
    }
}

// Animation and build entries that name a deleted shape make PowerPoint call
// the deck damaged: each goes, with the time node that holds its target.
void forget_in_timing(pugi::xml_node slide_root, const std::set<std::string>& ids) {
    // `ids` must hold ids in the form trimmed_id() gives and must not hold the empty string, or an
    // entry without a spid would count as naming a deleted shape. delete_shape() takes care of
    // both.
    auto timing = child(slide_root, "timing");
    if (!timing || ids.empty()) return;
    auto names_deleted = [&](pugi::xml_node e) { return ids.count(trimmed_id(e.attribute("spid").value())) > 0; };
    // One target at a time: a removal frees the nodes below it.
    while (true) {
        // The search starts afresh from the top after each removal, as handles found earlier might
        // point into a freed subtree. The loop ends because each round removes the target it found
        // together with its holder.
        pugi::xml_node target = timing.find_node([&](pugi::xml_node e) {
            return e.type() == pugi::node_element && local(e) == "spTgt" && names_deleted(e);
        });
        if (!target) break;
        pugi::xml_node holder;
        // Climbs from the target to the nearest time node that sits directly in a list. For an
        // "anim" the target lies inside its behaviour element, so the climb passes over those
        // inner elements and stops at the anim.
        for (auto a = target.parent(); a && a != timing; a = a.parent()) {
            auto pl = local(a.parent());
            if (is_time_node(local(a)) && (pl == "childTnLst" || pl == "subTnLst")) {
                holder = a;
                break;
            }
        }
        if (!holder) {
            // Outside every time node: nothing of the timing can be trusted.
            slide_root.remove_child(timing);
            return;
        }
        remove_time_node(holder);
    }
    // The build list refers to shapes by the same attribute but lies outside the time nodes, so it
    // is cleaned separately. Entries are gathered first and removed afterwards, because removing
    // the current node would break the walk over its siblings.
    if (auto bld = child(timing, "bldLst")) {
        std::vector<pugi::xml_node> gone;
        for (auto b = bld.first_child(); b; b = b.next_sibling())
            if (b.type() == pugi::node_element && names_deleted(b)) gone.push_back(b);
        for (auto b : gone) bld.remove_child(b);
        if (!has_element_child(bld)) timing.remove_child(bld);
    }
    // With the last entry gone the timing element itself is dropped, so no empty shell stays on
    // the slide.
    if (!has_element_child(timing)) slide_root.remove_child(timing);
}

// The file extension of a picture content type, from a fixed table: part and
// file names in a deck can hold anything.
std::string picture_extension(std::string content_type) {
    // Parameters are cut off and case is ignored: "image/PNG; q=1" becomes "image/png" and gives
    // "png". The spelling "image/jpg" gives "jpeg", like the registered one.
    content_type = lower(content_type.substr(0, content_type.find(';')));
    while (!content_type.empty() && content_type.back() == ' ') content_type.pop_back();
    static const std::pair<const char*, const char*> known[] = {
        {"image/png", "png"},      {"image/x-png", "png"},        {"image/jpeg", "jpeg"}, {"image/jpg", "jpeg"},
        {"image/pjpeg", "jpeg"},   {"image/gif", "gif"},          {"image/bmp", "bmp"},   {"image/x-bmp", "bmp"},
        {"image/x-ms-bmp", "bmp"}, {"image/tiff", "tiff"},        {"image/x-emf", "emf"}, {"image/emf", "emf"},
        {"image/x-wmf", "wmf"},    {"image/wmf", "wmf"},          {"image/svg+xml", "svg"}, {"image/webp", "webp"},
        {"image/x-icon", "ico"},   {"image/vnd.microsoft.icon", "ico"},
    };
    for (auto& [c, e] : known)
        if (content_type == c) return e;
    // An unknown type gives an empty extension, and the caller has to cope with that; the part's
    // own file name is not used as a substitute.
    return {};
}

}  // namespace

namespace detail {

// Brings text from outside into the form the setters work with: checked UTF-8 in which "\n"
// separates lines and "\v" marks a break within a paragraph. Comparisons with stored text rely on
// this one form, so a setter must call it before comparing or splitting.
std::string clean_text(const std::string& utf8) {
    check_utf8(utf8);
    std::string o;
    o.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A "\r\n" loses its "\r" here and its "\n" is copied by the next round; a lone "\r"
        // becomes "\n". So "a\r\nb\rc" turns into "a\nb\nc", three lines and no empty one.
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
            o += '\n';
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\v')
            continue;  // not allowed in XML
        else
            o += static_cast<char>(c);
    }
    return o;
}

}  // namespace detail

namespace {

// Builds a name with the prefix of a neighbouring element: next to "a:r" the name "rPr" becomes
// "a:rPr", and next to an unprefixed "r" it stays "rPr". This keeps a new element in the
// document's own notation for the namespace.
std::string qn(pugi::xml_node like, const char* l) {
    std::string pre(prefix_of(like.name()));
    return pre.empty() ? std::string(l) : pre + ":" + l;
}

void set_t(pugi::xml_node t, const std::string& s) {
    while (t.first_child()) t.remove_child(t.first_child());
    // An empty text leaves the element without a child instead of adding an empty text node. The
    // value is set as character data, so pugixml escapes markup characters when it writes the
    // document.
    if (!s.empty()) t.append_child(pugi::node_pcdata).set_value(s.c_str());
}

// A run's character formatting for new text: its properties without its links.
pugi::xml_node formatting_copy(pugi::xml_document& keep, pugi::xml_node rpr) {
    // The copy lives in the document `keep`, which the caller owns. It therefore outlives the run
    // it was taken from, but has to be used before `keep` goes out of scope.
    auto c = keep.append_copy(rpr);
    for (const char* l : {"hlinkClick", "hlinkMouseOver"})
        while (auto h = child(c, l)) c.remove_child(h);
    return c;
}

// Adds runs (and line breaks for "\v") holding `line` to paragraph `p`, before `before`.
void add_line(pugi::xml_node p, pugi::xml_node before, const std::string& line, pugi::xml_node rpr) {
    std::size_t start = 0;
    while (true) {
        auto v = line.find('\v', start);
        std::string piece = line.substr(start, v == std::string::npos ? std::string::npos : v - start);
        if (!piece.empty() || v == std::string::npos) {
            // An empty line still gets one empty run, since there `start` is 0 and no break was
            // found. Pieces that are empty next to a break get none: "a\v" gives a run and a
            // break, "\v" just a break.
            if (!piece.empty() || start == 0) {
                auto r = insert_fragment(p, before, "<a:r><a:t/></a:r>");
                // The run properties have to stand before the text element, hence prepend. The
                // null handle `before` means the end of the paragraph.
                if (rpr) r.prepend_copy(rpr);
                set_t(child(r, "t"), piece);
            }
        }
        if (v == std::string::npos) break;
        auto br = insert_fragment(p, before, "<a:br/>");
        // The break carries the same formatting as the runs around it, because its font size takes
        // part in the height of the line.
        if (rpr) {
            auto c = br.append_copy(rpr);
            (void)c;
        }
        start = v + 1;
    }
}

void mark(const std::shared_ptr<Node>& n, Package* pkg = nullptr) {
    (void)pkg;
    // This flag is what makes pack_part() serialize the part's document again when the package is
    // saved. A change to the XML without it would stay in memory and be missing from the saved
    // file.
    if (n && n->part) n->part->dirty = true;
}

pugi::xml_node tbl_of(pugi::xml_node frame) {
    return child(child(child(frame, "graphic"), "graphicData"), "tbl");
}

std::vector<pugi::xml_node> tcs(pugi::xml_node tr) { return children(tr, "tc"); }

}  // namespace

// ---- text ----

std::string Run::text() const { return text_of(child(node_->x, "t")); }

// A run holds no breaks, so "\n" and "\v" become spaces here. Breaks need elements beside the run,
// which Paragraph::set_text() and TextFrame::set_text() can create.
void Run::set_text(const std::string& utf8) {
    std::string s = clean_text(utf8);
    for (auto& c : s)
        if (c == '\n' || c == '\v') c = ' ';
    auto t = child(node_->x, "t");
    if (!t) t = insert_fragment(node_->x, {}, "<a:t/>");
    set_t(t, s);
    mark(node_);
}

RunProperties Run::get_or_add_rPr() {
    auto r = child(node_->x, "rPr");
    if (!r) {
        // The properties go in front of the text, as the schema orders them.
        r = node_->x.prepend_child(qn(node_->x, "rPr").c_str());
        // Adding an empty element changes nothing visible, so the part is not marked dirty for it:
        // `filled` is set instead, and just when the part is not dirty already. Code that then
        // changes the properties has to mark the part itself, or the save will not write it.
        if (node_->part && !node_->part->dirty) node_->part->filled = true;
    }
    return RunProperties(mk(r, node_->part));
}

Hyperlink Run::hyperlink() const {
    auto hl = child(child(node_->x, "rPr"), "hlinkClick");
    if (!hl || !node_->part) return Hyperlink();
    return hyperlink_of(*node_->part->owner, node_->part, hl);
}

// This has to agree with pieces_of(), which builds the same text with offsets: runs and fields
// give their text, a break one "\v", anything else nothing. TextFrame::set_text() aligns by this
// text and then edits by those offsets.
std::string Paragraph::text() const {
    std::string s;
    for (auto c = node_->x.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        if (l == "r" || l == "fld") s += text_of(child(c, "t"));
        else if (l == "br") s += '\v';
    }
    return s;
}

// Fields are listed as runs although their element differs. Breaks are not, so joining the runs'
// texts loses the "\v" that text() reports.
std::vector<Run> Paragraph::runs() const {
    std::vector<Run> v;
    for (auto c = node_->x.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && (local(c) == "r" || local(c) == "fld")) v.push_back(Run{mk(c, node_->part)});
    return v;
}

// The end-of-paragraph properties have to remain the last child, so the new run goes in front of
// them. Without them the run is put at the end.
Run Paragraph::add_run() {
    auto r = insert_fragment(node_->x, child(node_->x, "endParaRPr"), "<a:r><a:t/></a:r>");
    mark(node_);
    return Run{mk(r, node_->part)};
}

// Replaces the whole content with one look, that of the first run having properties. Unlike
// TextFrame::set_text() it does not try to keep the formatting of unchanged stretches.
void Paragraph::set_text(const std::string& utf8) {
    std::string s = clean_text(utf8);
    // A paragraph cannot hold a paragraph end, so line feeds become breaks within it.
    for (auto& c : s)
        if (c == '\n') c = '\v';
    pugi::xml_node rpr;
    std::vector<pugi::xml_node> gone;
    pugi::xml_document keep;
    for (auto c = node_->x.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c) != "pPr" && local(c) != "endParaRPr") {
            // The formatting is copied into `keep` before the runs are removed below, since
            // removing a run frees its properties as well.
            if (!rpr && local(c) == "r")
                if (auto r = child(c, "rPr")) rpr = formatting_copy(keep, r);
            gone.push_back(c);
        }
    for (auto c : gone) node_->x.remove_child(c);
    add_line(node_->x, child(node_->x, "endParaRPr"), s, rpr);
    mark(node_);
}

// Two handles are equal when they stand for the same XML node; equal text in different paragraphs
// does not count. Empty handles are unequal even to each other.
bool Paragraph::operator==(const Paragraph& o) const { return node_ && o.node_ && node_->x == o.node_->x; }

// May return null, for a shape without a text body. This lookup neither creates nor caches, so
// reading a shape's text leaves the document as it was.
std::shared_ptr<Node> TextFrame::body() const {
    if (node_ || !owner_) return node_;
    auto tb = child(owner_->x, "txBody");
    return tb ? mk(tb, owner_->part) : nullptr;
}

// The writing counterpart of body(): it creates the body with one empty paragraph when there is
// none, remembers it and marks the part. The body goes before extLst, which has to stay last.
std::shared_ptr<Node> TextFrame::ensure_body() {
    if (!node_) node_ = body();
    if (!node_) {
        if (!owner_) throw Error("The element has no text.");
        auto tb = insert_fragment(owner_->x, child(owner_->x, "extLst"),
                                  "<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody>");
        node_ = mk(tb, owner_->part);
        mark(node_);
    }
    return node_;
}

// Each call walks the body again and gives new handles to the present paragraphs. Handles from an
// earlier call must not be used once their paragraph has been removed.
std::vector<Paragraph> TextFrame::paragraphs() const {
    std::vector<Paragraph> v;
    auto b = body();
    if (!b) return v;
    for (auto p : children(b->x, "p")) v.push_back(Paragraph{mk(p, b->part)});
    return v;
}

std::string TextFrame::text() const {
    std::string s;
    bool first = true;
    for (auto& p : paragraphs()) {
        if (!first) s += '\n';
        first = false;
        s += p.text();
    }
    return s;
}

// Leaves one paragraph with its own properties and end properties, so text typed later keeps the
// look. A body without any paragraph gets one, as the format requires at least one.
void TextFrame::clear() {
    auto b = ensure_body();
    auto ps = children(b->x, "p");
    for (std::size_t i = 1; i < ps.size(); ++i) b->x.remove_child(ps[i]);
    if (ps.empty()) insert_fragment(b->x, child(b->x, "extLst"), "<a:p/>");
    else {
        std::vector<pugi::xml_node> gone;
        for (auto c = ps[0].first_child(); c; c = c.next_sibling())
            if (!(c.type() == pugi::node_element && (local(c) == "pPr" || local(c) == "endParaRPr"))) gone.push_back(c);
        for (auto c : gone) ps[0].remove_child(c);
    }
    mark(b);
}

// ---- text: an edited text laid over the paragraphs it came from ----

namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, which this mask tests.
bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Lengths of the longest common start and, after it, the longest common end
// of two texts, both on character boundaries.
std::pair<std::size_t, std::size_t> common_ends(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t head = 0;
    while (head < n && a[head] == b[head]) ++head;
    // A byte-wise match may end inside a character. "é" (C3 A9) and "è" (C3 A8) share the byte C3,
    // so head would be 1; it steps back to 0 and the character is replaced whole.
    while (head > 0 && ((head < a.size() && continuation_byte(a[head])) || (head < b.size() && continuation_byte(b[head]))))
        --head;
    // The end is measured in what the start left over, so the two never overlap. From "aba" to
    // "ababa" the start takes 3 bytes and the end 0, which reads as "ba" added behind.
    std::size_t tail = 0;
    while (tail < n - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    while (tail > 0 && continuation_byte(a[a.size() - tail])) --tail;
    return {head, tail};
}

// The result has one entry more than there are separators, so an empty text gives one empty entry
// and "a\n" gives "a" and "". Callers may rely on at least one entry.
std::vector<std::string> split_at(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto nl = s.find(sep, start);
        out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

// One step of laying new lines over old paragraphs.
struct LineStep {
    enum Kind {
        kept,     // paragraph `was` holds line `now`, its text the same or changed
        removed,  // paragraph `was` has no line
        added,    // line `now` has no paragraph
        split,    // paragraph `was` broke into lines `now` and `now` + 1
        joined,   // paragraphs `was` and `was` + 1 became line `now`
    } kind;
    // Both are indexes into the full lists, with the common start already counted in. `was` has no
    // meaning for an added line, nor `now` for a removed paragraph.
    std::size_t was = 0, now = 0;
};

// Lays new lines over old paragraph texts in order: as many unchanged (or
// only broken or joined) as possible, then as many paired as possible, those
// sharing the longest start first, then the longest end.
std::vector<LineStep> align_lines(const std::vector<std::string>& was, const std::vector<std::string>& now) {
    // Lines equal at both ends are paired at once, so the costly table covers just the stretch
    // between them. For an edit in one paragraph of a long text that stretch is a single line on
    // each side.
    std::size_t head = 0, tail = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
    while (tail < was.size() - head && tail < now.size() - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::size_t n = was.size() - head - tail, m = now.size() - head - tail;
    std::vector<LineStep> steps;
    for (std::size_t i = 0; i < head; ++i) steps.push_back({LineStep::kept, i, i});
    // An unchanged pair outweighs any number of changed ones.
    constexpr std::int64_t UNCHANGED = std::int64_t(1) << 40;
    // The cell limit keeps n and m from both exceeding 511. Changed pairs weigh at most 1 + 1000 *
    // 1001 + 1000 = 1002001, so 511 of them stay far below UNCHANGED, and some 500 times UNCHANGED
    // still fits in 64 bits. Raising either constant needs this sum done again.
    constexpr std::size_t MOST_ALIKE = 1000, MOST_CELLS = std::size_t(1) << 18;
    auto weight = [&](std::size_t i, std::size_t j) -> std::int64_t {
        const std::string &a = was[head + i], &b = now[head + j];
        if (a == b) return UNCHANGED;
        auto [h, t] = common_ends(a, b);
        // One more byte of common start beats any common end: 3 and 0 give 1 + 3 * 1001 = 3004,
        // while 2 and 1000 give 3003. The leading 1 makes pairing two unlike lines better than
        // removing one and adding the other.
        return 1 + static_cast<std::int64_t>(std::min(h, MOST_ALIKE) * (MOST_ALIKE + 1) + std::min(t, MOST_ALIKE));
    };
    // A split or join counts when not a byte is lost or added: "onetwo" against "one" and "two"
    // does, "one two" does not, because the space is gone. Such lines are then weighed as changed,
    // added or removed ones.
    auto parts_of = [](const std::string& whole, const std::string& a, const std::string& b) {
        return whole.size() == a.size() + b.size() && whole.compare(0, a.size(), a) == 0 &&
               whole.compare(a.size(), b.size(), b) == 0;
    };
    // The test for j + 1 < m also keeps the table access at j + 2 inside its last column, which
    // has index m. joins() guards i + 2 in the same way.
    auto splits = [&](std::size_t i, std::size_t j) {
        return j + 1 < m && parts_of(was[head + i], now[head + j], now[head + j + 1]);
    };
    auto joins = [&](std::size_t i, std::size_t j) {
        return i + 1 < n && parts_of(now[head + j], was[head + i], was[head + i + 1]);
    };
    if (n > 0 && m > 0 && (n + 1) * (m + 1) <= MOST_CELLS) {
        // score[i][j]: the best laying of was[head+i..] over now[head+j..].
        std::vector<std::int64_t> score((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::int64_t& { return score[i * (m + 1) + j]; };
        // Filled from the end backwards, because a cell needs the cells after it. The last row and
        // column stay 0: with one side used up there is nothing more to gain.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;) {
                std::int64_t best = std::max({at(i + 1, j + 1) + weight(i, j), at(i + 1, j), at(i, j + 1)});
                if (splits(i, j)) best = std::max(best, at(i + 1, j + 2) + UNCHANGED);
                if (joins(i, j)) best = std::max(best, at(i + 2, j + 1) + UNCHANGED);
                at(i, j) = best;
            }
        std::size_t i = 0, j = 0;
        // Walks the table forwards and repeats the comparisons that filled it to find out which
        // choice gave each score. Ties go to the earlier branch, so pairing comes before
        // splitting, joining and removing. The weights here must be computed exactly as above, or
        // no branch would match the score.
        while (i < n || j < m) {
            if (i < n && j < m && at(i, j) == at(i + 1, j + 1) + weight(i, j)) {
                steps.push_back({LineStep::kept, head + i++, head + j++});
            } else if (i < n && j < m && splits(i, j) && at(i, j) == at(i + 1, j + 2) + UNCHANGED) {
                steps.push_back({LineStep::split, head + i++, head + j});
                j += 2;
            } else if (i < n && j < m && joins(i, j) && at(i, j) == at(i + 2, j + 1) + UNCHANGED) {
                steps.push_back({LineStep::joined, head + i, head + j++});
                i += 2;
            } else if (i < n && (j == m || at(i, j) == at(i + 1, j))) {
                // With the new lines used up, what is left of the old paragraphs is removed. If
                // neither this nor an earlier branch fits, the score came from skipping a new
                // line, which the last branch adds.
                steps.push_back({LineStep::removed, head + i++, 0});
            } else {
                steps.push_back({LineStep::added, 0, head + j++});
            }
        }
    } else {
        // Too many to weigh (or nothing to pair): in order.
        for (std::size_t k = 0; k < std::max(n, m); ++k)
            steps.push_back({k >= m ? LineStep::removed : k >= n ? LineStep::added : LineStep::kept, head + k, head + k});
    }
    // The common end is appended in forward order, so the steps name old paragraphs and new lines
    // in rising order throughout. TextFrame::set_text() needs that to know what the next added
    // line follows.
    for (std::size_t k = tail; k-- > 0;) steps.push_back({LineStep::kept, was.size() - 1 - k, now.size() - 1 - k});
    return steps;
}

// A run or other element of a paragraph with the span of the paragraph's
// text it holds (runs and fields their text, a line break one "\v").
struct TextPiece {
    pugi::xml_node node;
    // Byte offsets into the paragraph's text, with `end` just past the piece. An element without
    // text has start equal to end.
    std::size_t start, end;
    bool is(std::string_view l) const { return local(node) == l; }
};

// Appends the paragraph's text to `text` and counts offsets from its beginning, so callers pass an
// empty string. The pieces lie end to end in document order. The offsets are those of the moment:
// after an edit of the runs they no longer fit.
std::vector<TextPiece> pieces_of(pugi::xml_node p, std::string& text) {
    std::vector<TextPiece> out;
    for (auto c = p.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        auto l = local(c);
        if (l == "pPr" || l == "endParaRPr") continue;
        const std::size_t start = text.size();
        if (l == "r" || l == "fld") text += text_of(child(c, "t"));
        else if (l == "br") text += '\v';
        // Unknown elements are listed too, with an empty span. That way splitting and joining
        // paragraphs carries them along instead of losing them.
        out.push_back({c, start, text.size()});
    }
    return out;
}

bool has_link(pugi::xml_node run) { return bool(child(child(run, "rPr"), "hlinkClick")); }

void set_run_text(pugi::xml_node run, const std::string& s) {
    auto t = child(run, "t");
    if (!t) t = insert_fragment(run, {}, "<a:t/>");
    set_t(t, s);
}

// Character formatting (an <a:rPr>, links left out) for new text, taken
// from a run's or a paragraph end's properties.
pugi::xml_node look_of(pugi::xml_document& keep, pugi::xml_node props) {
    if (!props) return {};
    auto c = formatting_copy(keep, props);
    // The source may be an "endParaRPr", which is not allowed inside a run. The copy is renamed to
    // "rPr" with the source's prefix.
    c.set_name(qn(props, "rPr").c_str());
    return c;
}

// Where new text in a paragraph without runs takes its look: the paragraph's
// end, else the nearest run before it in the frame, else the nearest after.
pugi::xml_node paragraph_look(pugi::xml_node p) {
    if (auto end = child(p, "endParaRPr")) return end;
    for (auto q = p.previous_sibling(); q; q = q.previous_sibling())
        if (auto runs = children(q, "r"); local(q) == "p" && !runs.empty()) return child(runs.back(), "rPr");
    for (auto q = p.next_sibling(); q; q = q.next_sibling())
        if (auto runs = children(q, "r"); local(q) == "p" && !runs.empty()) return child(runs.front(), "rPr");
    return {};
}

// Both kinds of link are removed in a loop, so repeated elements go as well. A run without
// properties gives a null handle, on which the lookups find nothing.
void strip_links(pugi::xml_node run) {
    auto rpr = child(run, "rPr");
    for (const char* l : {"hlinkClick", "hlinkMouseOver"})
        while (auto h = child(rpr, l)) rpr.remove_child(h);
}

// Puts `added` into `run` at byte `at` of its text. Line breaks in it split
// the run: the text after the last break goes on in a copy of the run.
void insert_into_run(pugi::xml_node p, pugi::xml_node run, std::size_t at, const std::string& added) {
    const std::string old = text_of(child(run, "t"));
    const auto parts = split_at(added, '\v');
    // Without a break the text is simply joined in place, which keeps the run's element and its
    // links.
    if (parts.size() == 1) return set_run_text(run, old.substr(0, at) + added + old.substr(at));
    pugi::xml_document keep;
    auto look = look_of(keep, child(run, "rPr"));
    set_run_text(run, old.substr(0, at) + parts.front());
    // Putting "X\vY\vZ" into "ab" at 1 gives the run "aX", a break, a run "Y", a break and the
    // copied run "Zb". The copy is made before the breaks, and everything between goes in front of
    // it, so the order comes out right.
    auto rest = p.insert_copy_after(run, run);
    set_run_text(rest, parts.back() + old.substr(at));
    for (std::size_t k = 1; k < parts.size(); ++k) {
        auto br = insert_fragment(p, rest, "<a:br/>");
        if (look) br.append_copy(look);
        if (k + 1 < parts.size() && !parts[k].empty()) add_line(p, rest, parts[k], look);
    }
    // When the break was typed at the run's end and nothing follows it, the copy would be an empty
    // run and is taken out again.
    if (text_of(child(rest, "t")).empty()) p.remove_child(rest);
}

// Rewrites one paragraph's text to `now`. What lies before and after the
// changed span keeps its XML; runs wholly inside it go; the new text joins
// the run beside it, or takes the look of the run it replaces.
void merge_paragraph(pugi::xml_node p, const std::string& now) {
    std::string was;
    auto pieces = pieces_of(p, was);
    if (was == now) return;
    // With "Hello " and "world" as two runs and the new text "Hello there world", the common start
    // is 6 bytes and the common end 5. So `from` and `to` are both 6 and `added` is "there ": a
    // pure insertion at the seam of the runs.
    auto [head, tail] = common_ends(was, now);
    std::size_t from = head, to = was.size() - tail;
    // A field changes as a whole: its text is generated, never partly typed.
    for (auto& f : pieces)
        if (f.is("fld")) {
            // The changed span is widened to the field's edges. If "Page 12" has the field "12" at
            // bytes 5 to 7 and becomes "Page 13", `from` falls back from 6 to 5, `added` is "13",
            // and the field is replaced by plain text.
            if (f.start < from && from < f.end) from = f.start;
            if (f.start < to && to < f.end) to = f.end;
        }
    // Computed after the widening, so `added` also brings back the part of a field's text that did
    // not change.
    const std::string added = now.substr(from, now.size() - (was.size() - to) - from);

    // The run the new text joins. Typed over other text it takes the look of
    // the first character it replaces; typed between two it joins the run on
    // its left (a plain one rather than a link), else the one on its right.
    const TextPiece *replaced = nullptr, *left = nullptr, *right = nullptr, *inside = nullptr, *before = nullptr,
                    *after = nullptr;
    for (auto& x : pieces) {
        if (!x.is("r")) continue;
        // Of the runs noted here, `replaced` holds the first byte that goes, `left` and `right`
        // touch the change from either side, and `inside` is the fallback, mostly an empty run
        // standing at that place. `before` and `after` are wanted just for their look when no run
        // can take the text.
        if (!replaced && from < to && x.start <= from && from < x.end) replaced = &x;
        if (x.start < from && x.end >= from) left = &x;
        if (!right && x.start <= to && x.end > to) right = &x;
        if (!inside && x.start <= to && x.end >= from) inside = &x;
        if (x.end <= from) before = &x;
        if (!after && x.start >= to) after = &x;
    }
    const TextPiece* join = replaced ? replaced : left ? left : right;
    // Text typed between a link and a plain run goes to the plain run, so a link does not grow by
    // typing at its end. With links on both sides the left one still takes it.
    if (!replaced && left && right && left != right && has_link(left->node) && !has_link(right->node)) join = right;
    if (!join) join = inside;

    // What of a run's text lies outside the change, and where the change falls in it.
    auto outside = [&](const TextPiece& x) {
        // Gives the run's text without the changed span, and the offset at which the new text
        // belongs. For "Hello" at 0 to 5 with `from` 1 and `to` 3, that is "Hlo" and 1.
        std::string kept = x.start < from ? was.substr(x.start, std::min(x.end, from) - x.start) : std::string();
        const std::size_t at = kept.size();
        if (x.end > to) kept += was.substr(std::max(x.start, to), x.end - std::max(x.start, to));
        return std::make_pair(kept, at);
    };
    pugi::xml_node before_new;  // where new runs go when no run takes the text
    pugi::xml_node new_look;
    pugi::xml_document keep;
    std::vector<pugi::xml_node> gone;
    for (auto& x : pieces) {
        const bool empty = x.start == x.end;
        // An empty piece goes when it lies strictly inside the span; at its edge it stays. Pieces
        // with text go when they lie wholly inside, whether run, field or break.
        const bool within = empty ? (from < x.start && x.start < to) : (from <= x.start && x.end <= to);
        // The joining run is passed over here even when all its text is replaced. It is therefore
        // not removed, and its formatting survives to carry the new text, or stays with an empty
        // run when nothing was typed.
        if (&x == join) continue;
        if (!before_new && x.start >= to && !empty && !within) before_new = x.node;
        if (x.is("r") && !within && !empty) {
            const std::string kept = outside(x).first;
            if (kept.size() != x.end - x.start) set_run_text(x.node, kept);  // partly in the change
        }
        if (within) {
            // The look has to be copied now, since its source is removed at the end of the
            // function.
            if (!new_look && (x.is("r") || x.is("fld"))) new_look = look_of(keep, child(x.node, "rPr"));
            gone.push_back(x.node);
        }
    }
    if (join) {
        const auto [kept, at] = outside(*join);
        // When the old text of the run is gone completely, its link would otherwise pass to
        // unrelated words. If some of the old text stays, the link stays with it.
        if (kept.empty()) strip_links(join->node);  // nothing of the linked text is left
        set_run_text(join->node, kept);
        if (!added.empty()) insert_into_run(p, join->node, at, added);
    } else if (!added.empty()) {
        // Only breaks or fields were there: the look of the nearest run, else of the paragraph's end.
        if (!new_look && (before || after)) new_look = look_of(keep, child((before ? before : after)->node, "rPr"));
        if (!new_look) new_look = look_of(keep, paragraph_look(p));
        // Without a surviving piece behind the change, the new runs go before the end properties,
        // or to the end of the paragraph when it has none.
        if (!before_new) before_new = child(p, "endParaRPr");
        add_line(p, before_new, added, new_look);
    }
    // Removal waits until here because `before_new` and the pieces still served as places and
    // sources above.
    for (auto g : gone) p.remove_child(g);
}

// A new paragraph holding `line` at `before` (null: the end of the body),
// with the properties of `like`; its text takes the look of like's last run
// (`after_like`) or first run.
pugi::xml_node add_paragraph_like(pugi::xml_node body, pugi::xml_node before, pugi::xml_node like, bool after_like,
                                  const std::string& line) {
    auto np = insert_fragment(body, before ? before : child(body, "extLst"), "<a:p/>");
    if (!like) {
        if (!line.empty()) add_line(np, {}, line, {});
        return np;
    }
    // The children are added in the order the schema requires: paragraph properties, then runs,
    // then end properties. An empty line gets no run, so its look rests on the copied end
    // properties.
    if (auto ppr = child(like, "pPr")) np.append_copy(ppr);
    pugi::xml_document keep;
    auto runs = children(like, "r");
    // `like` may have no runs, as an empty paragraph does. Its look then comes from its end
    // properties or from the nearest paragraph with runs, which needs `like` to be still in the
    // body.
    pugi::xml_node look = runs.empty() ? look_of(keep, paragraph_look(like))
                                       : look_of(keep, child(after_like ? runs.back() : runs.front(), "rPr"));
    if (!line.empty()) add_line(np, {}, line, look);
    if (auto end = child(like, "endParaRPr")) np.append_copy(end);
    return np;
}

// Breaks paragraph `p` at byte `at` of its text: what follows goes on in a
// copy of it, with its properties, runs and links. Null, with nothing done,
// when `at` falls inside a field.
pugi::xml_node split_paragraph(pugi::xml_node p, std::size_t at) {
    std::string text, same;
    const auto pieces = pieces_of(p, text);
    // This test comes before the copy is made, so a refusal leaves the document untouched and the
    // caller can take another way.
    for (auto& x : pieces)
        if (x.is("fld") && x.start < at && at < x.end) return {};
    auto np = p.parent().insert_copy_after(p, p);
    // The copy is read before either paragraph is edited, so piece k of one corresponds to piece k
    // of the other. That is what allows one index to serve both below.
    const auto copies = pieces_of(np, same);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto& x = pieces[k];
        // With runs "ab" and "cd" and `at` 3, "ab" is dropped from the copy, and "cd" straddles
        // the place and is cut into "c" here and "d" there. An empty piece stays on the side its
        // offset falls on and at the very place goes to the second paragraph.
        if (x.start == x.end ? x.start < at : x.end <= at) {
            np.remove_child(copies[k].node);
        } else if (x.start >= at) {
            p.remove_child(x.node);
        } else {
            set_run_text(x.node, text.substr(x.start, at - x.start));
            set_run_text(copies[k].node, text.substr(at, x.end - at));
        }
    }
    return np;
}

// Moves the runs of `q` to the end of `p`, and removes `q`.
void join_paragraphs(pugi::xml_node p, pugi::xml_node q) {
    std::string text;
    const auto end = child(p, "endParaRPr");
    // pieces_of() has finished its list before the first move, so moving nodes does not disturb
    // the walk. They go before p's end properties; the properties of `q` are lost with it, so the
    // joined paragraph looks like the first.
    for (auto& x : pieces_of(q, text)) end ? p.insert_move_before(x.node, end) : p.append_move(x.node);
    q.parent().remove_child(q);
}

}  // namespace

void TextFrame::set_text(const std::string& utf8) {
    const std::string s = clean_text(utf8);
    if (s == text()) return;  // nothing to change, nothing to write
    const auto lines = split_at(s, '\n');
    if (lines.size() == 1 && lines[0].empty()) return clear();  // emptied: the first paragraph's look stays
    auto b = ensure_body();
    const auto paragraphs = children(b->x, "p");
    std::vector<std::string> was;
    // The old texts have the same index as `paragraphs`, which is what the `was` of the steps
    // refers to. The handles stay valid through the loop because paragraphs marked as removed are
    // taken out at its end.
    for (auto p : paragraphs) was.push_back(Paragraph{mk(p, b->part)}.text());
    const auto steps = align_lines(was, lines);
    pugi::xml_node last;  // the paragraph the next added one follows
    auto add_after_last = [&](const std::string& line) {
        // The new line is placed right behind `last` and becomes `last` itself, so a series of
        // added lines keeps its order. If `last` ends the body, add_paragraph_like() gets null and
        // puts the line at the body's end.
        last = add_paragraph_like(b->x, last.next_sibling(), last, true, line);
    };
    std::vector<pugi::xml_node> gone;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const auto& st = steps[k];
        switch (st.kind) {
            case LineStep::kept:
                last = paragraphs[st.was];
                merge_paragraph(last, lines[st.now]);
                break;
            case LineStep::split:
                last = paragraphs[st.was];
                // The second half becomes `last`, because the next added line belongs behind it.
                // When the break falls in a field, the paragraph is rewritten to the first line
                // and the second is added as a new paragraph.
                if (auto second = split_paragraph(last, lines[st.now].size())) {
                    last = second;
                } else {
                    merge_paragraph(last, lines[st.now]);
                    add_after_last(lines[st.now + 1]);
                }
                break;
            case LineStep::joined:
                last = paragraphs[st.was];
                join_paragraphs(last, paragraphs[st.was + 1]);
                break;
            case LineStep::removed:
                // The removal is put off, since a paragraph that goes may still be the place
                // before which a first line is put, or the model for its look.
                gone.push_back(paragraphs[st.was]);
                break;
            case LineStep::added:
                if (last) {
                    add_after_last(lines[st.now]);
                } else {
                    // Before every paragraph that stays: like the first of them.
                    pugi::xml_node like;
                    // Looks ahead for the next step that keeps an old paragraph, split or joined
                    // ones included. If none is kept, the first old paragraph serves as the model.
                    for (std::size_t n = k + 1; n < steps.size() && !like; ++n)
                        if (steps[n].kind != LineStep::removed && steps[n].kind != LineStep::added)
                            like = paragraphs[steps[n].was];
                    if (!like && !paragraphs.empty()) like = paragraphs.front();
                    last = add_paragraph_like(b->x, paragraphs.empty() ? pugi::xml_node() : paragraphs.front(), like,
                                              false, lines[st.now]);
                }
                break;
        }
    }
    for (auto g : gone) b->x.remove_child(g);
    mark(b);
}

// The new paragraph takes the element name, prefix included, of the last one and goes directly
// behind it. It is bare: no properties are copied from its neighbour.
Paragraph TextFrame::add_paragraph() {
    auto b = ensure_body();
    auto ps = children(b->x, "p");
    pugi::xml_node p = ps.empty() ? insert_fragment(b->x, child(b->x, "extLst"), "<a:p/>")
                                  : b->x.insert_child_after(ps.back().name(), ps.back());
    mark(b);
    return Paragraph{mk(p, b->part)};
}

// ---- click actions ----

ActionSetting::ActionSetting(const RunProperties& rPr, const Shape& shape) {
    // Without properties or a slide behind the shape the setting keeps its defaults. The
    // relationship is looked up in the shape's own part, so `rPr` must come from a run of that
    // shape.
    if (!rPr.node() || !shape.part_) return;
    auto hl = child(rPr.node()->x, "hlinkClick");
    hyperlink_ = hyperlink_of(*shape.part_->pkg, shape.node_->part, hl);
    action_ = action_of(hl, hyperlink_.address().has_value());
}

PP_ACTION ActionSetting::action() const { return action_; }
Hyperlink ActionSetting::hyperlink() const { return hyperlink_; }

// ---- shapes ----

std::string Shape::name() const { return cnvpr(node_->x).attribute("name").value(); }

// Throws when the shape has no cNvPr, as there is no place to keep a name. The text is cleaned
// first, so bad UTF-8 throws before anything is changed.
void Shape::set_name(const std::string& utf8) {
    std::string s = clean_text(utf8);
    auto c = cnvpr(node_->x);
    if (!c) throw Error("The element has no name to set.");
    auto a = c.attribute("name");
    if (!a) a = c.append_attribute("name");
    a.set_value(s.c_str());
    mark(node_);
}

// A missing id reads as 0, while a negative one or one above 32 bits throws instead of being cut
// down to another shape's number.
std::uint32_t Shape::shape_id() const {
    auto a = cnvpr(node_->x).attribute("id");
    std::int64_t v = parse_i64(a.as_string("0"), "a shape id");
    if (v < 0 || v > 0xFFFFFFFFll) throw Error("The document holds an out-of-range shape id.");
    return static_cast<std::uint32_t>(v);
}

// The order of the tests matters, since several can hold for one shape. A text box that fills a
// placeholder is reported as PLACEHOLDER, and a text box is recognised before its geometry is
// looked at.
ShapeType Shape::shape_type() const {
    auto n = node_->x;
    auto l = local(n);
    if (l == "grpSp") return ShapeType::GROUP;
    if (l == "contentPart") return ShapeType::CONTENT_PART;
    if (l == "cxnSp") return ShapeType::LINE;
    // A table or chart says more about itself than the placeholder it fills.
    if (l == "graphicFrame" && has_table()) return ShapeType::TABLE;
    if (l == "graphicFrame" && has_chart()) return ShapeType::CHART;
    if (ph_of(n)) return ShapeType::PLACEHOLDER;
    if (l == "sp") {
        if (std::string_view(child(nv_props(n), "cNvSpPr").attribute("txBox").value()) == "1") return ShapeType::TEXT_BOX;
        if (child(child(n, "spPr"), "custGeom")) return ShapeType::FREEFORM;
        return ShapeType::AUTO_SHAPE;
    }
    if (l == "pic") {
        auto nvpr = child(nv_props(n), "nvPr");
        for (auto c = nvpr.first_child(); c; c = c.next_sibling()) {
            auto cl = c.type() == pugi::node_element ? local(c) : std::string_view();
            // A film or sound is stored as a picture with a media element in its non-visual
            // properties. Newer files may name it just in an extension, which the search for
            // "media" below finds.
            if (cl == "videoFile" || cl == "audioFile" || cl == "quickTimeFile" || cl == "wavAudioFile" || cl == "audioCd")
                return ShapeType::MEDIA;
        }
        if (descendant(child(nvpr, "extLst"), "media")) return ShapeType::MEDIA;
        return ShapeType::PICTURE;
    }
    if (l == "graphicFrame") {
        if (has_table()) return ShapeType::TABLE;
        if (has_chart()) return ShapeType::CHART;
        std::string uri = child(child(n, "graphic"), "graphicData").attribute("uri").value();
        if (type_suffix(uri) == "ole") return ShapeType::EMBEDDED_OLE_OBJECT;
        return ShapeType::GRAPHIC_FRAME;
    }
    return ShapeType::UNKNOWN;
}

// The group's own node serves as the tree, so positions read through the members are still in
// slide coordinates; groups_of() finds the way by climbing the parents.
ShapeTree Shape::shapes() const {
    if (local(node_->x) != "grpSp") throw Error("Only a group has member shapes.");
    return ShapeTree{node_, part_};
}

std::int64_t Shape::left() const { return geom(*this, LEFT); }
std::int64_t Shape::top() const { return geom(*this, TOP); }
std::int64_t Shape::width() const { return geom(*this, WIDTH); }
std::int64_t Shape::height() const { return geom(*this, HEIGHT); }
void Shape::set_left(std::int64_t v) { set_geom(*this, {{LEFT, v}}); }
void Shape::set_top(std::int64_t v) { set_geom(*this, {{TOP, v}}); }
void Shape::set_width(std::int64_t v) { set_geom(*this, {{WIDTH, v}}); }
void Shape::set_height(std::int64_t v) { set_geom(*this, {{HEIGHT, v}}); }
// The four values are set in one call, so they are checked together and written together. Four
// single setters could leave a shape half moved if a later one throws.
void Shape::set_geometry(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    set_geom(*this, {{LEFT, left}, {TOP, top}, {WIDTH, width}, {HEIGHT, height}});
}

// True for a shape that has no text body yet as well. text_frame() then returns a frame that knows
// its owner, and the body is made by the first write.
bool Shape::has_text_frame() const { return local(node_->x) == "sp"; }

bool Shape::has_chart() const {
    if (local(node_->x) != "graphicFrame") return false;
    auto gd = child(child(node_->x, "graphic"), "graphicData");
    // The type is taken from the uri or, failing that, from a chart element inside, so either sign
    // is enough.
    return type_suffix(gd.attribute("uri").value()) == "chart" || child(gd, "chart");
}

bool Shape::has_table() const { return local(node_->x) == "graphicFrame" && tbl_of(node_->x); }

TextFrame Shape::text_frame() const {
    if (local(node_->x) != "sp") throw Error("The element has no text.");
    auto tb = child(node_->x, "txBody");
    return TextFrame{tb ? mk(tb, node_->part) : nullptr, node_};
}

std::string Shape::text() const { return text_frame().text(); }

void Shape::set_text(const std::string& utf8) {
    if (local(node_->x) != "sp") throw Error("This element cannot hold text.");
    text_frame().set_text(utf8);
}

ClickAction Shape::click_action() const {
    auto hl = child(cnvpr(node_->x), "hlinkClick");
    if (!hl || !part_) return ClickAction();
    Hyperlink link = hyperlink_of(*part_->pkg, node_->part, hl);
    return ClickAction(action_of(hl, link.address().has_value()), link);
}

// Embedded bytes are preferred over a link. An embed id without a matching part falls through to
// the link, and with neither the result is empty.
std::optional<Image> Shape::image() const {
    if (local(node_->x) != "pic" || !part_) return std::nullopt;
    auto blip = child(child(node_->x, "blipFill"), "blip");
    if (!blip) return std::nullopt;
    Package& pkg = *part_->pkg;
    auto last = [](const std::string& n) {
        auto s = n.find_last_of('/');
        return s == std::string::npos ? n : n.substr(s + 1);
    };
    if (auto e = rattr(blip, "embed"); e && *e.value()) {
        if (Part* p = pkg.target(node_->part, e.value())) {
            Image img;
            // The bytes are copied, so the image stays usable after the shape or the document is
            // gone; each call copies them anew.
            img.blob.assign(p->bytes.begin(), p->bytes.end());
            img.content_type = p->content_type;
            img.filename = last(p->name);
            img.ext = picture_extension(p->content_type);
            return img;
        }
    }
    if (auto l = rattr(blip, "link"); l && *l.value()) {
        // A linked picture: its bytes live outside the document.
        if (const Rel* r = pkg.rels(node_->part).find(l.value())) {
            Image img;
            std::string t = r->target;
            img.filename = last(t);
            // For a linked picture just the file name is filled in. Callers can tell it by the
            // empty blob and must not take that for a damaged picture.
            return img;
        }
    }
    return std::nullopt;
}

std::string Shape::image_description() const { return cnvpr(node_->x).attribute("descr").value(); }

std::vector<AudioRef> Shape::get_audio() const {
    std::vector<AudioRef> out;
    if (!part_ || local(node_->x) == "grpSp") return out;
    Package& pkg = *part_->pkg;
    auto nvpr = child(nv_props(node_->x), "nvPr");
    std::set<std::string> seen;
    // Collects relationships to parts inside the package; external ones are passed over. `seen`
    // keeps the target once, since one sound is often named both by the media extension and by
    // audioFile.
    auto add = [&](pugi::xml_attribute a, bool need_audio_type) {
        if (!a || !*a.value()) return;
        const Rel* r = pkg.rels(node_->part).find(a.value());
        if (!r || r->external) return;
        Part* t = pkg.target(node_->part, *r);
        if (!t) return;
        if (need_audio_type && t->content_type.compare(0, 6, "audio/") != 0) return;
        if (seen.insert(r->target).second) out.push_back(AudioRef{r->target});
    };
    // The loop body runs once at most, since `m` is cleared after the first round. The media
    // extension is used for films too, so here the part's content type must begin with "audio/",
    // which the audio elements below do not need.
    for (auto m = nvpr.find_node([](pugi::xml_node c) { return local(c) == "media"; }); m; m = {}) add(rattr(m, "embed"), true);
    if (auto af = child(nvpr, "audioFile")) {
        add(rattr(af, "embed"), false);
        add(rattr(af, "link"), false);
    }
    if (auto wf = child(nvpr, "wavAudioFile")) add(rattr(wf, "embed"), false);
    return out;
}

bool Shape::has_audio() const { return local(node_->x) != "grpSp" && !get_audio().empty(); }

Table Shape::table() const {
    auto t = local(node_->x) == "graphicFrame" ? tbl_of(node_->x) : pugi::xml_node();
    if (!t) throw Error("The element is not a table.");
    return Table{mk(t, node_->part)};
}

bool Shape::is_placeholder() const { return bool(ph_of(node_->x)); }

// An absent idx reads as 0, the default of the format, whereas an empty result means that the
// shape is no placeholder.
std::optional<std::uint32_t> Shape::placeholder_idx() const {
    auto ph = ph_of(node_->x);
    if (!ph) return std::nullopt;
    std::int64_t v = parse_i64(ph.attribute("idx").as_string("0"), "a placeholder index");
    if (v < 0 || v > 0xFFFFFFFFll) throw Error("The document holds an out-of-range placeholder index.");
    return static_cast<std::uint32_t>(v);
}

// Removes the shape and what would be left pointless without it: emptied groups around it and
// timing entries that name the removed ids. Afterwards this handle and others to nodes inside the
// shape must not be used.
void Shape::delete_shape() {
    auto n = node_->x;
    if (!n.parent()) throw Error("The element was deleted already.");
    // The root has to be found while `n` is still attached, because the timing is cleaned after
    // the removal.
    auto slide_root = root_element(n);
    std::set<std::string> ids;
    auto take = [&](pugi::xml_node gone) {
        // The other branch of an alternative shows the same thing: both go.
        auto pl = local(gone.parent());
        if (pl == "Fallback" || pl == "Choice") gone = gone.parent().parent();
        // The ids are gathered before the removal frees the nodes. Deleting a group collects the
        // ids of its members as well, and deleting an alternative those of both branches.
        for (auto c : gone.select_nodes(".//*")) {
            auto e = c.node();
            if (local(e) == "cNvPr") ids.insert(trimmed_id(e.attribute("id").value()));
        }
        auto container = gone.parent();
        container.remove_child(gone);
        return container;
    };
    auto container = take(n);
    // A group left without members goes as well.
    while (local(container) == "grpSp") {
        // Emptiness is judged by collect(), so a group that still has its own properties but no
        // shape counts as empty. Each round moves to the parent, and groups nested around a single
        // shape disappear together.
        std::vector<pugi::xml_node> members;
        collect(container, members);
        if (!members.empty()) break;
        container = take(container);
    }
    // A cNvPr without an id left an empty string here, which would match timing entries that have
    // no spid.
    ids.erase("");
    forget_in_timing(slide_root, ids);
    mark(node_);
}

bool Shape::operator==(const Shape& o) const { return node_ && o.node_ && node_->x == o.node_->x; }

// ---- shape trees ----

std::size_t ShapeTree::size() const {
    std::vector<pugi::xml_node> v;
    collect(node_->x, v);
    return v.size();
}

Shape ShapeTree::operator[](std::size_t i) const {
    std::vector<pugi::xml_node> v;
    // Each access gathers the list again, so an index is good until the tree changes, and a loop
    // over indexes costs a full walk per step. all() makes one walk for the whole list.
    collect(node_->x, v);
    if (i >= v.size()) throw Error("There is no element " + std::to_string(i + 1) + ".");
    return Shape{mk(v[i], node_->part), part_};
}

std::vector<Shape> ShapeTree::all() const {
    std::vector<pugi::xml_node> v;
    collect(node_->x, v);
    std::vector<Shape> out;
    out.reserve(v.size());
    for (auto n : v) out.push_back(Shape{mk(n, node_->part), part_});
    return out;
}

namespace detail {

// Any node of the slide will do, as the search covers its whole tree, including both branches of
// alternatives and members of groups that collect() would not show.
std::uint32_t next_shape_id(pugi::xml_node any) {
    std::uint64_t max = 0;
    std::set<std::uint64_t> used;
    auto root = root_element(any);
    // Visits the nodes in document order without recursion: down to the first child if there is
    // one, else up until a node has a next sibling. Reaching the root again ends the walk.
    for (auto it = root.first_child(); it;) {
        if (it.type() == pugi::node_element && local(it) == "cNvPr") {
            std::uint64_t v = 0;
            std::string_view s = it.attribute("id").value();
            auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            // Ids that are no number or overflow are left out. Digits followed by other characters
            // count by their leading number, which at worst leaves an id unused.
            if (r.ec == std::errc()) {
                max = std::max(max, v);
                used.insert(v);
            }
        }
        if (it.first_child()) it = it.first_child();
        else {
            while (it && !it.next_sibling() && it != root) it = it.parent();
            if (!it || it == root) break;
            it = it.next_sibling();
        }
    }
    // Normally one above the largest id, so 2, 3 and 7 give 8 and freed ids are not handed out at
    // once. When the largest is too near the 32-bit limit, the smallest unused id from 1 is taken;
    // that loop ends when `id` wraps to 0.
    if (max < 0xFFFFFFFEull) return static_cast<std::uint32_t>(max + 1);
    for (std::uint32_t id = 1; id; ++id)
        if (!used.count(id)) return id;
    throw Error("The slide has no free element id left.");
}

// The tag is passed with its prefix, "a:xfrm" for shapes and "p:xfrm" for graphic frames.
// Positions may be negative down to -LIMIT, sizes start at 0; an exception here comes while the
// XML is still a string, before the slide is touched.
std::string xfrm_xml(const char* tag, Length l, Length t, Length w, Length h) {
    constexpr std::int64_t LIMIT = 27273042316900;
    for (auto v : {l.emu(), t.emu()})
        if (v > LIMIT || v < -LIMIT) throw Error("The position is out of range.");
    for (auto v : {w.emu(), h.emu()})
        if (v > LIMIT || v < 0) throw Error("The size is out of range.");
    return std::string("<") + tag + "><a:off x=\"" + std::to_string(l.emu()) + "\" y=\"" + std::to_string(t.emu()) +
           "\"/><a:ext cx=\"" + std::to_string(w.emu()) + "\" cy=\"" + std::to_string(h.emu()) + "\"/></" + tag + ">";
}

}  // namespace detail

namespace {

// The preset shapes that get a telling name. The names become part of the shape's name in the
// file, so changing one affects new shapes and not those already saved.
const std::pair<const char*, const char*> PRESET_NAMES[] = {
    {"rect", "Rectangle"},         {"roundRect", "Rounded Rectangle"}, {"ellipse", "Oval"},
    {"triangle", "Isosceles Triangle"}, {"rtTriangle", "Right Triangle"}, {"diamond", "Diamond"},
    {"pentagon", "Pentagon"},      {"hexagon", "Hexagon"},            {"rightArrow", "Right Arrow"},
    {"leftArrow", "Left Arrow"},   {"upArrow", "Up Arrow"},           {"downArrow", "Down Arrow"},
    {"star5", "5-Point Star"},     {"heart", "Heart"},                {"smileyFace", "Smiley Face"},
    {"cloud", "Cloud"},
};

// Preset names that are accepted but get the plain label "Shape". The table is just searched for a
// match, so neither order nor repeated entries matter, and a name in PRESET_NAMES does not reach
// it.
const char* const OTHER_PRESETS[] = {
    "line", "lineInv", "parallelogram", "trapezoid", "nonIsoscelesTrapezoid", "heptagon", "octagon", "decagon",
    "dodecagon", "star4", "star6", "star7", "star8", "star10", "star12", "star16", "star24", "star32",
    "round1Rect", "round2SameRect", "round2DiagRect", "snipRoundRect", "snip1Rect", "snip2SameRect",
    "snip2DiagRect", "plaque", "teardrop", "homePlate", "chevron", "pieWedge", "pie", "blockArc", "donut",
    "noSmoking", "upDownArrow", "leftRightArrow", "leftUpArrow", "leftRightUpArrow", "quadArrow",
    "leftArrowCallout", "rightArrowCallout", "upArrowCallout", "downArrowCallout", "leftRightArrowCallout",
    "upDownArrowCallout", "quadArrowCallout", "bentArrow", "uturnArrow", "circularArrow", "leftCircularArrow",
    "leftRightCircularArrow", "curvedRightArrow", "curvedLeftArrow", "curvedUpArrow", "curvedDownArrow",
    "swooshArrow", "cube", "can", "lightningBolt", "sun", "moon", "arc", "bracketPair", "bracePair",
    "plaqueTabs", "chartPlus", "chartStar", "chartX", "squareTabs", "cornerTabs", "frame", "halfFrame",
    "corner", "diagStripe", "chord", "funnel", "gear6", "gear9", "irregularSeal1", "irregularSeal2",
    "leftBracket", "rightBracket", "leftBrace", "rightBrace", "mathPlus", "mathMinus", "mathMultiply",
    "mathDivide", "mathEqual", "mathNotEqual", "bentUpArrow", "stripedRightArrow", "notchedRightArrow",
    "wedgeRectCallout", "wedgeRoundRectCallout", "wedgeEllipseCallout", "cloudCallout", "borderCallout1",
    "borderCallout2", "borderCallout3", "accentCallout1", "accentCallout2", "accentCallout3", "callout1",
    "callout2", "callout3", "accentBorderCallout1", "accentBorderCallout2", "accentBorderCallout3",
    "ribbon", "ribbon2", "ellipseRibbon", "ellipseRibbon2", "leftRightRibbon", "verticalScroll",
    "horizontalScroll", "wave", "doubleWave", "plus", "flowChartProcess", "flowChartDecision",
    "flowChartInputOutput", "flowChartPredefinedProcess", "flowChartInternalStorage", "flowChartDocument",
    "flowChartMultidocument", "flowChartTerminator", "flowChartPreparation", "flowChartManualInput",
    "flowChartManualOperation", "flowChartConnector", "flowChartPunchedCard", "flowChartPunchedTape",
    "flowChartSummingJunction", "flowChartOr", "flowChartCollate", "flowChartSort", "flowChartExtract",
    "flowChartMerge", "flowChartOfflineStorage", "flowChartOnlineStorage", "flowChartMagneticTape",
    "flowChartMagneticDisk", "flowChartMagneticDrum", "flowChartDisplay", "flowChartDelay",
    "flowChartAlternateProcess", "flowChartOffpageConnector", "actionButtonBlank", "actionButtonHome",
    "actionButtonHelp", "actionButtonInformation", "actionButtonForwardNext", "actionButtonBackPrevious",
    "actionButtonEnd", "actionButtonBeginning", "actionButtonReturn", "actionButtonDocument",
    "actionButtonSound", "actionButtonMovie", "foldedCorner", "bevel", "smileyFace", "verticalScroll",
    "doubleWave", "straightConnector1", "bentConnector2", "bentConnector3", "bentConnector4",
    "bentConnector5", "curvedConnector2", "curvedConnector3", "curvedConnector4", "curvedConnector5",
    "rtTriangle", "upDownArrowCallout"};

Shape append_shape(const ShapeTree& tree, const std::string& xml) {
    // Goes behind the present shapes, and so in front of them on the slide, but before extLst,
    // which has to be the last child.
    auto n = insert_fragment(tree.node_->x, child(tree.node_->x, "extLst"), xml);
    mark(tree.node_);
    return Shape{mk(n, tree.node_->part), tree.part_};
}

}  // namespace

Shape ShapeTree::add_shape(const std::string& prst, Length left, Length top, Length width, Length height) {
    std::string label;
    for (auto& [p, n] : PRESET_NAMES)
        if (prst == p) label = n;
    if (label.empty())
        for (auto* p : OTHER_PRESETS)
            if (prst == p) label = "Shape";
    if (label.empty()) throw Error("Unknown shape type: " + prst);
    // The name carries the id less one: with a largest id of 4 on the slide, a new "rect" gets id
    // 5 and the name "Rectangle 4". The slide's own tree usually holds id 1, so names start at 1.
    std::uint32_t id = next_shape_id(node_->x);
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + xml_escape(label) + " " +
                      std::to_string(id - 1) + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
                      xfrm_xml("a:xfrm", left, top, width, height) + "<a:prstGeom prst=\"" + xml_escape(prst) +
                      "\"><a:avLst/></a:prstGeom></p:spPr><p:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/></a:schemeClr></a:lnRef>"
                      "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:effectRef>"
                      "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style><p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/>"
                      "<a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody></p:sp>";
    return append_shape(*this, xml);
}

Shape ShapeTree::add_textbox(Length left, Length top, Length width, Length height) {
    std::uint32_t id = next_shape_id(node_->x);
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"TextBox " + std::to_string(id - 1) +
                      "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm_xml("a:xfrm", left, top, width, height) +
                      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"/>"
                      "<a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody></p:sp>";
    return append_shape(*this, xml);
}

Shape ShapeTree::add_table(std::size_t rows, std::size_t cols, Length left, Length top, Length width, Length height) {
    if (rows == 0 || cols == 0) throw Error("A table needs at least one row and one column.");
    // The single limits are tested before the product, which thus cannot overflow: at that point
    // it is at most 1000 * 1000.
    if (rows > 1000 || cols > 1000 || rows * cols > 100000) throw Error("The table is too large.");
    std::uint32_t id = next_shape_id(node_->x);
    // Integer division leaves a remainder, which the last column and row take up below. A width of
    // 100 over 3 columns gives 33, 33 and 34, so the grid adds up to the frame's width.
    std::int64_t cw = width.emu() / static_cast<std::int64_t>(cols), rh = height.emu() / static_cast<std::int64_t>(rows);
    std::string xml = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Table " +
                      std::to_string(id - 1) +
                      "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>" +
                      xfrm_xml("p:xfrm", left, top, width, height) +
                      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
                      "<a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}</a:tableStyleId></a:tblPr><a:tblGrid>";
    for (std::size_t c = 0; c < cols; ++c)
        xml += "<a:gridCol w=\"" + std::to_string(c + 1 == cols ? width.emu() - cw * static_cast<std::int64_t>(cols - 1) : cw) + "\"/>";
    xml += "</a:tblGrid>";
    std::string cell = "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody><a:tcPr/></a:tc>";
    for (std::size_t r = 0; r < rows; ++r) {
        xml += "<a:tr h=\"" + std::to_string(r + 1 == rows ? height.emu() - rh * static_cast<std::int64_t>(rows - 1) : rh) + "\">";
        for (std::size_t c = 0; c < cols; ++c) xml += cell;
        xml += "</a:tr>";
    }
    xml += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    return append_shape(*this, xml);
}

// ---- slides: shapes and placeholders ----

ShapeTree Slide::shapes() const {
    auto tree = child(child(part_->pkg->xml(part_->part).document_element(), "cSld"), "spTree");
    if (!tree) throw Error("The slide is damaged: it has no shape list.");
    return ShapeTree{mk(tree, part_->part), part_};
}

std::vector<Shape> Slide::placeholders() const {
    std::vector<Shape> v;
    for (auto& s : shapes().all())
        if (s.is_placeholder()) v.push_back(s);
    return v;
}

// Compares with the idx of each placeholder, where a missing one counts as 0, and returns the
// first match in document order. An unreadable idx on an earlier placeholder makes the search
// throw.
Shape Slide::placeholder(std::uint32_t idx) const {
    for (auto& s : placeholders())
        if (s.placeholder_idx() == idx) return s;
    throw Error("The slide has no placeholder " + std::to_string(idx) + ".");
}

// ---- tables ----

std::string Cell::text() const {
    auto tb = child(node_->x, "txBody");
    return tb ? TextFrame{mk(tb, node_->part)}.text() : std::string();
}

void Cell::set_text(const std::string& utf8) {
    auto tb = child(node_->x, "txBody");
    // A missing text body goes first in the cell, because the cell's properties have to follow it.
    if (!tb) tb = insert_fragment(node_->x, node_->x.first_child(), "<a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody>");
    TextFrame{mk(tb, node_->part)}.set_text(utf8);
}

// Rows are counted by their elements but columns by the grid. A damaged row may hold fewer cells
// than the grid has columns, which is why cell() checks against the row itself.
std::size_t Table::rows() const { return children(node_->x, "tr").size(); }
std::size_t Table::columns() const { return children(child(node_->x, "tblGrid"), "gridCol").size(); }

Cell Table::cell(std::size_t row, std::size_t col) const {
    auto trs = children(node_->x, "tr");
    if (row >= trs.size()) throw Error("The table has no row " + std::to_string(row + 1) + ".");
    auto cells = tcs(trs[row]);
    if (col >= cells.size()) throw Error("The table has no column " + std::to_string(col + 1) + ".");
    return Cell{mk(cells[col], node_->part)};
}

namespace {

const char* const EMPTY_TC = "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody><a:tcPr/></a:tc>";

// Climbs from the table over graphicData and graphic to the frame. The frame's size is kept apart
// from the row heights and column widths, so code that changes those has to change it as well.
pugi::xml_node frame_ext(pugi::xml_node tbl) {
    auto frame = tbl.parent().parent().parent();
    return child(child(frame, "xfrm"), "ext");
}

// A missing or unreadable size is left alone, since the table can be changed without it. The
// result does not go below 0: a frame of 100 shrunk by 150 ends at 0.
void grow(pugi::xml_node ext, const char* at, std::int64_t by) {
    if (!ext) return;
    std::int64_t v = 0;
    try {
        v = parse_coord(ext.attribute(at), "a table size", true);
    } catch (const Error&) {
        return;
    }
    ext.attribute(at).set_value(std::to_string(std::max<std::int64_t>(0, v + by)).c_str());
}

// An unreadable number counts as absent, so one bad attribute does not stop a change to the table.
// Callers choose the default that means "no merge": 1 for spans and 0 for merge flags.
std::int64_t int_attr(pugi::xml_node n, const char* a, std::int64_t dflt) {
    auto at = n.attribute(a);
    if (!at) return dflt;
    try {
        return parse_i64(at.value(), "a table value");
    } catch (const Error&) {
        return dflt;
    }
}

}  // namespace

void Table::add_row(std::size_t index) {
    auto trs = children(node_->x, "tr");
    if (index > trs.size()) throw Error("The table has no row position " + std::to_string(index + 1) + ".");
    std::size_t cols = columns();
    // The new row takes the height of the row above its place, or of the first row when it goes on
    // top. A negative height is raised to 0.
    auto like = trs.empty() ? pugi::xml_node() : trs[index > 0 ? index - 1 : 0];
    std::int64_t h = like ? std::max<std::int64_t>(0, int_attr(like, "h", 370840)) : 370840;
    std::string xml = "<a:tr h=\"" + std::to_string(h) + "\">";
    for (std::size_t c = 0; c < cols; ++c) xml += EMPTY_TC;
    xml += "</a:tr>";
    auto tr = insert_fragment(node_->x, index < trs.size() ? trs[index] : child(node_->x, "extLst"), xml);
    // A vertical merge that spans the new row's place spans the new row too.
    auto cells = tcs(tr);
    for (std::size_t c = 0; c < cols && index > 0; ++c) {
        for (std::size_t r = 0; r < index; ++r) {
            auto rc = tcs(trs[r]);
            if (c >= rc.size()) continue;
            std::int64_t span = int_attr(rc[c], "rowSpan", 1);
            // A merge from row r covers rows up to r + span - 1. With rowSpan 2 in row 0, a row
            // put at 1 lies inside (0 + 2 > 1): the span grows to 3 and the new cell is marked as
            // covered. At 2 it lies below, and nothing changes.
            if (span > 1 && static_cast<std::int64_t>(r) + span > static_cast<std::int64_t>(index)) {
                rc[c].attribute("rowSpan").set_value(std::to_string(span + 1).c_str());
                cells[c].append_attribute("vMerge") = "1";
            }
        }
    }
    grow(frame_ext(node_->x), "cy", h);
    mark(node_);
}

void Table::remove_row(std::size_t index) {
    auto trs = children(node_->x, "tr");
    if (index >= trs.size()) throw Error("The table has no row " + std::to_string(index + 1) + ".");
    if (trs.size() == 1) throw Error("A table needs at least one row.");
    auto cells = tcs(trs[index]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::int64_t span = int_attr(cells[c], "rowSpan", 1);
        // The removed row starts a merge that goes on below. With a rowSpan of 3, the cell beneath
        // loses its vMerge and gets rowSpan 2; with a span of 2 it becomes a plain cell, since a
        // span of 1 is not written.
        if (span > 1 && index + 1 < trs.size()) {
            // The merged cell's text moves to the row below, which now starts the merge.
            auto below = tcs(trs[index + 1]);
            if (c < below.size()) {
                auto b = below[c];
                b.remove_attribute("vMerge");
                if (span - 1 > 1) b.append_attribute("rowSpan") = std::to_string(span - 1).c_str();
                if (auto tb = child(cells[c], "txBody")) {
                    if (auto old = child(b, "txBody")) b.remove_child(old);
                    b.prepend_copy(tb);
                }
            }
        } else if (int_attr(cells[c], "vMerge", 0) == 1) {
            // The removed cell was covered by a merge from above. The nearest cell upward with a
            // span above 1 is taken as its start and shortened by one, and a span that falls to 1
            // is dropped.
            for (std::size_t r = index; r-- > 0;) {
                auto rc = tcs(trs[r]);
                if (c < rc.size() && int_attr(rc[c], "rowSpan", 1) > 1) {
                    std::int64_t s = int_attr(rc[c], "rowSpan", 1) - 1;
                    if (s > 1) rc[c].attribute("rowSpan").set_value(std::to_string(s).c_str());
                    else rc[c].remove_attribute("rowSpan");
                    break;
                }
            }
        }
    }
    // The height is read before the row is removed, because the row's node is gone afterwards; the
    // frame then shrinks by it.
    std::int64_t h = int_attr(trs[index], "h", 0);
    node_->x.remove_child(trs[index]);
    grow(frame_ext(node_->x), "cy", -h);
    mark(node_);
}

void Table::add_column(std::size_t index) {
    auto grid = child(node_->x, "tblGrid");
    auto cols = children(grid, "gridCol");
    if (!grid || index > cols.size()) throw Error("The table has no column position " + std::to_string(index + 1) + ".");
    // The width comes from the column left of the new place, or from the first one when the new
    // column goes to the front. The frame grows by the same amount, so the other columns keep
    // their width.
    std::int64_t w = cols.empty() ? 914400 : std::max<std::int64_t>(0, int_attr(cols[index > 0 ? index - 1 : 0], "w", 914400));
    insert_fragment(grid, index < cols.size() ? cols[index] : pugi::xml_node(),
                    "<a:gridCol w=\"" + std::to_string(w) + "\"/>");
    for (auto tr : children(node_->x, "tr")) {
        auto cells = tcs(tr);
        // A row with fewer cells than the grid gets its new cell at the end, before extLst if it
        // has one.
        auto before = index < cells.size() ? cells[index] : child(tr, "extLst");
        auto tc = insert_fragment(tr, before, EMPTY_TC);
        // Inside a horizontal merge the new cell joins it.
        if (index > 0 && index < cells.size() && int_attr(cells[index], "hMerge", 0) == 1) {
            for (std::size_t c = index; c-- > 0;)
                if (int_attr(cells[c], "gridSpan", 1) > 1) {
                    cells[c].attribute("gridSpan").set_value(std::to_string(int_attr(cells[c], "gridSpan", 1) + 1).c_str());
                    tc.append_attribute("hMerge") = "1";
                    break;
                }
        }
    }
    grow(frame_ext(node_->x), "cx", w);
    mark(node_);
}

void Table::remove_column(std::size_t index) {
    auto grid = child(node_->x, "tblGrid");
    auto cols = children(grid, "gridCol");
    if (index >= cols.size()) throw Error("The table has no column " + std::to_string(index + 1) + ".");
    if (cols.size() == 1) throw Error("A table needs at least one column.");
    // Read before the grid column is removed, for the frame has to shrink by this width at the
    // end.
    std::int64_t w = int_attr(cols[index], "w", 0);
    grid.remove_child(cols[index]);
    for (auto tr : children(node_->x, "tr")) {
        auto cells = tcs(tr);
        if (index >= cells.size()) continue;
        auto tc = cells[index];
        std::int64_t span = int_attr(tc, "gridSpan", 1);
        // Mirrors remove_row() sideways: the next cell takes over the start of the merge together
        // with the text. The text body is put first in that cell, where the schema wants it, after
        // its own has been removed.
        if (span > 1 && index + 1 < cells.size()) {
            auto next = cells[index + 1];
            next.remove_attribute("hMerge");
            if (span - 1 > 1) next.append_attribute("gridSpan") = std::to_string(span - 1).c_str();
            if (auto tb = child(tc, "txBody")) {
                if (auto old = child(next, "txBody")) next.remove_child(old);
                next.prepend_copy(tb);
            }
        } else if (int_attr(tc, "hMerge", 0) == 1) {
            // A covered cell that goes shortens its merge, whose start is the nearest cell to the
            // left with a span above 1. The cell itself is removed after both cases, as its
            // attributes and text are needed until then.
            for (std::size_t c = index; c-- > 0;)
                if (int_attr(cells[c], "gridSpan", 1) > 1) {
                    std::int64_t s = int_attr(cells[c], "gridSpan", 1) - 1;
                    if (s > 1) cells[c].attribute("gridSpan").set_value(std::to_string(s).c_str());
                    else cells[c].remove_attribute("gridSpan");
                    break;
                }
        }
        tr.remove_child(tc);
    }
    grow(frame_ext(node_->x), "cx", -w);
    mark(node_);
}

}  // namespace pptx
