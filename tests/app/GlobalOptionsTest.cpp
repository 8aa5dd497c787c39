/*
 * Checks how the program-wide options are read from and written to two settings buffers, a main
 * one and one for the combobox keys, with defaults when neither buffer exists. A full write
 * followed by a read must give back the same options and the same bytes. Out-of-range stored
 * values are clamped on read. The exit write changes only its own keys and leaves every other key
 * and section as it was.
 */
#include "app/GlobalOptions.h"

#include <gtest/gtest.h>

#include "app/IniRoundTrip.h"
#include "app/IniStore.h"

namespace kastrell {
namespace {

using test::ExpectRoundTrip;
using test::IniOf;
using test::ShowIni;

TEST(GlobalOptions, MissingFilesGiveTheDefaults) {
  // Two null buffers stand for no files at all. The result must equal a default-built
  // GlobalOptions, and the checks below pin some of those defaults so that a change to them shows
  // here.
  const GlobalOptions o = ReadGlobalOptions(nullptr, nullptr);
  EXPECT_EQ(o, GlobalOptions());
  EXPECT_TRUE(o.allowMultipleInstances);
  EXPECT_TRUE(o.maximize);
  EXPECT_TRUE(o.timeout);
  EXPECT_TRUE(o.separator);
  EXPECT_EQ(o.outputTab, 4);
  EXPECT_EQ(o.comboboxHistory, 20);
  EXPECT_EQ(o.delimiters, u",.?!;:/<>(){}[]\"'=");
}

// Every key written by a preferences page reads back as written, and the
// file of the defaults is stable byte for byte.
TEST(GlobalOptions, FullWriteRoundTrips) {
  // Writing the defaults into two empty buffers gives the reference text. substr(1) drops its mark
  // because IniOf puts one back inside ExpectRoundTrip.
  IniBuffer main = IniOf(u""), combo = IniOf(u"");
  ASSERT_TRUE(WriteGlobalOptions(&main, &combo, GlobalOptions()));
  // The writer passes nullptr for the combo buffer, so only the main buffer is compared byte for
  // byte, while the reader still takes combobox values from combo.
  ExpectRoundTrip(
      main.Text().substr(1), [&](const IniBuffer* b) { return ReadGlobalOptions(b, &combo); },
      [&](IniBuffer* b, const GlobalOptions& o) { return WriteGlobalOptions(b, nullptr, o); });

  // Changes booleans, numbers, a non-ASCII path, delimiters, a recording name and the combobox
  // keys, so that each kind of value must survive the write and the read.
  GlobalOptions changed;
  changed.saveWorkspace = changed.restore = true;
  changed.maximize = changed.timeout = changed.theme = false;
  changed.lineSpace = 25;
  changed.width = 640;
  changed.outputTab = 8;
  changed.workspacePath = u"/home/\u674E/src";
  changed.delimiters = u",.;";
  changed.statusClick = changed.cacheDir = changed.noMru = true;
  changed.recordingNames[3] = u"\u5B8F three";
  changed.comboboxHistory = 7;
  changed.comboboxAutoCompletion = false;
  IniBuffer m2 = IniOf(u""), c2 = IniOf(u"");
  ASSERT_TRUE(WriteGlobalOptions(&m2, &c2, changed));
  EXPECT_EQ(ReadGlobalOptions(&m2, &c2), changed);
}

TEST(GlobalOptions, ValuesOutOfRangeAreClamped) {
  // Each value is outside its range: Line Space above 100, Tab below 1, Width below 0, and 36
  // delimiters, of which the first 32 are kept.
  const IniBuffer main = IniOf(
      u"[Options]\r\nLine Space=500\r\nTab=0\r\nWidth=-3\r\n"
      u"Delimiters=abcdefghijklmnopqrstuvwxyz0123456789\r\n");
  const IniBuffer combo = IniOf(u"[Combobox]\r\nCombobox History=1000\r\n");
  const GlobalOptions o = ReadGlobalOptions(&main, &combo);
  EXPECT_EQ(o.lineSpace, 100);
  EXPECT_EQ(o.outputTab, 1);
  EXPECT_EQ(o.width, 0);
  EXPECT_EQ(o.delimiters, u"abcdefghijklmnopqrstuvwxyz012345");
  EXPECT_EQ(o.comboboxHistory, 100);
}

// The output window's tab size runs from 1 to 100.
TEST(GlobalOptions, OutputTabRange) {
  // Covers the top of the range kept as is, one past it clamped to 100, and a value inside the
  // range.
  for (const auto& [stored, read] : {std::pair{u"100", 100}, {u"101", 100}, {u"65", 65}}) {
    const IniBuffer main = IniOf(std::u16string(u"[Options]\r\nTab=") + stored + u"\r\n");
    EXPECT_EQ(ReadGlobalOptions(&main, nullptr).outputTab, read) << "Tab=" << read;
  }
}

// At exit only these keys change; the rest of the file stays as it was.
TEST(GlobalOptions, ExitWritesItsKeysOnly) {
  // Tab=8 and [Colors] are not exit keys and must come through untouched, while Case=0 is
  // rewritten in place.
  IniBuffer main = IniOf(u"[Options]\r\nTab=8\r\nCase=0\r\n[Colors]\r\nText=0\r\n");
  GlobalOptions o;
  o.workspacePath = u"/w";
  o.matchCase = true;
  o.maximize = false;
  o.disconnect = true;
  o.recordingNames[0] = u"r0";
  // In the expected text, the new keys follow the last entry of [Options], and [Keystroke
  // Recordings] is added at the end with all ten names, the unset ones empty.
  ASSERT_TRUE(WriteExitOptions(&main, o));
  EXPECT_EQ(ShowIni(main.Text()),
            ShowIni(IniOf(u"[Options]\r\nTab=8\r\nCase=1\r\nWorkspace Path=/w\r\nFtpCheck=0\r\nDisconnect=1\r\n"
                          u"Show hidden=0\r\nTimeout=1\r\nFtpV2=0\r\nCache Dir=0\r\nMaximize=0\r\n"
                          u"[Colors]\r\nText=0\r\n"
                          u"[Keystroke Recordings]\r\n0=r0\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\n9=\r\n")
                         .Text()));
}

}  // namespace
}  // namespace kastrell
