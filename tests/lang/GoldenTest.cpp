// Golden files: for each shipped syntax a small source in golden/ (named
// after the syntax file: cpp.c is highlighted with cpp.stx) and next to it
// the expected runs written inline, one line per line, as {slot}text with the
// test palette of 17 distinct colours ({d}: the default colour). To write the
// expected files anew after a deliberate change, run the test with
// KASTRELL_UPDATE_GOLDEN=1 and review the difference by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "lang/ScanTestUtil.h"
#include "lang/ShippedSyntax.h"
#include "support/PlatformTest.h"

namespace kastrell::test {
namespace {

const std::string kGoldenDir = std::string(KASTRELL_TEST_DATA_DIR) + "/../golden";

std::vector<std::string> Samples() {
  std::vector<std::string> names;
  if (DIR* d = opendir(kGoldenDir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n[0] != '.' && (n.size() < 7 || n.compare(n.size() - 7, 7, ".styled") != 0)) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GoldenTest : public PlatformTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GoldenTest, RunsMatchTheStyledFile) {
  const std::string& sample = GetParam();
  std::string syntax = sample.substr(0, sample.find('.')) + ".stx";
  std::array<std::uint32_t, 17> palette;
  for (int i = 0; i < 17; ++i) palette[std::size_t(i)] = TestSlotColour(i);
  ShippedSyntaxSet set = LoadShippedSet(syntax, palette);
  ASSERT_TRUE(set.own) << "no shipped syntax " << syntax;

  std::string text = ReadFile(kGoldenDir + "/" + sample);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  CMyEditDoc doc;
  FillDocument(doc, Utf8ToUtf16(text));
  Highlighter h(doc.Buffer());
  h.Configure(set.Syntaxes());
  h.Recompute();
  std::string styled = StyledDocument(h, doc.Buffer()) + "\n";

  std::string expectedPath = kGoldenDir + "/" + sample + ".styled";
  if (const char* update = std::getenv("KASTRELL_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(expectedPath, std::ios::binary) << styled;
  }
  EXPECT_EQ(styled, ReadFile(expectedPath)) << "see " << expectedPath;
}

INSTANTIATE_TEST_SUITE_P(Shipped, GoldenTest, ::testing::ValuesIn(Samples()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
});

// Every shipped syntax has its golden sample.
TEST(GoldenSet, EveryShippedSyntaxHasASample) {
  std::vector<std::string> samples = Samples();
  for (const std::string& stx : ShippedSyntaxNames()) {
    std::string base = stx.substr(0, stx.size() - 4);
    bool found = std::any_of(samples.begin(), samples.end(),
                             [&](const std::string& s) { return s.substr(0, s.find('.')) == base; });
    EXPECT_TRUE(found) << "no golden sample for " << stx;
  }
}

}  // namespace
}  // namespace kastrell::test
