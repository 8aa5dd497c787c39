// The recorder's rules, recording files byte for byte (ANSI and the UTF-8
// form), the slot files kept between runs, and playback.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Directories.h"
#include "app/KeystrokeRecording.h"
#include "app/RecordingPlayer.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::Le32;
using test::TempDir;

TEST(RecorderTest, TypedTextJoinsOnlyATypedTextRecord) {
  struct Step {
    std::int32_t code;
    std::u16string text;
    bool search = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Recording expected;
  };
  const std::vector<Case> cases = {
      {"a, b, c, a command, d",
       {{0, u"a"}, {0, u"b"}, {0, u"c"}, {32961, u""}, {0, u"d"}},
       {{0, u"abc"}, {32961, u""}, {0, u"d"}}},
      {"Tab and Enter are records of their own", {{0, u"a"}, {9, u""}, {0, u"b"}}, {{0, u"a"}, {9, u""}, {0, u"b"}}},
      {"typing after a find starts a new record",
       {{57636, u"00010" u"00000003key", true}, {0, u"K"}},
       {{57636, u"0001000000003key"}, {0, u"K"}}},
      {"typing after a find in files leaves its lengths whole",
       {{32832, u"0000000" u"00000001" u"00000000" u"00000000" u"x" u"00000000", true}, {0, u"y"}},
       {{32832, u"0000000" u"00000001" u"00000000" u"00000000" u"x" u"00000000"}, {0, u"y"}}},
  };
  for (const Case& c : cases) {
    Recording r;
    RecordingRecorder rec(r);
    for (const Step& s : c.steps) {
      if (s.search) rec.RecordSearch(unsigned(s.code), s.text);
      else rec.Record(s.code, s.text);
    }
    EXPECT_EQ(r, c.expected) << c.name;
  }
}

class RecordingFileTest : public test::PlatformTest {
 protected:
  CodePages& pages() { return hp.codePages; }
  TempDir dir;
};

TEST_F(RecordingFileTest, WritesTheAnsiFormByteForByte) {
  const Recording r = {{0, u"abé"}, {32961, u""}, {57636, u"0001000000003key"}};
  const std::string bytes = Le32(0) + "ab\xE9" + '\0' + Le32(32961) + '\0' + Le32(57636) + "0001000000003key" + '\0';
  EXPECT_EQ(EncodeRecording(r, pages(), 28591), bytes);
  EXPECT_EQ(DecodeRecording(bytes, pages(), 28591), r);
  EXPECT_EQ(EncodeRecording({}, pages(), 28591), "");
  EXPECT_EQ(DecodeRecording("", pages(), 28591), Recording{});
}

TEST_F(RecordingFileTest, TextTheCodePageCannotHoldIsWrittenInUtf8) {
  const Recording r = {{0, u"中x"}, {33093, u""}};
  const std::string bytes = "\xEF\xBB\xBF" + Le32(0) + "\xE4\xB8\xADx" + '\0' + Le32(33093) + '\0';
  EXPECT_EQ(EncodeRecording(r, pages(), 28591), bytes);
  EXPECT_EQ(DecodeRecording(bytes, pages(), 28591), r);
}

TEST_F(RecordingFileTest, RefusesDamagedFiles) {
  const std::string good = Le32(0) + "ab" + '\0';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"last record without its zero byte", good + Le32(32961)},
      {"text without its zero byte", Le32(0) + "ab"},
      {"code cut short", good + "\x01\x02"},
      {"above 16 MiB", std::string(kRecordingFileMax + 1, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeRecording(c.bytes, pages(), 28591)) << c.name;
}

TEST_F(RecordingFileTest, SlotFilesAreReadAtStartAndWrittenOrDeletedAtExit) {
  Directories dirs;
  dirs.ini = dir.Path();
  dir.Write("default2_mac", Le32(0) + "hi" + '\0');
  dir.Write("default3_mac", Le32(0) + "cut");      // no recording: the slot stays empty
  dir.Write("default4_mac", Le32(32961) + '\0');  // emptied in this run: deleted at exit
  RecordingSlotArray slots = LoadRecordingSlots(hp.files, pages(), dirs);
  EXPECT_EQ(slots[2], (Recording{{0, u"hi"}}));
  EXPECT_TRUE(slots[3].empty());
  slots[4].clear();
  slots[0] = {{0, u"x"}};
  EXPECT_TRUE(StoreRecordingSlots(hp.files, pages(), dirs, slots).empty());
  EXPECT_EQ(TempDir::Read(dir / "default0_mac"), Le32(0) + "x" + '\0');
  EXPECT_EQ(TempDir::Read(dir / "default2_mac"), Le32(0) + "hi" + '\0');
  EXPECT_FALSE(std::filesystem::exists(dir / "default3_mac"));
  EXPECT_FALSE(std::filesystem::exists(dir / "default4_mac"));
}

