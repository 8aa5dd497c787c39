// The small conversions and checks of the preferences pages, kept out of the
// front end so they can be tested headless: which typed texts may be stored,
// margins in twips shown as inches, which font families fit a slot.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

struct GlobalOptions;
struct IniBuffer;

// Writes only the keys whose values differ between before and after (a
// preferences page confirmed): a key the page did not change keeps what a
// toggle or another instance wrote meanwhile. A null buffer's keys are
// skipped (each file is written in a batch of its own). False when a buffer
// refused a value.
bool WriteChangedOptions(IniBuffer* mainIni, IniBuffer* comboboxIni, const GlobalOptions& before,
                         const GlobalOptions& after);

// A settings file keeps one value per line: a text with CR, LF or NUL in it
// is refused in the field rather than cut or escaped.
bool StorableFieldText(std::u16string_view text);

// Twips (1/1440 inch) as inches with two decimals: 720 -> "0.50".
std::string InchesOfTwips(int twips);
// A typed number of inches ("1", "0.5", " 1.25 ") as twips, rounded to the
// nearest; nullopt for anything else or beyond maxTwips.
std::optional<int> TwipsOfInches(std::string_view text, int maxTwips);

// A font slot keeps at most 31 units of the family: a longer name would be
// cut and never found again, so it is not offered.
bool OfferedFontFamily(std::u16string_view family);

}  // namespace kastrell
