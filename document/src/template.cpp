// The built-in template of a new document: one master, its theme and eleven layouts.
#include <array>

#include "internal.h"

namespace pptx::detail {

namespace {

// Each XML part starts with this. THEME does not contain it, so the caller puts it in front there
// too.
const char* const DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Starts with a space so that it can follow an element name directly, as in "<p:sldMaster" + NS.
// It binds the a, r and p prefixes; a part that used r:id without it would not be namespace-valid
// XML.
const char* const NS =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Ends in a dot: callers append the rest, such as "slideLayout+xml".
const char* const CT = "application/vnd.openxmlformats-officedocument.presentationml.";

// The master reaches into this by name: its clrMap turns tx1 into dk1 and bg1 into lt1, and
// "+mj-lt" in the text styles means the latin face of majorFont. phClr stands for the colour given
// by whatever refers to the style. The schema wants at least three entries in each list of
// fmtScheme, which is why the effect list repeats an empty one.
const char* const THEME = R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Vandrel">
<a:themeElements>
<a:clrScheme name="Vandrel">
<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="1F2A44"/></a:dk2><a:lt2><a:srgbClr val="E8EAED"/></a:lt2>
<a:accent1><a:srgbClr val="2E5EAA"/></a:accent1><a:accent2><a:srgbClr val="D9822B"/></a:accent2>
<a:accent3><a:srgbClr val="8C8C8C"/></a:accent3><a:accent4><a:srgbClr val="E3B505"/></a:accent4>
<a:accent5><a:srgbClr val="4F9BD9"/></a:accent5><a:accent6><a:srgbClr val="5A9E47"/></a:accent6>
<a:hlink><a:srgbClr val="1D4ED8"/></a:hlink><a:folHlink><a:srgbClr val="7C3AED"/></a:folHlink>
</a:clrScheme>
<a:fontScheme name="Vandrel">
<a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>
<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>
</a:fontScheme>
<a:fmtScheme name="Vandrel">
<a:fillStyleLst>
<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>
<a:solidFill><a:schemeClr val="phClr"><a:tint val="60000"/></a:schemeClr></a:solidFill>
<a:solidFill><a:schemeClr val="phClr"><a:shade val="80000"/></a:schemeClr></a:solidFill>
</a:fillStyleLst>
<a:lnStyleLst>
<a:ln w="6350" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln>
<a:ln w="12700" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln>
<a:ln w="19050" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln>
</a:lnStyleLst>
<a:effectStyleLst>
<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>
</a:effectStyleLst>
<a:bgFillStyleLst>
<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>
<a:solidFill><a:schemeClr val="phClr"><a:tint val="95000"/></a:schemeClr></a:solidFill>
<a:solidFill><a:schemeClr val="phClr"><a:shade val="90000"/></a:schemeClr></a:solidFill>
</a:bgFillStyleLst>
</a:fmtScheme>
</a:themeElements>
<a:objectDefaults/><a:extraClrSchemeLst/>
</a:theme>)";

// Goes into the master after its layout list, where the schema expects it. Sizes are in hundredths
// of a point, so the body levels are 28, 24 and 20 pt. The negative indent hangs the bullet to the
// left of the text: level 2 has its text at 685800 and its bullet at 685800 - 228600 = 457200.
// Keep the two values in step when changing a level.
const char* const TEXT_STYLES = R"(<p:txStyles>
<p:titleStyle><a:lvl1pPr algn="l" defTabSz="914400" rtl="0" eaLnBrk="1" latinLnBrk="0" hangingPunct="1"><a:lnSpc><a:spcPct val="90000"/></a:lnSpc><a:spcBef><a:spcPct val="0"/></a:spcBef><a:buNone/><a:defRPr sz="4400" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mj-lt"/><a:ea typeface="+mj-ea"/><a:cs typeface="+mj-cs"/></a:defRPr></a:lvl1pPr></p:titleStyle>
<p:bodyStyle>
<a:lvl1pPr marL="228600" indent="-228600" algn="l" defTabSz="914400"><a:lnSpc><a:spcPct val="90000"/></a:lnSpc><a:spcBef><a:spcPts val="1000"/></a:spcBef><a:buFont typeface="Arial"/><a:buChar char="&#8226;"/><a:defRPr sz="2800" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl1pPr>
<a:lvl2pPr marL="685800" indent="-228600" algn="l" defTabSz="914400"><a:lnSpc><a:spcPct val="90000"/></a:lnSpc><a:spcBef><a:spcPts val="500"/></a:spcBef><a:buFont typeface="Arial"/><a:buChar char="&#8226;"/><a:defRPr sz="2400" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl2pPr>
<a:lvl3pPr marL="1143000" indent="-228600" algn="l" defTabSz="914400"><a:lnSpc><a:spcPct val="90000"/></a:lnSpc><a:spcBef><a:spcPts val="500"/></a:spcBef><a:buFont typeface="Arial"/><a:buChar char="&#8226;"/><a:defRPr sz="2000" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl3pPr>
</p:bodyStyle>
<p:otherStyle><a:defPPr><a:defRPr lang="en-US"/></a:defPPr><a:lvl1pPr marL="0" algn="l" defTabSz="914400"><a:defRPr sz="1800" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl1pPr></p:otherStyle>
</p:txStyles>)";

