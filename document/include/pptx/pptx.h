// Reader and writer of .pptx presentation documents.
//
// All text is UTF-8 std::string. Handles (Slide, Shape, Paragraph, ...) are
// cheap to copy and stay valid while their Presentation lives and the element
// they refer to has not been deleted. Every operation that cannot do its work
// throws pptx::Error with a message fit to show or log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pptx {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
struct Package;
struct SlidePart;
struct LayoutPart;
struct Node;  // wraps one XML element of a parsed part
}  // namespace detail

// ---- lengths ---------------------------------------------------------------

constexpr std::int64_t EMU_PER_INCH = 914400;
// The largest coordinate or size the format can hold, in EMU.
constexpr std::int64_t MAX_COORDINATE = 27273042316900;

struct Length {
    std::int64_t value = 0;
    std::int64_t emu() const { return value; }
    double inches() const { return static_cast<double>(value) / EMU_PER_INCH; }
    friend bool operator==(Length, Length) = default;
};

// Rounds to the nearest EMU.
Length Inches(double inches);
Length Emu(std::int64_t emu);

// ---- enumerations ----------------------------------------------------------

// Values match the usual MSO_SHAPE_TYPE numbering; list_shapes relies on GROUP == 6.
enum class ShapeType : int {
    UNKNOWN = 0,
    AUTO_SHAPE = 1,
    CHART = 3,
    FREEFORM = 5,
    GROUP = 6,
    EMBEDDED_OLE_OBJECT = 7,
    LINE = 9,
    MEDIA = 16,
    PICTURE = 13,
    PLACEHOLDER = 14,
    TEXT_BOX = 17,
    TABLE = 19,
    GRAPHIC_FRAME = 20,  // a graphic frame holding something else (SmartArt, ...)
    CONTENT_PART = 21,
};

enum class PP_ACTION : int {
    NONE = 0,
    END_SHOW = 6,
    FIRST_SLIDE = 3,
    HYPERLINK = 7,
    LAST_SLIDE = 4,
    LAST_SLIDE_VIEWED = 5,
    NAMED_SLIDE = 101,
    NAMED_SLIDE_SHOW = 10,
    NEXT_SLIDE = 1,
    OLE_VERB = 11,
    OPEN_FILE = 102,
    PLAY = 12,
    PREVIOUS_SLIDE = 2,
    RUN_MACRO = 8,
    RUN_PROGRAM = 9,
};

