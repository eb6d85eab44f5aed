// Sections of a saved deck, written and read at the XML level, in a short
// text form: slide names separated by blanks, sections by '|'. "a b|c|" is
// slides a and b in the first section, c in the second and an empty third.
// Slides are told apart by their names.
#pragma once

#include <pugixml.hpp>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pptx/pptx.h"

namespace decktest {

inline std::string zip_member(const std::string& path, const std::string& member) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("cannot open " + path);
    zip_stat_t st;
    zip_file_t* f = zip_stat(z, member.c_str(), 0, &st) == 0 ? zip_fopen(z, member.c_str(), 0) : nullptr;
    if (!f) {
        zip_discard(z);
        throw std::runtime_error(member + " is missing from " + path);
    }
    std::string data(st.size, '\0');
    const bool whole = zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_fclose(f);
    zip_discard(z);
    if (!whole) throw std::runtime_error("cannot read " + member);
    return data;
}

inline void replace_zip_member(const std::string& path, const std::string& member, const std::string& data) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), 0, &err);
    if (!z) throw std::runtime_error("cannot open " + path);
    void* copy = std::malloc(data.size() + 1);
    std::memcpy(copy, data.data(), data.size());
    zip_source_t* s = zip_source_buffer(z, copy, data.size(), 1);
    if (!s || zip_file_add(z, member.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0 || zip_close(z) != 0) {
        if (s) zip_source_free(s);
        zip_discard(z);
        throw std::runtime_error("cannot write " + member);
    }
}

inline std::map<std::string, std::uint32_t> ids_by_name(const std::string& path) {
    pptx::Presentation p(path);
    std::map<std::string, std::uint32_t> ids;
    for (std::size_t i = 0; i < p.slides().size(); ++i) ids[p.slides()[i].name()] = p.slides()[i].slide_id();
    return ids;
}

// Gives a saved deck of named slides the sections of `layout`; a name that is
// no slide's stands for an id that names no slide (99999).
inline void write_sections(const std::string& path, const std::string& layout) {
    const auto ids = ids_by_name(path);
    std::string xml = "<p14:sectionLst xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\">";
    std::stringstream sections(layout + "|");
    std::string section;
    for (int n = 1; std::getline(sections, section, '|'); ++n) {
        xml += "<p14:section name=\"Section " + std::to_string(n) + "\" id=\"{00000000-0000-0000-0000-00000000000" +
               std::to_string(n % 10) + "}\"><p14:sldIdLst>";
        std::stringstream names(section);
        std::string name;
        while (names >> name) {
            auto it = ids.find(name);
            xml += "<p14:sldId id=\"" + std::to_string(it == ids.end() ? 99999u : it->second) + "\"/>";
        }
        xml += "</p14:sldIdLst></p14:section>";
    }
    xml += "</p14:sectionLst>";
    pugi::xml_document doc;
    const std::string member = "ppt/presentation.xml";
    if (!doc.load_string(zip_member(path, member).c_str())) throw std::runtime_error("bad presentation part");
    auto root = doc.document_element();
    auto ext_list = root.child("p:extLst");
    if (!ext_list) ext_list = root.append_child("p:extLst");
    auto ext = ext_list.append_child("p:ext");
    ext.append_attribute("uri") = "{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";
    pugi::xml_document frag;
    frag.load_string(xml.c_str());
    ext.append_copy(frag.document_element());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    replace_zip_member(path, member, out.str());
}

// The sections of a saved deck in the short form; an unnamed slide reads
// "_", an id that names no slide "#<id>".
inline std::string sections(const std::string& path) {
    std::map<std::uint32_t, std::string> names;
    {
        pptx::Presentation p(path);
        for (std::size_t i = 0; i < p.slides().size(); ++i)
            names[p.slides()[i].slide_id()] = p.slides()[i].name().empty() ? "_" : p.slides()[i].name();
    }
    pugi::xml_document doc;
    if (!doc.load_string(zip_member(path, "ppt/presentation.xml").c_str())) throw std::runtime_error("bad presentation part");
    std::string out;
    bool first_section = true;
    for (auto sec : doc.select_nodes("//*[local-name()='sectionLst']/*[local-name()='section']")) {
        if (!first_section) out += "|";
        first_section = false;
        bool first_slide = true;
        for (auto id : sec.node().select_nodes("*[local-name()='sldIdLst']/*[local-name()='sldId']")) {
            const std::uint32_t v = id.node().attribute("id").as_uint();
            if (!first_slide) out += " ";
            first_slide = false;
            out += names.count(v) ? names[v] : "#" + std::to_string(v);
        }
    }
    return out;
}

// The slide names of a layout in order, blank-separated.
inline std::string flat(const std::string& layout) {
    std::string spaced = layout, out, name;
    for (char& c : spaced)
        if (c == '|') c = ' ';
    std::stringstream names(spaced);
    while (names >> name) out += (out.empty() ? "" : " ") + name;
    return out;
}

// The slide names of a saved deck in order, blank-separated: what the
// sections must list once each, in this order.
inline std::string slide_order(const std::string& path) {
    pptx::Presentation p(path);
    std::string out;
    for (std::size_t i = 0; i < p.slides().size(); ++i) {
        const std::string name = p.slides()[i].name();
        out += (i ? " " : "") + (name.empty() ? "_" : name);
    }
    return out;
}

}  // namespace decktest
