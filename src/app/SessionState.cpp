/*
 * Writes the settings at close and, on an emergency exit, keeps copies of modified documents.
 * WriteCloseSettings writes window placements, exit options, workspace and restore list, each
 * under its own GuardAllocation so one failure leaves the rest. KeepTemporaryCopies writes a
 * Termination copy of each modified document, first under its automatic-saving name and otherwise
 * in the recovery folder. EmergencyExit runs both under message boxes that nobody has to answer,
 * then removes the instance's temporary files.
 */
#include "app/SessionState.h"

#include <memory>

#include "app/DocumentRecords.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/InstanceTempFiles.h"
#include "app/RestoreList.h"
#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/Encoding.h"

namespace kastrell {

namespace {

// Answers every box with its cancelling button and keeps the texts: during
// the exit on a signal nobody is there to answer.
class UnattendedBoxes final : public MessageBoxes {
 public:
  explicit UnattendedBoxes(std::vector<std::string>& texts) : texts_(texts) {}
  MessageResult Show(const MessageRequest& request) override {
    texts_.push_back(request.text);
    // The texts are kept so the report can show what the boxes said.
    return MessageResult{DefaultAnswer(request.buttons), false};
  }
  void Beep(BeepKind) override {}
  bool ShiftHeld() override { return false; }

