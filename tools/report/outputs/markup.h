// Pieces of HTML and SVG markup: escaped text and attributes, so every value
// a log holds reaches a page or an image as text, never as markup; and the
// <style> elements of a page.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "figures/view_key.h"
#include "outputs/palette.h"

namespace vantrelo::report {

// Text for HTML and SVG content and attribute values; control characters,
// which XML does not allow, are dropped.
std::string escapeMarkup(std::string_view text);

// ` name="value"`, the value escaped; a number with one decimal, as every
// coordinate of the chart is written.
std::string attr(std::string_view name, std::string_view value);
std::string attr(std::string_view name, double value);

// A <style> element holding a style sheet's bytes as its file has them.
std::string styleElement(std::string_view sheet);

// A <style> element setting each colour on :root as the custom property its
// style sheets read, `--name`.
std::string colourProperties(std::span<const palette::Property> colours);

// The address of a player's view on the page, "#<player's key>/<view>", as
// the views' script keeps it: a link that opens that view.
std::string viewHref(std::string_view playerKey, const ViewKey& view);

}  // namespace vantrelo::report
