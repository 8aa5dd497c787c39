// Loads on worker threads: each load carries its own settings, encoding
// override, batch and interaction, so that 50 real files of several
// encodings loaded on 4 threads at once come out as each does alone. Run it
// under ThreadSanitizer too (the "tsan" preset).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/PolicyInteraction.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/FileLoader.h"

namespace kastrell {
namespace {

using LineList = std::vector<std::u16string>;

LineList LinesOf(const CMyEditDoc& doc) {
  LineList out;
  for (std::int32_t i = 0; i < doc.Buffer().LineCount(); ++i) out.emplace_back(doc.Buffer().LineView(i));
  return out;
}

// One way of writing a file: its encoding, signature and line breaks, the
// sample text of its lines and how a load reads it back.
struct Kind {
  const char* name;
  int writeAs;                 // 65001, 1200, 1201 or a code page
  std::string signature;       // the bytes before the text
  std::u16string breakAfter;   // the break after each line; empty: alternately CR LF and LF
  std::u16string sample;       // the text each line starts with
  std::int32_t setting = 0;    // the encoding setting for text that is not UTF-8 (0: ANSI, 1252)
  std::int32_t forced = 0;     // the load's encoding override (0: none)
  std::u16string read = {};    // the sample as the load reads it; empty: sample
  std::int32_t encoding = 0;   // the document's encoding after the load; 0: writeAs
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"UTF-8, CR LF", 65001, "", u"\r\n", u"\u4E2D\u6587 caf\u00E9 \U0001F600"},
      {"UTF-8 with signature, LF", 65001, "\xEF\xBB\xBF", u"\n", u"\u00FC\u00DF \U0001F680 x"},
      {"UTF-16 LE, CR LF", 1200, "\xFF\xFE", u"\r\n", u"\u4E2D \U0001F600 \u00E9"},
      {"UTF-16 BE, CR", 1201, "\xFE\xFF", u"\r", u"\u03B1\u03B2 \u20AC"},
      {"ANSI, CR LF", 1252, "", u"\r\n", u"caf\u00E9 \u20AC\u00FC"},
      {"GBK by the setting, LF", 936, "", u"\n", u"\u4E2D\u6587 gbk", 936},
      {"UTF-8 read as 1252 by the override", 65001, "", u"\r\n", u"caf\u00E9", 0, 1252, u"caf\u00C3\u00A9", 1252},
      {"mixed breaks, repaired by the policy", 65001, "", u"", u"m\u00E9lange"},
  };
  return kinds;
}

std::string Encode(IcuCodePages& pages, int codePage, const std::u16string& text) {
  std::string out;
  switch (codePage) {
    case 65001: return Utf16ToUtf8(text);
    case 1200:
    case 1201:
      for (char16_t u : text) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += codePage == 1200 ? std::string{lo, hi} : std::string{hi, lo};
      }
      return out;
    default: {
      const ConvertResult need = pages.FromUtf16(codePage, text.data(), text.size(), nullptr, 0);
      out.resize(need.length);
      const ConvertResult r = pages.FromUtf16(codePage, text.data(), text.size(), out.data(), out.size());
      EXPECT_FALSE(r.usedDefault) << "the sample fits its code page";
      out.resize(r.length);
      return out;
    }
  }
}

struct TestFile {
  const Kind* kind;
  std::string path;
  LineList lines;  // as the load reads them
};

class ConcurrentLoadTest : public test::PlatformTest {
 protected:
  static constexpr int kFiles = 50;
  static constexpr int kThreads = 4;

  ConcurrentLoadTest() {
    hp.platform.codePages = &icu;
    policy.Policy().AddAnswer(ids::kInvalidLineBreaksQuestion, Answer::Yes);
    for (int i = 0; i < kFiles; ++i) files.push_back(Write(i));
  }

