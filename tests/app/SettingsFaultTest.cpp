// Fault-injection sweep of the settings write: with the n-th allocation or
// file write failing, the settings file is the old one or the new one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GlobalOptions.h"
#include "app/IniStore.h"
#include "app/RestoreList.h"
#include "app/SessionState.h"
#include "app/UserValues.h"
#include "support/FaultSweep.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {
namespace {

using test::Fault;
using test::FaultSweepTest;
using test::ReadBytes;
using test::WriteBytes;

// ---------------------------------------------------------------- settings

TEST_F(FaultSweepTest, ASettingsWriteLeavesTheOldFileOrWritesTheNewOne) {
  // Each fault kind is swept on its own. A clean run first records the new bytes, then the file is
  // reset and each failure point is tried.
  for (Fault fault : {Fault::Allocation, Fault::Write}) {
    SCOPED_TRACE(std::string(test::Name(fault)) + " faults");
    const std::string path = dir.File("settings_u.ini");
    const std::u16string oldText = u"\uFEFF[Options]\r\nTab=4\r\n";
    std::string oldBytes;
    // Writes each UTF-16 unit low byte first, so oldBytes is the little-endian form of oldText,
    // including its byte order mark.
    for (char16_t u : oldText) oldBytes += {char(u & 0xFF), char(u >> 8)};
    // One complete write: open, make two changes, then Close with the path. If a change fails, the
    // buffer is closed without the path and the write reports false.
    auto write = [&] {
      std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
      if (!ini) return false;
      bool set = IniStore::SetInt(ini.get(), u"Options", u"Tab", 8) &&
                 IniStore::SetString(ini.get(), u"Recent", u"File1", u"/home/\u4E2D/a.txt");
      if (!set) {
        IniStore::Close(std::move(ini));
        return false;
      }
      return IniStore::Close(std::move(ini), path);
    };
    // Reset before the clean run and again before the sweep, so both start from the same old file.
    WriteBytes(path, oldBytes);
    ASSERT_TRUE(write());
    const std::string newBytes = ReadBytes(path);
    WriteBytes(path, oldBytes);
    // After each failure point, the callback checks the file against both versions, given whether
    // that run reported success.
    Sweep(fault, write, [&](bool ok, long) { ExpectOldOrNew(path, ok, oldBytes, newBytes); });
  }
}

// A large section's key index is built on its first lookup; without memory
// for it the lookup reads the section through and still answers.
TEST_F(FaultSweepTest, ALookupWithoutMemoryForTheKeyIndexStillAnswers) {
  std::u16string text = u"\uFEFF[S]\r\n";
  // Three thousand keys make a large section. k2999 is the last key, so a lookup without the index
  // has to read through all of them.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    text += u"k" + std::u16string(n.begin(), n.end()) + u"=" + std::u16string(n.begin(), n.end()) + u"\r\n";
  }
  const IniBuffer b(text);
  // Makes the first allocation fail, so the lookup cannot build its index and must still return
  // 2999.
  testing_hooks::FailNthAllocation(1);
  EXPECT_EQ(IniStore::GetInt(&b, u"S", u"k2999", -1), 2999);
  EXPECT_TRUE(testing_hooks::AllocationFailed());
  // With the count at 0, the next lookup answers as well.
  testing_hooks::FailNthAllocation(0);
  EXPECT_EQ(IniStore::GetInt(&b, u"S", u"k1500", -1), 1500);
}

// ---------------------------------------------------------------- close sequence

// Every file the close sequence writes is its old self or its new self, and
// a step that reported success wrote its file.
TEST_F(FaultSweepTest, TheCloseSettingsLeaveEachFileOldOrNew) {
  DocumentEnvironment env;
  CMyEditDoc a, b;
  ASSERT_TRUE(a.OnOpenDocument(dir.Write("a.txt", "one\ntwo\n"), env));
  ASSERT_TRUE(b.OnOpenDocument(dir.Write("b.txt", "b\n"), env));
  a.Buffer().SetMark(1, true);
  UserValues values{dir / "registry_u.ini"};
  const SettingsFiles files{&values, dir / "kastrell_u.ini", dir / "workspace_u.ini", dir / "restore_u.ini"};
  // Same order as written[] in the sweep callback: placements, options, workspace, restore.
  const std::string paths[] = {values.Path(), files.mainIni, files.workspaceIni, files.restoreIni};
  CloseSettings close;
  close.placements.mainGeometry = std::string(66, '\x42');
  close.currentDirectory = dir.Path();
  close.activeMaximized = false;
  close.windows = {{&a, {1, 2}, "geometry", true}, {&b, {}, "", false}};
  for (Fault fault : {Fault::Allocation, Fault::Write}) {
    // Both close paths: with saveWorkspace the documents go to the workspace file, without it they
    // go to the restore list.
    for (bool saveWorkspace : {true, false}) {
      SCOPED_TRACE(std::string(test::Name(fault)) + (saveWorkspace ? ", workspace" : ", restore list"));
      GlobalOptions options;
      options.saveWorkspace = saveWorkspace;
      options.restore = true;
      RestoreList restore;
      restore.Add(RememberedState{dir / "older.txt", {3, 0}, {1}, 1252});
      std::string oldBytes[4];
      for (int i = 0; i < 4; ++i) {
        // Every file starts with the same twelve old bytes, so any part that was not written can
        // be recognised.
        oldBytes[i] = std::string("\xFF\xFE[\0O\0l\0d\0]\0", 12);
        WriteBytes(paths[i], oldBytes[i]);
      }
      // A clean run records what each file holds afterwards; then all four are reset to the old
      // bytes.
      CloseSettingsResult last = WriteCloseSettings(close, options, restore, files);
      // The workspace is written only when saveWorkspace is on, so its success has to match that
      // flag.
      ASSERT_TRUE(last.placements && last.options && last.restore && last.workspace == saveWorkspace);
      std::string newBytes[4];
      for (int i = 0; i < 4; ++i) {
        newBytes[i] = ReadBytes(paths[i]);
        WriteBytes(paths[i], oldBytes[i]);
      }
      // last keeps the result of the latest attempt, so the callback knows which steps reported
      // success.
      auto write = [&] {
        last = WriteCloseSettings(close, options, restore, files);
        return last.placements && last.options && last.restore && last.workspace == saveWorkspace;
      };
      Sweep(fault, write, [&](bool, long) {
        const bool written[4] = {last.placements, last.options, last.workspace, last.restore};
        for (int i = 0; i < 4; ++i) ExpectOldOrNew(paths[i], written[i], oldBytes[i], newBytes[i]);
      });
    }
  }
  // The documents are closed after the whole sweep, with the environment they were opened with.
  a.OnCloseDocument(env);
  b.OnCloseDocument(env);
}

}  // namespace
}  // namespace kastrell
