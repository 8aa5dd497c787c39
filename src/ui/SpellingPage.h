// 拼写检查: the five options of section "Spell Checker" and the two
// languages (per-user values). A language is ticked only when its
// dictionary is installed; otherwise the box is unticked again and the
// missing package is named.
#pragma once
#include <array>

#include "spell/SpellSession.h"
#include "ui/PreferencesPage.h"

class QCheckBox;

namespace kastrell {

class SpellingPage final : public PreferencesPage {
 public:
  explicit SpellingPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override;
  bool Apply(MainWindow& window) override;

 private:
  SpellSettings Fields() const;

  SpellSettings shown_;
  std::array<QCheckBox*, 5> options_{};
  QCheckBox* us_;
  QCheckBox* uk_;
};

}  // namespace kastrell
