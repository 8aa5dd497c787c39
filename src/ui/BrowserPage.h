// 浏览器: the primary and secondary browser with their program locations,
// the web server roots (folder and host; the first is "Localhost" / "IP",
// the others the sections Browser\0 ...), and the HTML switches XHTML,
// lower-case tags, external URLs and the preview's temporary file.
#pragma once
#include <string>
#include <vector>

#include "app/GlobalOptions.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace kastrell {

class BrowserPage final : public PreferencesPage {
 public:
  explicit BrowserPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override;
  bool Validate() override;
  bool Apply(MainWindow& window) override;
  QTableWidget* Roots() const { return roots_; }

  // What the page edits, as stored (hosts as typed, empty for localhost).
  struct Values {
    int kind = 1, kind2 = 1;
    std::u16string location, location2;
    std::vector<std::pair<std::u16string, std::u16string>> roots;  // folder, host
    friend bool operator==(const Values&, const Values&) = default;
  };

 private:
  Values Fields() const;
  GlobalOptions FieldOptions() const;

  Values shown_;
  GlobalOptions shownOptions_;
  QComboBox* kind_;
  QComboBox* kind2_;
  QLineEdit* location_;
  QLineEdit* location2_;
  QTableWidget* roots_;
  QCheckBox* xhtml_;
  QCheckBox* lowerTag_;
  QCheckBox* external_;
  QCheckBox* tempFile_;
};

}  // namespace kastrell
