// Pieces of HTML and SVG markup: escaped text and attributes, so every value
// a log holds reaches a page or an image as text, never as markup.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo::report {

// Text for HTML and SVG content and attribute values; control characters,
// which XML does not allow, are dropped.
std::string escapeMarkup(std::string_view text);

// ` name="value"`, the value escaped; a number with one decimal, as every
// coordinate of the chart is written.
std::string attr(std::string_view name, std::string_view value);
std::string attr(std::string_view name, double value);

}  // namespace vantrelo::report