// Values match the usual XlChartType numbering; a leading "3D" is spelled
// THREE_D (chart_name gives the member's name).
enum class XL_CHART_TYPE : int {
    THREE_D_AREA = -4098,
    THREE_D_AREA_STACKED = 78,
    THREE_D_AREA_STACKED_100 = 79,
    THREE_D_BAR_CLUSTERED = 60,
    THREE_D_BAR_STACKED = 61,
    THREE_D_BAR_STACKED_100 = 62,
    THREE_D_COLUMN = -4100,
    THREE_D_COLUMN_CLUSTERED = 54,
    THREE_D_COLUMN_STACKED = 55,
    THREE_D_COLUMN_STACKED_100 = 56,
    THREE_D_LINE = -4101,
    THREE_D_PIE = -4102,
    THREE_D_PIE_EXPLODED = 70,
    AREA = 1,
    AREA_STACKED = 76,
    AREA_STACKED_100 = 77,
    BAR_CLUSTERED = 57,
    BAR_OF_PIE = 71,
    BAR_STACKED = 58,
    BAR_STACKED_100 = 59,
    BUBBLE = 15,
    BUBBLE_THREE_D_EFFECT = 87,
    COLUMN_CLUSTERED = 51,
    COLUMN_STACKED = 52,
    COLUMN_STACKED_100 = 53,
    CONE_BAR_CLUSTERED = 102,
    CONE_BAR_STACKED = 103,
    CONE_BAR_STACKED_100 = 104,
    CONE_COL = 105,
    CONE_COL_CLUSTERED = 99,
    CONE_COL_STACKED = 100,
    CONE_COL_STACKED_100 = 101,
    CYLINDER_BAR_CLUSTERED = 95,
    CYLINDER_BAR_STACKED = 96,
    CYLINDER_BAR_STACKED_100 = 97,
    CYLINDER_COL = 98,
    CYLINDER_COL_CLUSTERED = 92,
    CYLINDER_COL_STACKED = 93,
    CYLINDER_COL_STACKED_100 = 94,
    DOUGHNUT = -4120,
    DOUGHNUT_EXPLODED = 80,
    LINE = 4,
    LINE_MARKERS = 65,
    LINE_MARKERS_STACKED = 66,
    LINE_MARKERS_STACKED_100 = 67,
    LINE_STACKED = 63,
    LINE_STACKED_100 = 64,
    PIE = 5,
    PIE_EXPLODED = 69,
    PIE_OF_PIE = 68,
    PYRAMID_BAR_CLUSTERED = 109,
    PYRAMID_BAR_STACKED = 110,
    PYRAMID_BAR_STACKED_100 = 111,
    PYRAMID_COL = 112,
    PYRAMID_COL_CLUSTERED = 106,
    PYRAMID_COL_STACKED = 107,
    PYRAMID_COL_STACKED_100 = 108,
    RADAR = -4151,
    RADAR_FILLED = 82,
    RADAR_MARKERS = 81,
    STOCK_HLC = 88,
    STOCK_OHLC = 89,
    STOCK_VHLC = 90,
    STOCK_VOHLC = 91,
    SURFACE = 83,
    SURFACE_TOP_VIEW = 85,
    SURFACE_TOP_VIEW_WIREFRAME = 86,
    SURFACE_WIREFRAME = 84,
    XY_SCATTER = -4169,
    XY_SCATTER_LINES = 74,
    XY_SCATTER_LINES_NO_MARKERS = 75,
    XY_SCATTER_SMOOTH = 72,
    XY_SCATTER_SMOOTH_NO_MARKERS = 73,
};

class Presentation;
class Chart;
class CategoryChartData;
struct ChartTitles;
class Slide;
class Shape;
class ShapeTree;

// ---- text ------------------------------------------------------------------

// The <a:rPr> element of a run.
class RunProperties {
public:
    RunProperties() = default;
    explicit RunProperties(std::shared_ptr<detail::Node> n) : node_(std::move(n)) {}
    const std::shared_ptr<detail::Node>& node() const { return node_; }

private:
    std::shared_ptr<detail::Node> node_;
};

class Hyperlink {
public:
    Hyperlink() = default;
    explicit Hyperlink(std::optional<std::string> address, bool external = false)
        : address_(std::move(address)), external_(external) {}
    // The link target (URL, file, mailto:..., or a part of the deck), or
    // nothing when it links nowhere.
    const std::optional<std::string>& address() const { return address_; }
    // True when the target lies outside the deck (a web address, a file).
    bool is_external() const { return external_; }

private:
    std::optional<std::string> address_;
    bool external_ = false;
};

class Run {
public:
    std::string text() const;
    void set_text(const std::string& utf8);
    // Adds an empty <a:rPr> when the run has none: reading run actions changes the document.
    RunProperties get_or_add_rPr();
    Hyperlink hyperlink() const;

    std::shared_ptr<detail::Node> node_;
};

class Paragraph {
public:
    std::string text() const;
    std::vector<Run> runs() const;
    Run add_run();  // an empty run at the end
    void set_text(const std::string& utf8);
    bool operator==(const Paragraph& o) const;

    std::shared_ptr<detail::Node> node_;
};

// The text of a shape or cell. A shape without a text body in the file has
// an empty frame (no paragraphs); the body is added on the first write.
class TextFrame {
public:
    std::vector<Paragraph> paragraphs() const;
    // Paragraph texts joined with "\n"; vertical tabs for line breaks as <a:br/>.
    std::string text() const;
    // Gives the frame this text ("\n" between paragraphs, "\v" a line break),
    // changing only what differs from text(): an unchanged paragraph keeps
    // its XML, and so do the runs of one only broken in two or joined to the
    // next; a changed one keeps its properties and whatever of its runs lies
    // outside the changed span, the new text joining the run beside it (or
    // taking the look, not the link, of the run it replaces); an added
    // paragraph is made like the one before it; a paragraph without a line
    // goes. An empty text leaves one empty paragraph, as clear() does.
    void set_text(const std::string& utf8);
    // Leaves one empty paragraph (keeping the first paragraph's properties).
    void clear();
    Paragraph add_paragraph();

