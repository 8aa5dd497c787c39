/*
 * Produces colour runs for one line of a description file from the line's first unit alone: a
 * directive, a ";" comment, or ordinary text with an optional caret marker.
 */
#include "lang/DescriptionColouring.h"

namespace kastrell {

void DescriptionLineRuns(std::u16string_view line, const std::array<std::uint32_t, kScanSlotCount>& colours,
                         RunList& runs) {
  if (line.empty()) return;
  if (line[0] == u'#') {
    // "#" and the key with its "=" in slot 0, the value in slot 9.
    std::size_t i = 1;
    while (i < line.size() && line[i] != u'\t' && line[i] != u' ' && line[i] != u'=') ++i;
    // The "=" stays with the key: "#T=if" puts slot 0 at 0 and slot 9 from 3.
    if (i < line.size() && line[i] == u'=') ++i;
    EmitRun(runs, colours[0], 0);
    if (i < line.size()) EmitRun(runs, colours[9], std::int32_t(i));
    return;
  }
  if (line[0] == u';') {
    EmitRun(runs, colours[7], 0);
    return;
  }
  EmitRun(runs, kDefaultTextColour, 0);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A trailing "^" is ignored, and "^^!" shows no marker because the first caret escapes the
    // second.
    if (line[i] != u'^' || i + 1 >= line.size()) continue;
    if (line[i + 1] != u'!') {
      ++i;  // "^" makes the next unit ordinary
      continue;
    }
    // Only the first "^!" is coloured, across its two units. Default colour resumes after it,
    // unless the line ends there.
    EmitRun(runs, colours[1], std::int32_t(i));
    if (i + 2 < line.size()) EmitRun(runs, kDefaultTextColour, std::int32_t(i + 2));
    return;
  }
}

}  // namespace kastrell