 private:
  std::vector<std::string>& texts_;
};

bool IsUtf16(std::int32_t encoding) { return encoding == kEncodingUtf16Le || encoding == kEncodingUtf16Be; }

// Whether the text survives the document's encoding; UTF-16 always does.
bool EncodesLosslessly(const CMyEditDoc& doc, const WriteEnvironment& write) {
  // ANSI is resolved to the platform's ANSI code page before encoding.
  std::int32_t encoding = doc.encoding == kEncodingAnsi ? CurrentPlatform().codePages->AnsiCodePage() : doc.encoding;
  if (IsUtf16(encoding)) return true;
  EncodedText out;
  bool usedDefault = false;
  const WrapPoints wraps = write.hardBreak ? WrapPoints::Separated : WrapPoints::Joined;
  // usedDefault means some character was replaced by a default one. In that case the caller writes
  // the copy as UTF-16 LE instead, so no text is lost.
  return EncodeText(doc.Buffer(), doc.lineStyle, wraps, encoding, out, usedDefault) == Encoded::Ok && !usedDefault;
}

// The name a copy in the recovery folder takes: the document's file name
// (after the last '/', '\' or ':'), else its title.
std::string RecoveryName(const CMyEditDoc& doc) {
  // An untitled document uses its title without the marker. Either name passes through
  // SafeComponent before use as a file name.
  return SafeComponent(doc.PathName().empty() ? TitleWithoutMarker(doc.Title()) : NamePart(doc.PathName()));
}

// Writes the copy under name (or a numbered name beside it); placed is the name it got.
bool WriteCopy(CMyEditDoc& doc, const std::string& name, const WriteEnvironment& write, bool asUtf16,
               std::string& placed) {
  return WriteRecoverableCopy(doc, name, CopyKind::Termination, asUtf16 ? kEncodingUtf16Le : 0, write, placed);
}

}  // namespace

SettingsFiles SettingsFiles::App() {
  return SettingsFiles{&AppUserValues(), IniPath(kMainIni), IniPath(kWorkspaceIni), IniPath(kRestoreIni)};
}

CloseSettingsResult WriteCloseSettings(const CloseSettings& close, GlobalOptions& options, RestoreList& restore,
                                       const SettingsFiles& files) {
  // Each step on its own: memory that runs out fails that step only.
  CloseSettingsResult result;
  // Without a values store this step reports false and does nothing.
  result.placements = files.values && GuardAllocation([&] {
    std::unique_ptr<IniBuffer> values = files.values->Open();
    return values && WriteWindowPlacements(values.get(), close.placements) && files.values->Save(std::move(values));
  }, false);

  // An absent activeMaximized keeps the stored maximize value.
  options.maximize = close.activeMaximized.value_or(options.maximize);
  result.options = GuardAllocation([&] {
    options.workspacePath = Utf8ToUtf16(close.currentDirectory);
    return IniStore::Edit(files.mainIni, [&](IniBuffer* ini) { return WriteExitOptions(ini, options); });
  }, false);

  // The workspace is written only when the options ask for it and the close does not skip it.
  const bool saveWorkspace = options.saveWorkspace && !close.skipWorkspace;
  if (saveWorkspace) {
    result.workspace = GuardAllocation([&] {
      const Workspace w = MakeWorkspace(close.windows);
      return IniStore::Edit(files.workspaceIni, [&](IniBuffer* ini) { return WriteWorkspace(ini, w); });
    }, false);
  }

  if (options.restore) {
    result.restore = GuardAllocation([&] {
      // Closed together, so the documents were not recorded one by one.
      if (!saveWorkspace)
        for (const OpenWindow& win : close.windows)
          if (win.doc && !win.doc->IsModified() && !win.doc->PathName().empty())
            restore.Add(DocumentState(*win.doc, win.caret));
      // Only unmodified documents with a path are added, each at its caret.
      return IniStore::Edit(files.restoreIni, [&](IniBuffer* ini) { return restore.Save(ini); });
    }, false);
  }
  return result;
}

EmergencyReport KeepTemporaryCopies(const std::vector<CMyEditDoc*>& docs, const SaveSettings& settings,
                                    const WriteEnvironment& write, const std::string& recoveryDirectory) {
  EmergencyReport report;
  for (CMyEditDoc* doc : docs) {
    // Null and unmodified documents are neither kept nor reported as lost.
    if (!doc || !doc->IsModified()) continue;
    const std::string name = doc->DisplayName();
    const bool kept = GuardAllocation([&] {
      const bool asUtf16 = !EncodesLosslessly(*doc, write);
      // Next to the file (or in the backup folder) as automatic saving names it.
      if (doc->PathName().empty()) PrepareBackupDirectory(settings);
      std::string placed;
      if (!WriteCopy(*doc, doc->remote ? std::string() : TempFileName(*doc, settings), write, asUtf16, placed)) {
        std::string fallback;
        // A fallback name is made only when a recovery folder is given and it could be created.
        // Otherwise fallback stays empty when the second write is tried.
        if (!recoveryDirectory.empty() && !CurrentPlatform().files->MakeDirectories(recoveryDirectory))
          fallback = FreeTempName(path::Join(recoveryDirectory, RecoveryName(*doc)));
        if (!WriteCopy(*doc, fallback, write, asUtf16, placed)) return false;
      }
      report.kept.push_back({name, placed});
      return true;
    }, false);
    // A failed write or a failed allocation both put the document among the lost ones.
    if (!kept) report.lost.push_back(name);
  }
  return report;
}

EmergencyReport EmergencyExit(const CloseSettings& close, GlobalOptions& options, RestoreList& restore,
                              const SettingsFiles& files, const std::vector<CMyEditDoc*>& docs,
                              const SaveSettings& settings, const WriteEnvironment& write,
                              const std::string& recoveryDirectory, InstanceTempFiles* tempFiles) {
  std::vector<std::string> messages;
  UnattendedBoxes boxes(messages);
  // The platform copy differs only in its boxes, so messages raised while copies and settings are
  // written land in messages.
  Platform unattended = CurrentPlatform();
  unattended.boxes = &boxes;
  ScopedPlatform scope(unattended);

  WriteEnvironment quiet = write;
  // The chooser is cleared for these writes.
  quiet.chooser = nullptr;
  // Copies come first so documents are kept before any settings are written. The temporary files
  // are removed last.
  EmergencyReport report = KeepTemporaryCopies(docs, settings, quiet, recoveryDirectory);
  report.settings = WriteCloseSettings(close, options, restore, files);
  if (tempFiles) tempFiles->RemoveAll();
  report.messages = std::move(messages);
  return report;
}

std::vector<std::string> ReportLines(const EmergencyReport& report) {
  std::vector<std::string> lines;
  // Kept copies are listed first, then the documents that got no copy.
  for (const KeptCopy& k : report.kept) lines.push_back(k.document + ": kept a copy in " + k.copy);
  for (const std::string& lost : report.lost) lines.push_back(lost + ": no copy could be written");
  return lines;
}

}  // namespace kastrell