    std::shared_ptr<detail::Node> node_;   // the text body; empty while the shape has none
    std::shared_ptr<detail::Node> owner_ = nullptr;  // the shape that gets the body on the first write

private:
    // The body, looked up again when this frame was made before it existed.
    std::shared_ptr<detail::Node> body() const;
    std::shared_ptr<detail::Node> ensure_body();
};

// ---- click actions ---------------------------------------------------------

class ActionSetting {
public:
    // Click action of a run, read from its properties element; the shape gives
    // the part against which relationship ids resolve.
    ActionSetting(const RunProperties& rPr, const Shape& shape);
    PP_ACTION action() const;
    Hyperlink hyperlink() const;

private:
    PP_ACTION action_ = PP_ACTION::NONE;
    Hyperlink hyperlink_;
};

// The click action of a shape itself.
class ClickAction {
public:
    ClickAction() = default;
    ClickAction(PP_ACTION a, Hyperlink h) : action_(a), hyperlink_(std::move(h)) {}
    PP_ACTION action() const { return action_; }
    const Hyperlink& hyperlink() const { return hyperlink_; }

private:
    PP_ACTION action_ = PP_ACTION::NONE;
    Hyperlink hyperlink_;
};

// ---- pictures and media ----------------------------------------------------

struct Image {
    std::vector<unsigned char> blob;
    // "png", "jpeg", ... without the dot, from a fixed table of picture
    // content types; "" for any other type (never from a part or file name).
    std::string ext;
    std::string content_type;  // "image/png"
    std::string filename;      // name of the picture's part, e.g. "image3.png"
};

struct AudioRef {
    // Target of the audio relationship as the slide stores it, relative to the
    // slide part (e.g. "../media/media1.m4a").
    std::string target_ref;
};

// ---- tables ----------------------------------------------------------------

class Cell {
public:
    std::string text() const;
    void set_text(const std::string& utf8);

    std::shared_ptr<detail::Node> node_;
};

class Table {
public:
    std::size_t rows() const;
    std::size_t columns() const;
    Cell cell(std::size_t row, std::size_t col) const;  // throws when out of range
    // A new empty row so that it becomes row `index` (0..rows()).
    void add_row(std::size_t index);
    // A new empty column so that it becomes column `index` (0..columns()).
    void add_column(std::size_t index);
    void remove_row(std::size_t index);
    void remove_column(std::size_t index);

    std::shared_ptr<detail::Node> node_;  // the <a:tbl>
};

// ---- shapes ----------------------------------------------------------------

class Shape {
public:
    std::string name() const;
    void set_name(const std::string& utf8);
    std::uint32_t shape_id() const;
    ShapeType shape_type() const;
    int shape_type_number() const { return static_cast<int>(shape_type()); }

    bool is_group() const { return shape_type() == ShapeType::GROUP; }
    ShapeTree shapes() const;  // members of a group; throws for other shapes

    // Geometry in EMU on the slide: a group member's own values go through
    // its groups' transforms, read and written. A placeholder without its
    // own takes its layout's/master's.
    std::int64_t left() const;
    std::int64_t top() const;
    std::int64_t width() const;
    std::int64_t height() const;
    void set_left(std::int64_t emu);
    void set_top(std::int64_t emu);
    void set_width(std::int64_t emu);
    void set_height(std::int64_t emu);
    // All four at once, or none when any of them cannot be stored.
    void set_geometry(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height);

    bool has_text_frame() const;  // every p:sp, with or without a text body
    bool has_chart() const;
    bool has_table() const;
    bool has_audio() const;  // false for groups

    TextFrame text_frame() const;  // throws without a text frame
    std::string text() const;      // throws without a text frame; "" for an empty one
    void set_text(const std::string& utf8);