// One placeholder of the master or of a layout, turned into XML by `sp`. The pointers are not
// owned; here they all point to string literals.
struct Ph {
    const char* name;
    const char* type;  // "" for a content placeholder
    int idx;           // -1: none
    // Pasted into the ph element as it stands, so a value that is not empty must begin with a
    // space, like " sz=\"half\"".
    const char* extra; // further ph attributes
    // Offset from the slide's top left corner, then width and height, in EMU (914400 to the inch).
    long x, y, cx, cy;
};

// Writes one placeholder shape. The name gets id - 1 as its number, because the shapes start at id
// 2: the first title becomes "Title 1". Names and attributes are not escaped, so they must hold no
// XML special characters.
std::string sp(int id, const Ph& ph) {
    std::string a;
    // Both attributes are left out when they hold the format's default: no type means a content
    // placeholder, and no idx means 0. So a title with idx -1 has index 0, and the other
    // placeholders of the same tree need indexes of their own.
    if (*ph.type) a += std::string(" type=\"") + ph.type + "\"";
    a += ph.extra;
    if (ph.idx >= 0) a += " idx=\"" + std::to_string(ph.idx) + "\"";
    // The types are compared as std::string because == on two const char* would compare addresses,
    // not text.
    std::string body = std::string(ph.type) == "title" || std::string(ph.type) == "ctrTitle" ? "<a:bodyPr anchor=\"b\"/>" : "<a:bodyPr/>";
    // Date, footer and slide number get no prompt. Types not named here, including the empty one,
    // "body" and "pic", fall through to the last text.
    std::string prompt = std::string(ph.type) == "title" || std::string(ph.type) == "ctrTitle" ? "Click to add title"
                         : std::string(ph.type) == "subTitle"                                   ? "Click to add subtitle"
                         : std::string(ph.type) == "dt" || std::string(ph.type) == "ftr" || std::string(ph.type) == "sldNum" ? ""
                                                                                                 : "Click to add text";
    // A text body must hold at least one paragraph, so an empty prompt still yields one, with only
    // its end properties.
    std::string text = prompt.empty() ? "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>"
                                      : "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + prompt + "</a:t></a:r></a:p>";
    // The schema fixes the order of the children: non-visual properties, then spPr, then txBody.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + ph.name + " " + std::to_string(id - 1) +
           "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph" + a + "/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" +
           std::to_string(ph.x) + "\" y=\"" + std::to_string(ph.y) + "\"/><a:ext cx=\"" + std::to_string(ph.cx) + "\" cy=\"" +
           std::to_string(ph.cy) + "\"/></a:xfrm></p:spPr><p:txBody>" + body + "<a:lstStyle/>" + text + "</p:txBody></p:sp>";
}

