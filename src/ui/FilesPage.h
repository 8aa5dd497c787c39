// The Files page of the preferences: automatic saving, the format and
// encoding of new files, the UTF-8 signature, backups (with the backup
// options dialog), the outside-change check, read-only files and the recent
// lists. Applied at once: the automatic-save timer restarts and "Prevent
// Editing" reaches every open document.
#pragma once
#include "app/FilesOptions.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kastrell {

class FilesPage : public PreferencesPage {
 public:
  explicit FilesPage(QWidget* parent = nullptr);

  QString Title() const override;
  bool Changed() const override;
  bool Validate() override;
  bool Apply(MainWindow& window) override;

  // The values the fields hold now.
  FilesOptions Values() const;
  // Opens dialog 307 "备份选项" over the page; true when it ended with OK.
  bool EditBackupOptions();

 private:
  void Show(const FilesOptions& o);
  void FillEncodings(std::int32_t current);

  FilesOptions opened_;  // as read when the page opened or was last applied
  FilesOptions backup_;  // the backup options dialog's values, kept until OK
  bool filling_ = false;
  QLineEdit* autoSave_ = nullptr;
  QCheckBox* saveTemp_ = nullptr;
  QComboBox *format_ = nullptr, *encoding_ = nullptr, *bom_ = nullptr;
  QCheckBox *backup_check_ = nullptr, *checkModify_ = nullptr, *reload_ = nullptr, *jscript_ = nullptr,
            *preventEditing_ = nullptr, *checkInvalid_ = nullptr, *noMru_ = nullptr;
};

PreferencesPageEntry FilesPageEntry();

}  // namespace kastrell
