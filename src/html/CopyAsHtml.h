// The coloured HTML form of highlighted lines, as copy-as-HTML puts it on the
// clipboard: FONT spans per colour run, characters of the entity table as
// entities, lines joined by CR LF, wrapped in PRE and a FONT face.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text/LineRecord.h"

namespace kastrell {

// Appends one line; runs as in a display cache. The colour 0xFFFFFF stands
// for textColour.
void AppendHtmlLine(std::u16string& out, std::u16string_view line, const ColourRun* runs, std::int32_t runCount,
                    std::uint32_t textColour);

// "<PRE>\r\n<FONT FACE=\"face\">\r\nlines\r\n</FONT>\r\n</PRE>\r\n"
std::u16string WrapHtmlLines(std::u16string_view face, std::u16string_view lines);

// The parts of WrapHtmlLines before and after the lines, for a writer that
// puts the lines out one at a time.
std::u16string HtmlLinesOpening(std::u16string_view face);
inline constexpr std::u16string_view kHtmlLinesClosing = u"\r\n</FONT>\r\n</PRE>\r\n";

}  // namespace kastrell
