/*
 * Turns a deck into one JSON document and wraps that in a small command line. run() parses the
 * arguments, opens the deck, calls inspect() and only then saves. inspect() walks the slides, and
 * each slide walks its shapes, all appending to one string and sharing one error counter. Every
 * slide and shape reads its fields through its own Entry, which turns an exception into a null
 * field and remembers the first message. Failures outside those entries reach run(), which answers
 * them with status 2 and a one-line reason.
 */
#include "inspect.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "json_text.h"
#include "pptx/geometry.h"
#include "slides/describe.h"

namespace deck_inspect {

namespace {

// Rethrows the stored exception so the catch clauses can sort it by type. bad_alloc derives from
// std::exception and so must be caught first. The result is never empty, so an "error" field
// always says something.
std::string failure_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& ex) {
        std::string what = ex.what();
        return what.empty() ? "unknown failure" : what;
    } catch (...) {
        return "unknown failure";
    }
}

// Records the first failure of one entry; later fields of the entry go on.
class Entry {
public:
    // Runs f and hands back its result, or an empty optional if it threw. If both the name and the
    // left edge of a shape fail, both fields become null but "error" keeps only the message about
    // the name.
    template <class F>
    std::optional<std::invoke_result_t<F>> get(F&& f) {
        try {
            return f();
        } catch (...) {
            if (!error_) error_ = failure_text(std::current_exception());
            return std::nullopt;
        }
    }
    const std::optional<std::string>& error() const { return error_; }

private:
    std::optional<std::string> error_;
};

// The key is written without escaping, so it must be plain text; the value may hold any bytes. An
// empty optional becomes null, which differs from an empty string.
void add_field(std::string& out, const char* key, const std::optional<std::string>& value) {
    out += '"';
    out += key;
    out += "\": ";
    if (value) append_json_string(out, *value);
    else out += "null";
}

void add_field(std::string& out, const char* key, const std::optional<std::int64_t>& value) {
    out += '"';
    out += key;
    out += "\": ";
    out += value ? std::to_string(*value) : "null";
}

// Counts an entry once, however many of its fields failed. It writes its own leading comma, so it
// has to come after at least one field.
void add_error(std::string& out, const Entry& entry, std::size_t& errors) {
    if (!entry.error()) return;
    ++errors;
    out += ", ";
    add_field(out, "error", entry.error());
}

// The title is passed as a function so that it is only fetched when the chart or axis says it has
// one.
void add_title(std::string& out, const char* key, bool has, const std::function<pptx::ChartTitle()>& title) {
    add_field(out, key, has ? std::optional<std::string>(title().text()) : std::nullopt);
}

// The chart as the chart screens load it; reading it changes nothing.
std::string chart_json(const pptx::Shape& shape) {
    // Builds its own string, so that an exception halfway drops the unfinished text and leaves the
    // caller's output well formed.
    pptx::Chart chart = shape.chart();
    std::string out = "{";
    add_field(out, "type", std::optional<std::string>(pptx::chart_name(chart.chart_type())));
    out += ", ";
    add_title(out, "title", chart.has_title(), [&] { return chart.title(); });
    pptx::Axis x = chart.category_axis(), y = chart.value_axis();
    out += ", ";
    add_title(out, "x_title", x.has_title(), [&] { return x.axis_title(); });
    out += ", ";
    add_title(out, "y_title", y.has_title(), [&] { return y.axis_title(); });
    out += ", \"categories\": [";
    auto plots = chart.plots();
    // The labels come from the first plot only; a chart without plots gives an empty list.
    std::vector<std::string> labels = plots.empty() ? std::vector<std::string>() : plots[0].categories();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) out += ", ";
        append_json_string(out, labels[i]);
    }
    out += "], \"series\": [";
    auto series = chart.series();
    for (std::size_t i = 0; i < series.size(); ++i) {
        out += i ? ", {" : "{";
        add_field(out, "name", std::optional<std::string>(series[i].name()));
        out += ", \"values\": [";
        auto values = series[i].values();
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k) out += ", ";
            // A gap still takes its place in the list, so value k keeps belonging to category k.
            if (!values[k]) {
                out += "null";
                continue;
            }
            // to_chars writes the shortest text that reads back as the same double, independent of
            // locale. That takes at most 24 characters, so 32 are enough. No terminating NUL is
            // written, hence the append up to r.ptr.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, *values[k]);
            out.append(buf, r.ptr);
        }
        out += "]}";
    }
    return out + "]}";
}

