// The colouring of the editor's own description files (.stx, .acp, .ctl that
// no type claims): directives, comments and the caret marker, in the colours
// of the HTML type. These lines are not scanned and carry no state.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "lang/ColourRuns.h"
#include "lang/ScanSyntax.h"

namespace kastrell {

// Appends the runs of one line; colours are the HTML type's slots.
void DescriptionLineRuns(std::u16string_view line, const std::array<std::uint32_t, kScanSlotCount>& colours,
                         RunList& runs);

}  // namespace kastrell
