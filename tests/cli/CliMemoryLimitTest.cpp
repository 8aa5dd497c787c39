// Every kastrell-cli subcommand run by its real command line in a child
// process whose address space may grow only by a headroom (RLIMIT_AS, set
// after the start), on generated files of some tens of MB. From a few MiB up
// to just too little, each run must end with the out-of-memory message and
// exit 2 (never a signal, never a silent exit) and leave the file it was to
// replace as it was; the first headroom that suffices gives the output of a
// run without a limit.
//
// The program links the operator new of the fault-injection tests, which
// throws std::bad_alloc when malloc fails, and asks the sanitizer to let
// malloc fail: the sanitizer's own operator new would end the process instead
// of throwing, which no program built without it does.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Commands.h"
#include "platform/FileSystem.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "support/AddressSpaceLimit.h"
#include "support/TempDir.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace kastrell {
namespace {

using test::TempDir;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
// The smallest headroom tried: enough for the sanitizer's own bookkeeping,
// far too little for any of the files.
constexpr std::uint64_t kTinyHeadroom = 4 * kMiB;
constexpr std::uint64_t kMostHeadroom = 4096 * kMiB;

struct Row {
  const char* name;               // the test's name
  std::vector<std::string> args;  // after "kastrell-cli"; "@" stands for the test's folder
  const char* input = nullptr;    // standard input: this file of the folder (else /dev/null)
  const char* output = nullptr;   // a file of the folder that the command replaces
  bool fitsTiny = false;          // needs no more than the smallest headroom
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << "kastrell-cli";
  for (const std::string& a : row.args) *os << ' ' << a;
}

struct Outcome {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended the child
  std::string out, err, written;  // standard output and error, the replaced file

  std::string Describe() const {
    return (exited ? "exit " : "signal ") + std::to_string(status) + ", stderr: " + err.substr(0, 400);
  }
};

class CliMemoryLimitTest : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // 24 MB of C in 480,000 lines, with matches and replacements on every line.
    std::string c;
    c.reserve(25 * kMiB);
    for (int i = 0; c.size() < 24 * kMiB; ++i)
      c += "int value_" + std::to_string(i) + " = compute(\"text\", " + std::to_string(i) + "); /* note */\r\n";
    dir_->Write("big.c", c);
    // A syntax file of 6 MB, read whole and parsed into keyword tables.
    std::string stx = "#KEYWORD=Words\r\n";
    for (int i = 0; stx.size() < 6 * kMiB; ++i) stx += "keyword" + std::to_string(i) + "\r\n";
    dir_->Write("big.stx", stx);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string File(const char* name) { return dir_->File(name); }

