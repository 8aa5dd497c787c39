// The preferences pages' stored values: a page writes only the keys it
// changed, leaving every other byte of a hand-written file alone; the typed
// values a page refuses; margins in inches.
#include "app/PreferenceValues.h"

#include <gtest/gtest.h>

#include "app/GlobalOptions.h"
#include "app/IniRoundTrip.h"
#include "app/IniStore.h"

namespace kastrell {
namespace {

using test::IniOf;
using test::ShowIni;

// A file as a user or an older version left it: odd spacing, comments,
// unknown keys, sections in another order, values a toggle wrote.
constexpr std::u16string_view kHandWritten =
    u"; kept by hand\r\n"
    u"[Tool Option]\r\nTop Selector=1\r\nStatus Click=0\r\n"
    u"[Options]\r\nRuler=0\r\nLine Space=10\r\nUnknown Key=stays\r\n"
    u"Delimiters=,.;\r\n\r\n"
    u"[Printing]\r\nLeft Margin=1440\r\n";

TEST(WriteChangedOptions, NothingChangedWritesNothing) {
  IniBuffer main = IniOf(kHandWritten);
  const GlobalOptions o = ReadGlobalOptions(&main, nullptr);
  ASSERT_TRUE(WriteChangedOptions(&main, nullptr, o, o));
  EXPECT_EQ(ShowIni(main.Text()), ShowIni(IniOf(kHandWritten).Text()));
}

// Each row changes one value; the file after the write differs from the
// hand-written one in that key's line alone (or one appended line).
struct ChangeRow {
  const char* name;
  void (*change)(GlobalOptions&);
  std::u16string_view expected;
};

TEST(WriteChangedOptions, AChangedValueChangesOnlyItsKey) {
  const ChangeRow rows[] = {
      {"existing int", [](GlobalOptions& o) { o.lineSpace = 40; },
       u"; kept by hand\r\n[Tool Option]\r\nTop Selector=1\r\nStatus Click=0\r\n"
       u"[Options]\r\nRuler=0\r\nLine Space=40\r\nUnknown Key=stays\r\nDelimiters=,.;\r\n\r\n"
       u"[Printing]\r\nLeft Margin=1440\r\n"},
      {"existing flag in another section", [](GlobalOptions& o) { o.statusClick = true; },
       u"; kept by hand\r\n[Tool Option]\r\nTop Selector=1\r\nStatus Click=1\r\n"
       u"[Options]\r\nRuler=0\r\nLine Space=10\r\nUnknown Key=stays\r\nDelimiters=,.;\r\n\r\n"
       u"[Printing]\r\nLeft Margin=1440\r\n"},
      {"text", [](GlobalOptions& o) { o.delimiters = u",.;:"; },
       u"; kept by hand\r\n[Tool Option]\r\nTop Selector=1\r\nStatus Click=0\r\n"
       u"[Options]\r\nRuler=0\r\nLine Space=10\r\nUnknown Key=stays\r\nDelimiters=,.;:\r\n\r\n"
       u"[Printing]\r\nLeft Margin=1440\r\n"},
      {"missing key is added to its section", [](GlobalOptions& o) { o.altHome = true; },
       u"; kept by hand\r\n[Tool Option]\r\nTop Selector=1\r\nStatus Click=0\r\n"
       u"[Options]\r\nRuler=0\r\nLine Space=10\r\nUnknown Key=stays\r\nDelimiters=,.;\r\nAlt Home=1\r\n\r\n"
       u"[Printing]\r\nLeft Margin=1440\r\n"},
      {"flag back to its default is still written", [](GlobalOptions& o) { o.ruler = true; },
       u"; kept by hand\r\n[Tool Option]\r\nTop Selector=1\r\nStatus Click=0\r\n"
       u"[Options]\r\nRuler=1\r\nLine Space=10\r\nUnknown Key=stays\r\nDelimiters=,.;\r\n\r\n"
       u"[Printing]\r\nLeft Margin=1440\r\n"},
  };
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    IniBuffer main = IniOf(kHandWritten);
    const GlobalOptions before = ReadGlobalOptions(&main, nullptr);
    GlobalOptions after = before;
    row.change(after);
    ASSERT_TRUE(WriteChangedOptions(&main, nullptr, before, after));
    EXPECT_EQ(ShowIni(main.Text()), ShowIni(IniOf(row.expected).Text()));
    EXPECT_EQ(ReadGlobalOptions(&main, nullptr), after);
  }
}

// A value a toggle (or another instance) wrote after the page opened is not
// put back by the page: the page only writes what it changed.
TEST(WriteChangedOptions, KeepsWhatAToggleWroteMeanwhile) {
  IniBuffer main = IniOf(kHandWritten);
  const GlobalOptions opened = ReadGlobalOptions(&main, nullptr);
  ASSERT_TRUE(IniStore::SetInt(&main, u"Options", u"Ruler", 1));  // the toggle
  GlobalOptions edited = opened;
  edited.lineNumber = false;
  ASSERT_TRUE(WriteChangedOptions(&main, nullptr, opened, edited));
  const GlobalOptions now = ReadGlobalOptions(&main, nullptr);
  EXPECT_TRUE(now.ruler);
  EXPECT_FALSE(now.lineNumber);
}

TEST(WriteChangedOptions, ComboboxKeysGoToTheirOwnFile) {
  IniBuffer main = IniOf(kHandWritten);
  IniBuffer combo = IniOf(u"[Combobox]\r\nCombobox History=5\r\n");
  const GlobalOptions before = ReadGlobalOptions(&main, &combo);
  GlobalOptions after = before;
  after.comboboxHistory = 30;
  ASSERT_TRUE(WriteChangedOptions(&main, &combo, before, after));
  EXPECT_EQ(ShowIni(main.Text()), ShowIni(IniOf(kHandWritten).Text()));
  EXPECT_EQ(ShowIni(combo.Text()), ShowIni(IniOf(u"[Combobox]\r\nCombobox History=30\r\n").Text()));
  // Each file in a batch of its own: without a buffer, its keys are left alone.
  IniBuffer untouched = IniOf(kHandWritten);
  EXPECT_TRUE(WriteChangedOptions(&untouched, nullptr, before, after));
  EXPECT_EQ(ShowIni(untouched.Text()), ShowIni(IniOf(kHandWritten).Text()));
  IniBuffer comboOnly = IniOf(u"[Combobox]\r\nCombobox History=5\r\n");
  GlobalOptions both = after;
  both.ruler = !both.ruler;
  EXPECT_TRUE(WriteChangedOptions(nullptr, &comboOnly, before, both));
  EXPECT_EQ(ShowIni(comboOnly.Text()), ShowIni(combo.Text()));
}

TEST(PreferenceValues, StorableFieldText) {
  EXPECT_TRUE(StorableFieldText(u""));
  EXPECT_TRUE(StorableFieldText(u",.;\t<>"));
  EXPECT_FALSE(StorableFieldText(u"a\rb"));
  EXPECT_FALSE(StorableFieldText(u"a\nb"));
  EXPECT_FALSE(StorableFieldText(std::u16string_view(u"a\0b", 3)));
}

TEST(PreferenceValues, MarginsInInches) {
  EXPECT_EQ(InchesOfTwips(720), "0.50");
  EXPECT_EQ(InchesOfTwips(0), "0.00");
  EXPECT_EQ(InchesOfTwips(1440), "1.00");
  EXPECT_EQ(InchesOfTwips(1000), "0.69");
  struct Row {
    const char* text;
    std::optional<int> twips;
  };
  const Row rows[] = {{"0.5", 720},   {" 1 ", 1440}, {"1.25", 1800}, {".5", 720},     {"0.69", 994},
                      {"10", 14400},  {"10.01", {}}, {"", {}},       {".", {}},       {"-1", {}},
                      {"1,5", {}},    {"1.2.3", {}}, {"1e2", {}},    {"abc", {}},     {"0", 0}};
  for (const Row& r : rows) EXPECT_EQ(TwipsOfInches(r.text, 14400), r.twips) << r.text;
  // What is shown reads back as the same number of twips, to the hundredth.
  for (int twips : {0, 360, 720, 1440, 14400}) EXPECT_EQ(TwipsOfInches(InchesOfTwips(twips), 14400), twips);
}

TEST(PreferenceValues, FamiliesLongerThanASlotAreNotOffered) {
  EXPECT_TRUE(OfferedFontFamily(u"DejaVu Sans Mono"));
  EXPECT_TRUE(OfferedFontFamily(std::u16string(31, u'x')));
  EXPECT_FALSE(OfferedFontFamily(std::u16string(32, u'x')));
  EXPECT_FALSE(OfferedFontFamily(u""));
}

}  // namespace
}  // namespace kastrell