// Wraps the placeholders in the shape tree that the master and each layout need. An empty list
// still gives a valid tree with just its root group. The order of `phs` sets both the ids and the
// stacking, later shapes lying on top.
std::string tree(const std::vector<Ph>& phs) {
    std::string s =
        "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
    // Id 1 belongs to the root group above. Ids need to be unique only within one part, so each
    // call starts again from 2.
    int id = 2;
    for (auto& p : phs) s += sp(id++, p);
    return s + "</p:spTree>";
}

// These three are appended to each layout. Their indexes 10 to 12 keep clear of the layouts' own,
// which run up to 4. On the 12192000 wide slide the footer is centred (4038600 + 4114800 / 2 =
// 6096000), and the slide number ends at 11353800, leaving the same 838200 margin as the date has
// on the left.
const Ph DT{"Date Placeholder", "dt", 10, " sz=\"half\"", 838200, 6356350, 2743200, 365125};
const Ph FTR{"Footer Placeholder", "ftr", 11, " sz=\"quarter\"", 4038600, 6356350, 4114800, 365125};
const Ph NUM{"Slide Number Placeholder", "sldNum", 12, " sz=\"quarter\"", 8610600, 6356350, 2743200, 365125};
// Shared by the master and by the layouts that leave the title in its usual place; the others give
// their own geometry.
const Ph TITLE{"Title", "title", -1, "", 838200, 365125, 10515600, 1325563};

// `name` and `type` go unescaped into the layout's cSld name and type attribute. `phs` holds only
// what is particular to the layout; date, footer and number are added when its part is written.
struct Layout {
    const char* name;
    const char* type;
    std::vector<Ph> phs;
};

// The position in this list sets a layout's part name, relationship id and layout id: the first
// becomes slideLayout1.xml with rId1. Inserting one in the middle therefore renumbers those after
// it. Within one layout each idx must be different, as slides find their placeholders by it.
std::vector<Layout> layouts() {
    return {
        {"Title Slide", "title",
         {{"Title", "ctrTitle", -1, "", 1524000, 1122363, 9144000, 2387600},
          {"Subtitle", "subTitle", 1, "", 1524000, 3602038, 9144000, 1655762}}},
        {"Title and Content", "obj", {TITLE, {"Content Placeholder", "", 1, "", 838200, 1825625, 10515600, 4351338}}},
        {"Section Header", "secHead",
         {{"Title", "title", -1, "", 831850, 1709738, 10515600, 2852737},
          {"Text Placeholder", "body", 1, "", 831850, 4589463, 10515600, 1500187}}},
        {"Two Content", "twoObj",
         {TITLE, {"Content Placeholder", "", 1, " sz=\"half\"", 838200, 1825625, 5181600, 4351338},
          {"Content Placeholder", "", 2, " sz=\"half\"", 6172200, 1825625, 5181600, 4351338}}},
        {"Comparison", "twoTxTwoObj",
         {TITLE, {"Text Placeholder", "body", 1, "", 839788, 1681163, 5157787, 823912},
          {"Content Placeholder", "", 2, " sz=\"half\"", 839788, 2505075, 5157787, 3684588},
          {"Text Placeholder", "body", 3, " sz=\"quarter\"", 6172200, 1681163, 5183188, 823912},
          {"Content Placeholder", "", 4, " sz=\"quarter\"", 6172200, 2505075, 5183188, 3684588}}},
        {"Title Only", "titleOnly", {TITLE}},
        {"Blank", "blank", {}},
        {"Content with Caption", "objTx",
         {{"Title", "title", -1, "", 839788, 457200, 3932237, 1600200},
          {"Content Placeholder", "", 1, "", 5183188, 987425, 6172200, 4873625},
          {"Text Placeholder", "body", 2, " sz=\"half\"", 839788, 2057400, 3932237, 3811588}}},
        {"Picture with Caption", "picTx",
         {{"Title", "title", -1, "", 839788, 457200, 3932237, 1600200},
          {"Picture Placeholder", "pic", 1, "", 5183188, 987425, 6172200, 4873625},
          {"Text Placeholder", "body", 2, " sz=\"half\"", 839788, 2057400, 3932237, 3811588}}},
        {"Title and Vertical Text", "vertTx",
         {TITLE, {"Vertical Text Placeholder", "body", 1, " orient=\"vert\"", 838200, 1825625, 10515600, 4351338}}},
        {"Vertical Title and Text", "vertTitleAndTx",
         {{"Vertical Title", "title", -1, " orient=\"vert\"", 8724900, 365125, 2628900, 5811838},
          {"Vertical Text Placeholder", "body", 1, " orient=\"vert\"", 838200, 365125, 7734300, 5811838}}},
    };
}