  // File i: a kind in turn, from one line to some thousands (every seventh
  // is large enough to be decoded in pieces).
  TestFile Write(int i) {
    const Kind& kind = Kinds()[std::size_t(i) % Kinds().size()];
    const int lineCount = i % 7 == 3 ? 12000 : 1 + (i * 37) % 300;
    std::u16string text;
    TestFile file{&kind, {}, {}};
    for (int n = 0; n < lineCount; ++n) {
      const std::u16string number = Utf8ToUtf16(" " + std::to_string(i) + ":" + std::to_string(n));
      text += kind.sample + number;
      text += kind.breakAfter.empty() ? (n % 2 ? u"\n" : u"\r\n") : kind.breakAfter;
      file.lines.push_back((kind.read.empty() ? kind.sample : kind.read) + number);
    }
    file.lines.emplace_back();  // after the final break
    file.path = dir.Write("file" + std::to_string(i) + ".txt", kind.signature + Encode(icu, kind.writeAs, text));
    return file;
  }

  LoadEnvironment EnvironmentFor(const TestFile& file, LoadBatch* batch) {
    LoadEnvironment env;
    env.settings.checkInvalidCrLf = true;
    env.settings.encoding = file.kind->setting;
    env.encoding = CodePage(file.kind->forced);
    env.batch = batch;
    env.interaction = &policy;
    return env;
  }

  IcuCodePages icu{1252};
  test::TempDir dir;
  std::vector<TestFile> files;
  PolicyInteraction policy;  // shared by every load, on every thread
};

TEST_F(ConcurrentLoadTest, FiftyFilesOnFourThreadsLoadAsEachDoesAlone) {
  // Large files are cut into pieces that the load decodes on threads of its own.
  testing_hooks::SetLoadPieces(3, 64 * 1024);

  std::vector<std::unique_ptr<CMyEditDoc>> alone;
  for (const TestFile& f : files) {
    alone.push_back(std::make_unique<CMyEditDoc>());
    LoadBatch batch;
    ASSERT_TRUE(LoadFile(*alone.back(), f.path, "", EnvironmentFor(f, &batch))) << f.kind->name;
  }

  std::vector<std::unique_ptr<CMyEditDoc>> together(files.size());
  std::vector<char> loaded(files.size(), 0);
  LoadBatch shared;  // the threads of one operation share its batch
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        together[i] = std::make_unique<CMyEditDoc>();
        loaded[i] = LoadFile(*together[i], files[i].path, "", EnvironmentFor(files[i], &shared));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  testing_hooks::SetLoadPieces(0, 0);

  for (std::size_t i = 0; i < files.size(); ++i) {
    const TestFile& f = files[i];
    SCOPED_TRACE("file " + std::to_string(i) + ": " + f.kind->name);
    ASSERT_TRUE(loaded[i]);
    const CMyEditDoc &a = *alone[i], &b = *together[i];
    EXPECT_EQ(LinesOf(a), f.lines);
    EXPECT_EQ(LinesOf(b), LinesOf(a));
    EXPECT_EQ(b.encoding, f.kind->encoding ? f.kind->encoding : f.kind->writeAs);
    EXPECT_EQ(b.encoding, a.encoding);
    EXPECT_EQ(b.lineStyle, a.lineStyle);
    EXPECT_EQ(b.utf8Signature, a.utf8Signature);
    EXPECT_EQ(b.mixedLineBreaks, a.mixedLineBreaks);
    EXPECT_EQ(b.IsModified(), a.IsModified());
  }

  // The only question was the repair of the mixed breaks, answered by the
  // policy for each such file, alone and together.
  int mixed = 0;
  for (const TestFile& f : files) mixed += f.kind->breakAfter.empty();
  const std::vector<PolicyInteraction::Entry> report = policy.Report();
  EXPECT_EQ(report.size(), std::size_t(2 * mixed));
  for (const PolicyInteraction::Entry& e : report) EXPECT_EQ(e.request.id, ids::kInvalidLineBreaksQuestion);
}

}  // namespace
}  // namespace kastrell
