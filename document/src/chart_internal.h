// Shared by the chart reader and writer: the elements of a chart part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

namespace pptx::detail {

// Most points one cache may declare (a worksheet's rows), and over one chart:
// a few bytes of XML must not make us allocate or walk gigabytes.
inline constexpr std::size_t MAX_CHART_POINTS = std::size_t(1) << 20;
inline constexpr std::size_t MAX_CHART_TOTAL = std::size_t(1) << 24;

bool is_plot(pugi::xml_node n);
pugi::xml_node plot_area(pugi::xml_node chart_space);
std::vector<pugi::xml_node> plots_of(pugi::xml_node chart_space);
bool is_xy(pugi::xml_node plot);  // scatter and bubble: x values in place of categories

// c:ser children, sorted by their c:order (document order among equals).
std::vector<pugi::xml_node> series_of(pugi::xml_node plot);
std::vector<pugi::xml_node> chart_series(pugi::xml_node chart_space);

// The element holding a series' category labels (c:cat, or c:xVal of XY
// series) and its values (c:val or c:yVal); null when absent.
pugi::xml_node category_source(pugi::xml_node ser);
pugi::xml_node value_source(pugi::xml_node ser);

// The cache or literal of a data source (c:cat, c:val, c:tx, ...), or null.
pugi::xml_node cache_of(pugi::xml_node source);
// Point count a cache declares; throws past MAX_CHART_POINTS.
std::size_t declared_count(pugi::xml_node cache);
// Texts by point index; a point the cache lacks is none.
std::vector<std::optional<std::string>> point_texts(pugi::xml_node pts, std::size_t count);

std::vector<std::string> labels_of(pugi::xml_node source);
std::vector<std::optional<double>> numbers_of(pugi::xml_node source);
std::string series_name(pugi::xml_node ser);

// A boolean child's val: `absent` without the child, true for a bare one.
bool flag(pugi::xml_node parent, std::string_view name, bool absent);
// A child's val attribute, `absent` without the child or the attribute.
std::string val_of(pugi::xml_node parent, std::string_view name, const char* absent);

XL_CHART_TYPE plot_type(pugi::xml_node plot);

// Refuses a chart whose caches together declare too many points.
void check_chart_size(pugi::xml_node chart_space);

// Locale-free: a finite number that is the whole text, else none.
std::optional<double> parse_number(std::string_view s);
// Shortest text that reads back as the same double.
std::string number_text(double v);

}  // namespace pptx::detail