void inspect_shape(std::string& out, const pptx::Shape& shape, std::size_t& errors) {
    Entry e;
    out += "{";
    add_field(out, "name", e.get([&] { return shape.name(); }));
    // Full mode first, as the list does with summary mode off; the texts do
    // not depend on the order, only the run properties it adds.
    out += ", ";
    add_field(out, "full", e.get([&] { return slides::element_description(shape, false); }));
    out += ", ";
    add_field(out, "summary", e.get([&] { return slides::element_description(shape, true); }));
    out += ", ";
    add_field(out, "left", e.get([&] { return shape.left(); }));
    out += ", ";
    add_field(out, "top", e.get([&] { return shape.top(); }));
    out += ", ";
    add_field(out, "width", e.get([&] { return shape.width(); }));
    out += ", ";
    add_field(out, "height", e.get([&] { return shape.height(); }));
    // If this question itself fails, the failure is recorded and the shape is listed without a
    // "chart" key.
    if (e.get([&] { return shape.has_chart(); }).value_or(false)) {
        auto chart = e.get([&] { return chart_json(shape); });
        // A chart that could not be read keeps its key with null, which sets it apart from a shape
        // that has none.
        out += ", \"chart\": ";
        out += chart ? *chart : "null";
    }
    // Must stay after the chart, or a failure while reading it would be missed.
    add_error(out, e, errors);
    out += "}";
}

void inspect_slide(std::string& out, pptx::Slides& all, std::size_t index, std::size_t& errors) {
    Entry e;
    std::optional<pptx::Slide> slide = e.get([&] { return all[index]; });
    out += "    {\"index\": " + std::to_string(index) + ", ";
    std::optional<std::string> row, layout;
    std::optional<std::vector<pptx::Shape>> shapes;
    // If the slide could not be fetched, its entry is still printed, with its index, null fields
    // and an empty shape list.
    if (slide) {
        row = e.get([&] { return slides::slide_row_text(*slide, index); });
        layout = e.get([&] { return slide->slide_layout().name(); });
        shapes = e.get([&] { return pptx::list_shapes(*slide); });
    }
    add_field(out, "row", row);
    out += ", ";
    add_field(out, "layout", layout);
    // Covers the slide's own fields and the fetching of its shape list. Failures inside a shape
    // are reported in that shape's entry.
    add_error(out, e, errors);
    out += ", \"shapes\": [";
    if (shapes) {
        for (std::size_t j = 0; j < shapes->size(); ++j) {
            out += j ? ",\n      " : "\n      ";
            inspect_shape(out, (*shapes)[j], errors);
        }
        if (!shapes->empty()) out += "\n    ";
    }
    out += "]}";
}

// Messages may contain paths or library texts with line breaks, and the error output is promised
// to be a single line.
std::string one_line(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

}  // namespace

std::string inspect(pptx::Presentation& prs) {
    pptx::Slides all = prs.slides();
    const std::size_t count = all.size();
    std::size_t errors = 0;
    // The slides are built first, because the error total stands before them in the document and
    // is known only after the last one.
    std::string body;
    for (std::size_t i = 0; i < count; ++i) {
        body += i ? ",\n" : "\n";
        inspect_slide(body, all, i, errors);
    }
    if (count) body += "\n  ";
    std::string out = "{\n  \"slide_count\": " + std::to_string(count) + ",\n";
    out += "  \"errors\": " + std::to_string(errors) + ",\n";
    out += "  \"slides\": [" + body + "]\n}\n";
    return out;
}

int run(int argc, const char* const* argv, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    const char* usage = "usage: deck-inspect DECK [--save OUT]";
    std::optional<std::string> deck, save_to;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--save") {
            // Refuses a --save with nothing after it and a second --save. Otherwise the next
            // argument is taken as the file name, even if it starts with a dash.
            if (i + 1 >= argc || save_to) {
                err = usage;
                return 2;
            }
            save_to = argv[++i];
        } else if (!deck && !(arg.size() > 1 && arg[0] == '-')) {
            // A lone "-" passes as a deck name, since only longer arguments starting with a dash
            // count as options.
            deck = arg;
        } else {
            err = usage;
            return 2;
        }
    }
    if (!deck) {
        err = usage;
        return 2;
    }

    // Held by pointer so that it can be constructed inside the try block and still be there for
    // listing and saving.
    std::unique_ptr<pptx::Presentation> prs;
    try {
        prs = std::make_unique<pptx::Presentation>(*deck);
    } catch (...) {
        err = one_line("cannot open " + *deck + ": " + failure_text(std::current_exception()));
        return 2;
    }
    std::string json;
    try {
        json = inspect(*prs);
    } catch (...) {
        err = one_line("cannot list " + *deck + ": " + failure_text(std::current_exception()));
        return 2;
    }
    if (save_to) {
        try {
            prs->save(*save_to);
        } catch (...) {
            err = one_line("cannot save " + *save_to + ": " +
                           failure_text(std::current_exception()));
            return 2;
        }
    }
    // Filled only now, so that a failed save leaves the output empty although the listing was
    // already complete.
    out = std::move(json);
    return 0;
}

}  // namespace deck_inspect