    ClickAction click_action() const;

    // Pictures only; a linked picture gives its file name and no bytes.
    std::optional<Image> image() const;
    std::string image_description() const;  // the alternate text (descr), "" when none
    std::vector<AudioRef> get_audio() const;

    Table table() const;  // throws unless has_table()
    Chart chart() const;  // throws unless has_chart()

    bool is_placeholder() const;
    std::optional<std::uint32_t> placeholder_idx() const;

    // Removes the shape from its slide or group, together with the slide's
    // animation and build entries that name it (or its members) and a group
    // it leaves without members.
    void delete_shape();

    bool operator==(const Shape& o) const;

    std::shared_ptr<detail::Node> node_;
    detail::SlidePart* part_ = nullptr;
};

class ShapeTree {
public:
    std::size_t size() const;
    Shape operator[](std::size_t i) const;  // throws when out of range
    std::vector<Shape> all() const;

    // `prst` is a DrawingML preset geometry name ("rect", "ellipse", ...);
    // an unknown name throws.
    Shape add_shape(const std::string& prst, Length left, Length top, Length width, Length height);
    Shape add_textbox(Length left, Length top, Length width, Length height);
    Shape add_table(std::size_t rows, std::size_t cols, Length left, Length top, Length width,
                    Length height);
    // A new chart ("Chart N") with its part and embedded workbook, titles
    // included: all or nothing.
    Shape add_chart(XL_CHART_TYPE type, Length left, Length top, Length width, Length height,
                    const CategoryChartData& data, const ChartTitles& titles);

    std::shared_ptr<detail::Node> node_;  // <p:spTree> or <p:grpSp>
    detail::SlidePart* part_ = nullptr;
};

// ---- slides ----------------------------------------------------------------

class SlideLayout {
public:
    std::string name() const;
    bool operator==(const SlideLayout& o) const { return part_ == o.part_; }

    detail::LayoutPart* part_ = nullptr;
};

class Slide {
public:
    std::string name() const;  // "" when it has none
    void set_name(const std::string& utf8);
    std::uint32_t slide_id() const;
    SlideLayout slide_layout() const;
    ShapeTree shapes() const;
    // Placeholder shapes by their idx attribute (a title has idx 0).
    Shape placeholder(std::uint32_t idx) const;  // throws when absent
    std::vector<Shape> placeholders() const;
    bool operator==(const Slide& o) const { return part_ == o.part_; }

    detail::SlidePart* part_ = nullptr;
};

class Slides {
public:
    std::size_t size() const;
    Slide operator[](std::size_t i) const;  // throws when out of range
    Slide add_slide(const SlideLayout& layout);

    Presentation* prs_ = nullptr;
};

// The layouts of every slide master, masters in order.
class SlideLayouts {
public:
    std::size_t size() const;
    SlideLayout operator[](std::size_t i) const;

    Presentation* prs_ = nullptr;
};

class Presentation {
public:
    // A new document from the built-in default template.
    Presentation();
    // Opens a deck; hostile or broken input throws Error.
    explicit Presentation(const std::string& path);
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Writes atomically: a temp file beside the target, checked, then renamed.
    // On failure the target stays as it was.
    void save(const std::string& path);
    // True once the document has changed since it was opened or last saved
    // successfully; the empty run properties that get_or_add_rPr adds are no
    // change. A new document counts as changed until its first save.
    bool is_modified() const;

    Slides slides();
    SlideLayouts slide_layouts();
    std::int64_t slide_width() const;
    std::int64_t slide_height() const;

    // The XL_CHART_TYPE member's name ("BAR_CLUSTERED").
    std::string chart_name(XL_CHART_TYPE type) const;

    void delete_slide(const Slide& slide);
    // Position past the end places the slide last.
    void move_slide(const Slide& slide, std::size_t position);

    detail::Package& package() { return *pkg_; }

private:
    std::unique_ptr<detail::Package> pkg_;
    bool unsaved_ = false;  // changes whose parts a failed save marked clean
};

}  // namespace pptx

#include "pptx/chart.h"
