// The fixture of the fault-injection sweeps: an operation runs with the n-th
// allocation (or the n-th writing file operation) failing, for n = 1, 2, …
// until it no longer reaches the failure; after each run the test checks that
// nothing was lost. Only the out-of-memory message or a file error may show.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/Path.h"
#include "platform/Strings.h"
#include "platform/posix/IcuCodePages.h"
#include "support/FaultyFileSystem.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell::test {

enum class Fault { Allocation, Write };
inline const char* Name(Fault f) { return f == Fault::Allocation ? "allocation" : "write"; }

class FaultSweepTest : public PlatformTest {
 protected:
  FaultSweepTest() {
    hp.platform.codePages = &icu;
    hp.platform.files = &faulty;
  }
  ~FaultSweepTest() override { testing_hooks::FailNthAllocation(0); }

  // Runs op with the n-th fault armed for n = 1, 2, … and calls check(ok, n)
  // after each run, with the fault disarmed. Stops at the first run that
  // never reached its fault, which must succeed; returns that n.
  long Sweep(Fault fault, const std::function<bool()>& op, const std::function<void(bool, long)>& check) {
    constexpr long kLimit = 20000;
    for (long n = 1; n < kLimit; ++n) {
      Arm(fault, n);
      bool ok = op();
      bool fired = fault == Fault::Allocation ? testing_hooks::AllocationFailed() : faulty.WriteFailed();
      Arm(fault, 0);
      SCOPED_TRACE(std::string(Name(fault)) + " " + std::to_string(n) + (fired ? " failed" : " not reached"));
      CheckBoxes(ok);
      check(ok, n);
      if (::testing::Test::HasFailure()) return n;
      if (!fired) {
        EXPECT_TRUE(ok) << "the run without a fault must succeed";
        return n;
      }
    }
    ADD_FAILURE() << "the sweep did not end";
    return kLimit;
  }

  // After a run that rewrote path: the file is the old one or the new one (the
  // new one after a success), and no temporary file of the replace is left
  // beside it. Puts the old bytes back for the next run.
  void ExpectOldOrNew(const std::string& path, bool ok, const std::string& oldBytes, const std::string& newBytes) {
    std::string now = ReadBytes(path);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << "a torn file: " << now.size() << " bytes";
    if (ok) {
      EXPECT_EQ(now, newBytes);
    }
    EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
    WriteBytes(path, oldBytes);
  }

  // The names of the replace's temporary files (".name.tmp-XXXXXX") in path's folder.
  static std::vector<std::string> TemporaryFilesBeside(const std::string& path) {
    std::vector<std::string> found;
    const std::string prefix = SaveTemporaryPrefix(path);
    if (DIR* d = ::opendir(path::DirName(path).c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name).starts_with(prefix)) found.push_back(e->d_name);
      ::closedir(d);
    }
    return found;
  }

  void Arm(Fault fault, long n) {
    if (fault == Fault::Allocation) {
      testing_hooks::FailNthAllocation(n);
    } else {
      faulty.FailNthWrite(n);
    }
  }

  // Only the out-of-memory message or a file error (its reason may be the
  // shortage) may have been shown, and nothing when the operation succeeded.
  void CheckBoxes(bool ok) {
    for (const MessageRequest& box : hp.boxes.Shown()) {
      bool known = box.id == ids::kOutOfMemory || box.id == ids::kFileOperationFailed;
      EXPECT_TRUE(known && !ok) << "unexpected box " << box.id << ": " << box.text;
    }
    hp.boxes.Clear();
    for (const std::string& r : TakeReports()) ADD_FAILURE() << "internal error: " << r;
  }

  IcuCodePages icu{1252};
  FaultyFileSystem faulty{hp.files};
  TempDir dir;
};

}  // namespace kastrell::test
