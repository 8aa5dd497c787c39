// Markup the HTML bar builds from the texts of its table: a table of rows and
// columns, and colour codes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

// The texts of "TABLE", then per row "TR", one cell per column and "TR2",
// then "TABLE2"; the very first cell is "TD", every other one "TD2". textOf
// gives a key's text (empty when the table lacks it). rows and columns count
// from 1.
std::u16string TableMarkup(int rows, int columns, const std::function<std::u16string(std::u16string_view)>& textOf);

// An RGB colour (0xRRGGBB) as "#RRGGBB", upper-case hex.
std::u16string HtmlColourText(std::uint32_t rgb);
// The colour of a text that is "#" and exactly six hex digits (either case).
std::optional<std::uint32_t> ParseHtmlColour(std::u16string_view text);

}  // namespace kastrell
