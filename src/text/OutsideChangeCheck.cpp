#include "text/OutsideChangeCheck.h"

#include <optional>

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

bool g_running = false;

class RunningFlag {
 public:
  RunningFlag() { g_running = true; }
  ~RunningFlag() { g_running = false; }
};

// Shows a Yes/No question, with the batch note when several documents are
// concerned; a Shift answer to a noted question answers all later ones, of
// either kind, noted or not.
Answer Ask(Interaction& ui, unsigned id, const std::string& text, bool withNote, BatchAnswer& remembered,
           std::optional<Answer> defaultAnswer = std::nullopt) {
  if (std::optional<Answer> a = remembered.Get()) return *a;
  return ui.Ask(MessageRequest{id, text, Buttons::YesNo, Icon::Question, {}, defaultAnswer},
                withNote ? &remembered : nullptr)
      .answer;
}

}  // namespace

void RunOutsideChangeCheck(DocumentSet& docs, DocumentEnvironment& env) {
  if (g_running || !env.settings.checkModify) return;
  RunningFlag running;

  std::vector<CMyEditDoc*> list = docs.Documents();
  std::vector<CMyEditDoc::FileChange> changes;
  int changed = 0, missing = 0;
  for (CMyEditDoc* doc : list) {
    CMyEditDoc::FileChange c = doc->CheckFileChanged(env);
    changes.push_back(c);
    changed += c == CMyEditDoc::kChanged;
    missing += c == CMyEditDoc::kMissing;
  }

  InteractionOrUser ui(env.interaction);
  BatchAnswer remembered;
  bool silentReload = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    CMyEditDoc& doc = *list[i];
    if (changes[i] == CMyEditDoc::kChanged) {
      // A modified document reloads the encoding it was loaded with.
      const CodePage enc(doc.IsModified() ? doc.encodingBeforeChange : doc.encoding);
      if (!env.settings.reload || doc.IsModified()) {
        std::string q = FormatString(LoadString(ids::kChangedOutsideReloadQuestion), {doc.PathName()});
        // Unsaved changes make Yes the costly answer: the question says so,
        // and Enter keeps them.
        std::optional<Answer> keep;
        if (doc.IsModified()) {
          q += LoadString(ids::kReloadReplacesChangesNote);
          keep = Answer::No;
        }
        if (Ask(*ui, ids::kChangedOutsideReloadQuestion, q, changed > 1, remembered, keep) == Answer::Yes)
          doc.Reload(env, enc);
        else
          doc.DeclineReload();  // asked again only when the file changes again
      } else if (doc.Reload(env, enc)) {
        silentReload = true;
      }
    } else if (changes[i] == CMyEditDoc::kMissing && doc.PathName() != doc.lastMissingName) {
      std::string q = FormatString(LoadString(ids::kDeletedOutsideSaveQuestion), {doc.PathName()});
      if (Ask(*ui, ids::kDeletedOutsideSaveQuestion, q, missing > 1, remembered) == Answer::Yes) {
        if (doc.DoFileSave(env)) doc.lastMissingName.clear();
      } else {
        doc.lastMissingName = doc.PathName();
      }
    }
  }
  if (silentReload && env.hooks) env.hooks->FlashMessage(std::string(LoadString(ids::kReloadedAutomatically)));
}

}  // namespace kastrell
