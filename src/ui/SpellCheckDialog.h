// The spell check commands of the Tools menu and their dialog: the check runs
// on a worker thread, and the dialog selects and replaces the words it stops
// at in the pane that started it.
#pragma once
#include <QDialog>
#include <memory>
#include <optional>

#include "app/CommandTarget.h"
#include "platform/CommandId.h"
#include "spell/SpellWorker.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kastrell {

class CMyEditView;
class SpellSession;

namespace cmd {
inline constexpr CommandId kSpellDocument{12800}, kSpellFromCaret{32915}, kSpellSelection{32913},
    kSpellWord{32914};
}  // namespace cmd

// The state of a spell check command, enabled with an active document;
// nullopt for any other id.
std::optional<CommandState> SpellCommandState(CommandId id, bool hasDocument);
// Runs a spell check command on the pane; false for any other id.
bool RunSpellCommand(QWidget* parent, CommandId id, CMyEditView* view);

class SpellCheckDialog final : public QDialog, public SpellFrontEnd {
  Q_OBJECT

 public:
  SpellCheckDialog(QWidget* parent, SpellSession& session, CMyEditView& view, std::u16string text, std::int64_t base);
  ~SpellCheckDialog() override;

  // How the check ended, once the dialog has.
  const std::optional<SpellOutcome>& Outcome() const { return outcome_; }

  void ShowProgress(int percent) override;
  bool SelectWord(std::int64_t offset, std::u16string_view word) override;
  bool ReplaceWord(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) override;
  void ShowStop(const SpellStop& stop) override;
  void Finished(const SpellOutcome& outcome) override;

  void reject() override;  // Close and Escape

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Act(SpellAnswer answer);
  void AddWord(bool lowerCase);
  void IgnoreAll();
  void More();
  void FillSuggestions(const std::vector<std::u16string>& list);
  void Clear();
  QPushButton* Button(unsigned text, const char* name);

  SpellSession& session_;
  CMyEditView& view_;
  SpellWorker worker_;
  std::u16string word_;
  int depth_ = 35;
  std::optional<SpellOutcome> outcome_;
  QLineEdit* notFound_;
  QLineEdit* changeTo_;
  QListWidget* suggestions_;
  QPushButton* replace_;
  QPushButton* replaceAll_;
  QProgressBar* progressBar_;
  QLabel* progress_;
};

}  // namespace kastrell
