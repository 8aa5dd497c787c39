// The locale order of sorting: an ICU collator of the user's locale.
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdlib>

#include "text/LineTransforms.h"

namespace kastrell {

namespace {

// Owns its ICU collator and adapts ICU's three-way result to the -1, 0, 1 convention of
// LineCollator.
class IcuLineCollator final : public LineCollator {
 public:
  explicit IcuLineCollator(std::unique_ptr<icu::Collator> collator) : collator_(std::move(collator)) {}
  int Compare(std::u16string_view a, std::u16string_view b) const override {
    UErrorCode status = U_ZERO_ERROR;
    // Both views are passed with explicit lengths, so neither needs a terminating NUL.
    const UCollationResult r = collator_->compare(reinterpret_cast<const UChar*>(a.data()), std::int32_t(a.size()),
                                                  reinterpret_cast<const UChar*>(b.data()), std::int32_t(b.size()),
                                                  status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }

 private:
  std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

std::string UserCollationLocale() {
  // The first variable that is set and not empty wins, in this order, so LC_ALL overrides
  // LC_COLLATE, which overrides LANG.
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

std::unique_ptr<LineCollator> MakeLocaleCollator(bool ignoreCase, const std::string& locale) {
  std::string name = locale.empty() ? UserCollationLocale() : locale;
  // "de_DE.UTF-8@euro": ICU wants the language and country only.
  name = name.substr(0, name.find_first_of(".@"));
  // ICU does not know the POSIX names; its root locale gives the language-neutral order instead.
  if (name == "C" || name == "POSIX") name = "root";
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::createFromName(name.c_str()), status));
  // A null result lets SortLineTexts fall back to the ordinal comparisons.
  if (U_FAILURE(status) || !c) return nullptr;
  // SECONDARY strength ignores case but still tells accents apart; TERTIARY also orders by case.
  c->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  return std::make_unique<IcuLineCollator>(std::move(c));
}

}  // namespace kastrell
