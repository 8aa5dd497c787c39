// The preferences pages over the program-wide options: General, Display and
// Editing. Each edits a copy of the options and, on Apply, writes only the
// keys whose values it changed, then applies them to the running program.
#pragma once
#include <vector>

#include "app/GlobalOptions.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace kastrell {

class OptionsPage : public PreferencesPage {
 public:
  explicit OptionsPage(QWidget* parent);
  bool Changed() const override;
  bool Apply(MainWindow& window) override;
  const GlobalOptions& Edited() const { return edit_; }

 protected:
  // Fields bound to a member of the copy; each edit reports to the dialog.
  QCheckBox* Flag(const QString& text, const char* name, bool GlobalOptions::*member);
  QSpinBox* Number(const char* name, std::int32_t GlobalOptions::*member, int lo, int hi);
  QLineEdit* Text(const char* name, std::u16string GlobalOptions::*member, int maxLength);
  // What the page changes beyond the options (language, highlighting).
  virtual bool ExtraChanged() const { return false; }
  virtual bool ApplyExtra(MainWindow&) { return true; }
  // Makes the running program follow the options that changed from before.
  virtual void ApplyEffects(MainWindow& window, const GlobalOptions& before) = 0;
  void Report() {
    if (edited) edited();
  }

  QFormLayout* form_;
  GlobalOptions shown_;  // as opened or last applied
  GlobalOptions edit_;

 private:
  std::vector<bool GlobalOptions::*> flags_;
  std::vector<std::int32_t GlobalOptions::*> ints_;
  std::vector<std::u16string GlobalOptions::*> texts_;
};

// 常规: instances, start, workspace, restore list, status bar clicks, the
// drop-down histories and the interface language (next start).
class GeneralPage final : public OptionsPage {
 public:
  explicit GeneralPage(QWidget* parent);
  QString Title() const override;
  QComboBox* Language() const { return language_; }

 protected:
  bool ExtraChanged() const override;
  bool ApplyExtra(MainWindow& window) override;
  void ApplyEffects(MainWindow&, const GlobalOptions&) override {}

 private:
  QComboBox* language_;
  int shownLanguage_;
};

// 显示: the panes' margins and marks, line spacing and syntax highlighting.
class DisplayPage final : public OptionsPage {
 public:
  explicit DisplayPage(QWidget* parent);
  QString Title() const override;

 protected:
  bool ExtraChanged() const override;
  bool ApplyExtra(MainWindow& window) override;
  void ApplyEffects(MainWindow& window, const GlobalOptions& before) override;

 private:
  QCheckBox* highlighting_;
  bool shownHighlighting_;
};

// 编辑: the default delimiters and the editing switches.
class EditingPage final : public OptionsPage {
 public:
  explicit EditingPage(QWidget* parent);
  QString Title() const override;
  bool Validate() override;

 protected:
  void ApplyEffects(MainWindow& window, const GlobalOptions& before) override;

 private:
  QLineEdit* delimiters_;
};

// The panes take the view options now in AppOptions(): margins, rulers,
// line numbers, folding and line spacing, then repaint.
void ApplyViewOptions(MainWindow& window, const GlobalOptions& before);

}  // namespace kastrell