  // Runs the row's command line in a child, under the headroom when one is given.
  static Outcome Run(const Row& row, std::optional<std::uint64_t> headroom) {
    if (row.output) test::WriteBytes(File(row.output), "precious");
    std::vector<std::string> args = {"kastrell-cli"};
    for (const std::string& a : row.args) args.push_back(a[0] == '@' ? dir_->Path() + a.substr(1) : a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string in = row.input ? File(row.input) : "/dev/null", out = File("stdout"), err = File("stderr");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fds[] = {::open(in.c_str(), O_RDONLY), ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                         ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
      for (int fd = 0; fd < 3; ++fd)
        if (fds[fd] < 0 || ::dup2(fds[fd], fd) < 0) ::_exit(97);
      ::setenv("XDG_CONFIG_HOME", (dir_->Path() + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (dir_->Path() + "/data").c_str(), 1);
      // One thread for loads and saves, as on a machine with one processor:
      // the stacks of more would take address space by the machine's count.
      testing_hooks::SetLoadPieces(1, 0);
      testing_hooks::SetEncodePieces(0, 1);
      if (headroom && !test::LimitAddressSpace(*headroom)) ::_exit(98);
      int status = 96;  // an exception escaped the command line
      try {
        status = cli::RunCli(int(args.size()), argv.data());
      } catch (...) {
      }
      std::fflush(nullptr);
      ::_exit(status);
    }
    Outcome o;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return o;
    o.exited = WIFEXITED(status);
    o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    o.out = TempDir::Read(out);
    o.err = TempDir::Read(err);
    if (row.output) o.written = TempDir::Read(File(row.output));
    return o;
  }

  // Whether the run ended as a shortage must: exit 2 after the message, the
  // file to replace untouched and no temporary copy of it left.
  static bool RanOutOfMemory(const Row& row, const Outcome& o) {
    const std::string message(LoadString(ids::kOutOfMemory));
    if (!o.exited || o.status != 2 || o.err.find(message) == std::string::npos) return false;
    if (row.output) {
      EXPECT_EQ(o.written, "precious") << "the file to replace was changed";
      const std::string temporary = SaveTemporaryPrefix(File(row.output));
      for (const auto& entry : std::filesystem::directory_iterator(dir_->Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(temporary)) << "left: " << entry.path();
    }
    return true;
  }

  // A run that did not run out of memory must be the run without a limit.
  static void ExpectAsWithoutLimit(const Outcome& o, const Outcome& free) {
    EXPECT_EQ(o.Describe(), free.Describe());
    EXPECT_TRUE(o.out == free.out) << "standard output differs from the run without a limit";
    EXPECT_TRUE(o.written == free.written) << "the written file differs from the run without a limit";
  }

  static TempDir* dir_;
};

TempDir* CliMemoryLimitTest::dir_ = nullptr;

// Doubles the headroom from the tiny one until the command fits, then halves
// the step between the last headroom too small and the first that does, three
// times: every run that does not fit must end as a shortage.
TEST_P(CliMemoryLimitTest, EndsInTheMessageUntilItsMemoryFits) {
  const Row& row = GetParam();
  const Outcome free = Run(row, std::nullopt);
  ASSERT_TRUE(free.exited && (free.status == 0 || free.status == 1)) << "without a limit: " << free.Describe();
  std::uint64_t tooSmall = 0, fits = 0;
  auto runAt = [&](std::uint64_t h) {
    SCOPED_TRACE(std::to_string(h / kMiB) + " MiB");
    const Outcome o = Run(row, h);
    if (RanOutOfMemory(row, o)) {
      tooSmall = h;
    } else {
      fits = h;
      ExpectAsWithoutLimit(o, free);
    }
  };
  for (std::uint64_t h = kTinyHeadroom; h <= kMostHeadroom && fits == 0; h *= 2) runAt(h);
  ASSERT_NE(fits, 0u) << "it never fit";
  if (!row.fitsTiny) {
    EXPECT_NE(tooSmall, 0u) << "it fit in the tiny headroom: the test shows nothing";
  }
  for (int step = 0; step < 3 && tooSmall != 0; ++step) runAt((tooSmall + fits) / 2);
  std::printf("%s: too small at %llu MiB, fits in %llu MiB\n", row.name,
              static_cast<unsigned long long>(tooSmall / kMiB), static_cast<unsigned long long>(fits / kMiB));
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, CliMemoryLimitTest,
    ::testing::Values(
        Row{"decode", {"decode", "@/big.c"}},
        Row{"info", {"info", "@/big.c"}},
        Row{"match", {"match", "value_[0-9]*7 ", "@/big.c"}},
        Row{"match_replace_standard_input", {"match", "--replace", "v&", "note"}, "big.c"},
        Row{"convert_to_utf16", {"convert", "--encoding", "1200", "--line-style", "1", "@/big.c", "@/out.txt"},
            nullptr, "out.txt"},
        Row{"highlight_runs", {"highlight", "@/big.c"}},
        Row{"highlight_html", {"highlight", "--format", "html", "@/big.c"}},
        Row{"replace_to_standard_output", {"replace", "-r", "value_([0-9]+)", "v\\1", "@/big.c"}},
        Row{"replace_output_file", {"replace", "--output", "@/out.txt", "compute", "calculate", "@/big.c"},
            nullptr, "out.txt"},
        Row{"syntax", {"syntax", "@/big.stx"}},
        // The first lines come from 64 KiB of each file.
        Row{"type", {"type", "@/big.c", "@/big.stx"}, nullptr, nullptr, true}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kastrell