TEST_F(RecordingFileTest, AnImportThatIsNoRecordingLeavesTheSlot) {
  Recording slot = {{0, u"kept"}};
  FileError error;
  const std::string bad = dir.Write("bad.mac", Le32(0) + "x");
  EXPECT_EQ(ReadRecordingFile(hp.files, pages(), bad, slot, error), RecordingFileStatus::Invalid);
  EXPECT_EQ(ReadRecordingFile(hp.files, pages(), dir / "none.mac", slot, error), RecordingFileStatus::Unreadable);
  EXPECT_TRUE(error);
  EXPECT_EQ(slot, (Recording{{0, u"kept"}}));
}

// A target that logs what playback asks of it; searches find what `found` says.
class LogTarget final : public PlaybackTarget {
 public:
  void Type(std::u16string_view text) override { log.push_back(u"type " + std::u16string(text)); }
  void Command(CommandId id) override {
    log.push_back(u"command " + Utf(std::to_string(RawId(id))));
    if (onCommand) onCommand(id);
  }
  bool Find(const SearchRecord& r) override {
    log.push_back(u"find " + r.settings.findText + (r.direction == SearchDirection::Down ? u" down" : u" up"));
    return found;
  }
  bool ReplaceAll(const SearchRecord& r) override {
    log.push_back(u"replace " + r.settings.findText + u"/" + r.settings.replaceText);
    return found;
  }
  bool RepeatSearch(SearchDirection d) override {
    log.push_back(d == SearchDirection::Down ? u"next" : u"previous");
    return found;
  }
  bool FindWord(SearchDirection d) override {
    log.push_back(d == SearchDirection::Down ? u"next word" : u"previous word");
    return found;
  }
  void AutoComplete() override { log.push_back(u"complete"); }
  static std::u16string Utf(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  std::vector<std::u16string> log;
  bool found = true;
  std::function<void(CommandId)> onCommand;
};

TEST(PlaybackTest, ReplaysEachKindOfRecord) {
  const Recording r = {{0, u"ab"},     {9, u""},     {13, u""},     {57636, u"0001000000003key"},
                       {12793, u""},   {32820, u""}, {33093, u""},  {33094, u""},
                       {33275, u""},   {32961, u""}, {57641, u"000100" u"00000001" u"00000001" u"ab"}};
  LogTarget t;
  EXPECT_EQ(PlayRecording(r, t), PlaybackEnd::Done);
  EXPECT_EQ(t.log, (std::vector<std::u16string>{u"type ab", u"type \t", u"type \r", u"find key down", u"next",
                                                u"previous", u"next word", u"previous word", u"complete",
                                                u"command 32961", u"replace a/b"}));
}

TEST(PlaybackTest, EndsWhereASearchFindsNothingOrARecordIsDamaged) {
  LogTarget t;
  t.found = false;
  EXPECT_EQ(PlayRecording({{0, u"a"}, {12793, u""}, {0, u"b"}}, t), PlaybackEnd::Stopped);
  EXPECT_EQ(t.log, (std::vector<std::u16string>{u"type a", u"next"}));
  t.log.clear();
  EXPECT_EQ(PlayRecording({{57636, u"0001000000009key"}, {0, u"b"}}, t), PlaybackEnd::BadRecord);
  EXPECT_EQ(PlayRecording({{32832, u"0000000"}, {0, u"b"}}, t), PlaybackEnd::Stopped);
  EXPECT_TRUE(t.log.empty());
}

TEST(PlaybackTest, RepeatsUntilDoneOrStoppedAndNeverNests) {
  LogTarget t;
  const Recording r = {{0, u"x"}, {32925, u""}};
  int nested = 0;
  t.onCommand = [&](CommandId) {
    // The recording plays a slot (itself): that playback does not start.
    if (PlayRecording(r, t) == PlaybackEnd::Nested) ++nested;
  };
  EXPECT_EQ(RepeatRecording(r, t, 3), PlaybackEnd::Done);
  EXPECT_EQ(nested, 3);
  EXPECT_EQ(std::count(t.log.begin(), t.log.end(), u"type x"), 3);
  t.log.clear();
  EXPECT_EQ(RepeatRecording(r, t, 100, [](std::int64_t done) { return done < 2; }), PlaybackEnd::Done);
  EXPECT_EQ(std::count(t.log.begin(), t.log.end(), u"type x"), 2);
  EXPECT_FALSE(PlaybackRunning());
}

}  // namespace
}  // namespace kastrell
