// The File Types page of the preferences: the types in display order (add,
// remove, move), every setting of the selected type and its colours. It edits
// a FileTypeEdit; OK commits it (setting_u.ini, then the open documents take
// their types again).
#pragma once
#include <memory>

#include "lang/FileTypeEdit.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kastrell {

class FileTypesPage : public PreferencesPage {
 public:
  // Opens at the type of the active document (initialType, a table index).
  FileTypesPage(int initialType, QWidget* parent = nullptr);
  ~FileTypesPage() override;

  QString Title() const override;
  bool Changed() const override;
  bool Validate() override;
  bool Apply(MainWindow& window) override;

  // For tests: the copy being edited and the type shown.
  const FileTypeEdit& Edit() const { return *edit_; }
  int CurrentType() const { return current_; }
  // Selects the type at a display position (the list's row).
  void SelectPosition(int position);

 private:
  void Build();
  void FillList();
  // Shows the type's fields (nothing is stored back while they are filled).
  void Show(int type);
  // Stores the fields into the copy's current type.
  void Store();
  void FillColourSlots();
  void ShowColour();
  void AddType();
  void RemoveType();
  void MoveType(int delta);
  void Edited();

  std::unique_ptr<FileTypeEdit> edit_;
  int current_ = 0;
  bool filling_ = false;
  bool changed_ = false;

  QListWidget* list_ = nullptr;
  QPushButton *add_ = nullptr, *remove_ = nullptr, *up_ = nullptr, *down_ = nullptr;
  QLineEdit *description_ = nullptr, *extensions_ = nullptr, *wildcard_ = nullptr, *firstLine_ = nullptr;
  QComboBox *syntax_ = nullptr, *completion_ = nullptr;
  QSpinBox *tab_ = nullptr, *indent_ = nullptr, *margin_ = nullptr, *pattern_ = nullptr, *pattern2_ = nullptr;
  QCheckBox *wordWrap_ = nullptr, *autoIndent_ = nullptr, *tabIndent_ = nullptr, *insertSpace_ = nullptr,
            *hardBreak_ = nullptr, *wrapAtColumn_ = nullptr, *showMarker_ = nullptr, *common_ = nullptr,
            *disableCompletion_ = nullptr, *trim_ = nullptr, *htmlToolbar_ = nullptr, *explorer_ = nullptr;
  QLineEdit *markers_ = nullptr, *indentOpen_ = nullptr, *indentClose_ = nullptr, *endOfStatement_ = nullptr;
  QLineEdit *function_ = nullptr, *function2_ = nullptr;
  QComboBox* colourSlot_ = nullptr;
  QCheckBox* textColour_ = nullptr;
  QPushButton* colourButton_ = nullptr;
};

// The page's entry in the preferences list (place 70).
PreferencesPageEntry FileTypesPageEntry();

}  // namespace kastrell