// Builds a relationships part from {id, type, target} triples. Ids must be unique within the list.
// Targets are relative to the folder of the part that owns the relationships, so the master
// reaches the theme by "../theme/theme1.xml". Nothing is escaped.
std::string rels(const std::vector<std::array<std::string, 3>>& list) {
    std::string s = std::string(DECL) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (auto& [id, type, target] : list)
        s += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    return s + "</Relationships>";
}

}  // namespace

// Adds each part as finished text, then has the package load its slides from them. Relationship
// ids are written twice, in a part's XML and in its .rels part, and the two must agree. The caller
// owns the result; an exception on the way frees it.
std::unique_ptr<Package> new_default_package() {
    auto pkg = std::make_unique<Package>();
    Package& p = *pkg;
    // Added with no type and no text: the content type list does not list itself.
    p.ct_part = p.add_part("[Content_Types].xml", "", "");
    // Defaults by file extension. "application/xml" says too little about most parts, so each is
    // also added with its own content type.
    p.ct_defaults["xml"] = "application/xml";
    p.ct_defaults["rels"] = "application/vnd.openxmlformats-package.relationships+xml";
    // A std::string, so that adding a literal below joins the two.
    std::string rt = RT;

    // The package's entry point: a reader finds the presentation by following the officeDocument
    // relationship from here, not by its path. These targets are relative to the package root.
    p.add_part("_rels/.rels", "application/vnd.openxmlformats-package.relationships+xml",
               rels({{"rId1", rt + "officeDocument", "ppt/presentation.xml"},
                     {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
                     {"rId3", rt + "extended-properties", "docProps/app.xml"}}));
    p.add_part("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
               std::string(DECL) +
                   "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Presentation</dc:title></cp:coreProperties>");
    p.add_part("docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
               std::string(DECL) +
                   "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                   "<Application>Vandrel Presentation</Application></Properties>");

    // Kept for the loop and for the count that numbers the theme's relationship below.
    auto lays = layouts();
    // There is no slide list, so the document starts without slides. 2147483648 (2^31) is the
    // lowest id allowed for a master; layouts draw on the same range, so theirs go on from
    // 2147483649. The slide is 12192000 by 6858000 EMU, which is 13.333 by 7.5 inches, or 16:9.
    std::string pres = std::string(DECL) + "<p:presentation" + NS +
                       " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                       "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
                       "<p:defaultTextStyle><a:defPPr><a:defRPr lang=\"en-US\"/></a:defPPr></p:defaultTextStyle></p:presentation>";
    p.pres = p.add_part("ppt/presentation.xml", std::string(CT) + "presentation.main+xml", pres);
    // rId1 must stay the master, because the presentation's XML quotes it. The other four ids are
    // quoted nowhere in that XML; those parts are found by relationship type.
    p.add_part("ppt/_rels/presentation.xml.rels", "application/vnd.openxmlformats-package.relationships+xml",
               rels({{"rId1", rt + "slideMaster", "slideMasters/slideMaster1.xml"},
                     {"rId2", rt + "theme", "theme/theme1.xml"},
                     {"rId3", rt + "presProps", "presProps.xml"},
                     {"rId4", rt + "viewProps", "viewProps.xml"},
                     {"rId5", rt + "tableStyles", "tableStyles.xml"}}));
    p.add_part("ppt/presProps.xml", std::string(CT) + "presProps+xml",
               std::string(DECL) + "<p:presentationPr" + NS + "/>");
    p.add_part("ppt/viewProps.xml", std::string(CT) + "viewProps+xml",
               std::string(DECL) + "<p:viewPr" + NS + "><p:gridSpacing cx=\"76200\" cy=\"76200\"/></p:viewPr>");
    p.add_part("ppt/tableStyles.xml", "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml",
               std::string(DECL) +
                   "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>");
    p.add_part("ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml", std::string(DECL) + THEME);

    // The master is put together in pieces, in the order the schema asks for: cSld, clrMap, layout
    // list, text styles. This piece leaves sldLayoutIdLst open for the loop to fill. The master's
    // footer placeholders use indexes 2 to 4, unlike the layouts' 10 to 12.
    std::string master = std::string(DECL) + "<p:sldMaster" + NS +
                         "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
                         tree({TITLE,
                               {"Text Placeholder", "body", 1, "", 838200, 1825625, 10515600, 4351338},
                               {"Date Placeholder", "dt", 2, " sz=\"half\"", 838200, 6356350, 2743200, 365125},
                               {"Footer Placeholder", "ftr", 3, " sz=\"quarter\"", 4038600, 6356350, 4114800, 365125},
                               {"Slide Number Placeholder", "sldNum", 4, " sz=\"quarter\"", 8610600, 6356350, 2743200, 365125}}) +
                         "</p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
                         "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
                         "<p:sldLayoutIdLst>";
    // Filled in the same pass as the layout list, so that each r:id in the master has its
    // relationship.
    std::vector<std::array<std::string, 3>> mrels;
    // One pass writes a layout's part, its relationships and its entry in the master. For i = 0
    // that is slideLayout1.xml, rId1 and id 2147483649; for the eleventh, i = 10, it is
    // slideLayout11.xml, rId11 and id 2147483659.
    for (std::size_t i = 0; i < lays.size(); ++i) {
        std::string n = std::to_string(i + 1);
        master += "<p:sldLayoutId id=\"" + std::to_string(2147483649u + i) + "\" r:id=\"rId" + n + "\"/>";
        mrels.push_back({"rId" + n, rt + "slideLayout", "../slideLayouts/slideLayout" + n + ".xml"});
        // A copy, so `lays` stays as it was. The footer placeholders come last and take the
        // highest ids: in "Title Only" the title is 2 and they are 3 to 5.
        auto phs = lays[i].phs;
        phs.push_back(DT);
        phs.push_back(FTR);
        phs.push_back(NUM);
        std::string lx = std::string(DECL) + "<p:sldLayout" + NS + " type=\"" + lays[i].type + "\" preserve=\"1\"><p:cSld name=\"" +
                         lays[i].name + "\">" + tree(phs) + "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
        p.add_part("ppt/slideLayouts/slideLayout" + n + ".xml", std::string(CT) + "slideLayout+xml", lx);
        // Relationships run one way, so each layout needs its own link back to the master besides
        // the master's link to it.
        p.add_part("ppt/slideLayouts/_rels/slideLayout" + n + ".xml.rels", "application/vnd.openxmlformats-package.relationships+xml",
                   rels({{"rId1", rt + "slideMaster", "../slideMasters/slideMaster1.xml"}}));
    }
    // Numbered after the layouts, so rId12 with eleven of them; it moves along when a layout is
    // added.
    mrels.push_back({"rId" + std::to_string(lays.size() + 1), rt + "theme", "../theme/theme1.xml"});
    // Closes the list opened before the loop. The std::string is needed since two character
    // pointers cannot be added.
    master += "</p:sldLayoutIdLst>" + std::string(TEXT_STYLES) + "</p:sldMaster>";
    // Added only now because its text needed each layout's id.
    p.add_part("ppt/slideMasters/slideMaster1.xml", std::string(CT) + "slideMaster+xml", master);
    p.add_part("ppt/slideMasters/_rels/slideMaster1.xml.rels", "application/vnd.openxmlformats-package.relationships+xml", rels(mrels));
    p.ct_dirty = true;
    // Comes last, when the presentation, its relationships and the parts they lead to are in the
    // package.
    p.load_slides();
    return pkg;
}

}  // namespace pptx::detail
