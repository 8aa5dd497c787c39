/*
 * Runs one load of a file on a thread of its own and keeps the result in a single global slot
 * until an open claims it or it is dropped. StartEarlyLoad fills the slot and starts the thread.
 * DropEarlyLoad, the exit-time destructor and a TakeEarlyLoad whose path matches each empty the
 * slot through Finished, which joins the thread after releasing the mutex. A claim moves the
 * loaded lines and file properties into the caller's document only after checking the settings,
 * the encoding, the file stamp and that no question came up during the load.
 */
#include "text/EarlyLoad.h"

#include <memory>
#include <mutex>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/PolicyInteraction.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

namespace {

bool SameSettings(const LoadSettings& a, const LoadSettings& b) {
  return a.encoding == b.encoding && a.pcFormat == b.pcFormat && a.checkInvalidCrLf == b.checkInvalidCrLf;
}

struct Early {
  EarlyLoadRequest request;
  PolicyInteraction interaction;  // every question cancelled, and noted
  CMyEditDoc doc;
  bool loaded = false;
  std::thread thread;
};

std::mutex g_mutex;
std::unique_ptr<Early> g_early;
// The early load's own thread: its LoadFile must not wait for itself.
thread_local bool t_earlyThread = false;

// Takes the kept early load out, once its thread has ended.
std::unique_ptr<Early> Finished() {
  std::unique_ptr<Early> early;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    early = std::move(g_early);
  }
  if (early && early->thread.joinable()) early->thread.join();
  return early;
}

// Joins a load nobody took when the program ends without asking for it.
struct JoinAtExit {
  // Defined after g_mutex and g_early, so it is destroyed before them and Finished still finds
  // both alive.
  ~JoinAtExit() { Finished(); }
} g_joinAtExit;

}  // namespace

void StartEarlyLoad(EarlyLoadRequest request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_early) return;
  g_early = std::make_unique<Early>();
  Early* early = g_early.get();
  early->request = std::move(request);
  // The thread holds a raw pointer to the Early. Each path that frees it goes through Finished,
  // which joins the thread first.
  early->thread = std::thread([early] {
    t_earlyThread = true;
    LoadEnvironment env;
    env.settings = early->request.settings;
    env.encoding = early->request.encoding;
    env.interaction = &early->interaction;
    env.activeDocument = false;
    early->loaded = LoadFile(early->doc, early->request.path, std::string(), env);
  });
}

bool TakeEarlyLoad(CMyEditDoc& doc, const std::string& path, const FileInfo& info, const LoadEnvironment& env) {
  if (t_earlyThread) return false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_early || g_early->request.path != path) return false;
  }
  std::unique_ptr<Early> early = Finished();
  if (!early || !early->loaded || !early->interaction.Report().empty() ||
      !SameSettings(early->request.settings, env.settings) || early->request.encoding != env.encoding ||
      !early->doc.StampMatches(info, true))
    return false;

  CMyEditDoc& from = early->doc;
  // Exchanging the lines leaves doc's previous text in the early document, and it is freed with
  // early when this returns.
  doc.Buffer().SwapLines(from.Buffer());
  doc.encoding = from.encoding;
  doc.lineStyle = from.lineStyle;
  doc.mixedLineBreaks = from.mixedLineBreaks;
  doc.utf8Signature = from.utf8Signature;
  doc.logFile = from.logFile;
  // This only ever sets read-only, so a doc that is already read-only stays so.
  if (from.readOnlyBecauseUnwritable) {
    doc.readOnly = true;
    doc.readOnlyBecauseUnwritable = true;
  }
  doc.SetFileStamp(info);
  doc.Edits().ResetHistory();
  if (env.activeDocument && env.status) env.status->Refresh(doc);
  return true;
}

void DropEarlyLoad() { Finished(); }

namespace testing_hooks {
void FinishEarlyLoad() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_early && g_early->thread.joinable()) g_early->thread.join();
}
}  // namespace testing_hooks

}  // namespace kastrell
