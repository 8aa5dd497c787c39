/*
 * Builds the two encoding dialogs in code, together with the combo fill they share.
 * FillEncodingCombo opens the main ini file only long enough for FillEncodingList to produce the
 * items and the selected row. The chooser fills its combo that way, and refills it after the
 * configuration dialog reports a successful save. ConfigureEncodings loads the user's converter
 * list and the installed system code page names into a ConverterConfiguration, and its arrow
 * buttons move entries between the two lists in memory. On OK it writes the configuration back to
 * the main ini file.
 */
#include "ui/EncodingDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/CodePageList.h"
#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/CodePages.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

// The view's explicit length is passed on, so no terminator is needed.
QString Text(unsigned id) {
  const std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Clearing first makes the widget mirror entries exactly; any previous selection is lost.
void FillList(QListWidget& list, const std::vector<ConverterEntry>& entries) {
  list.clear();
  for (const ConverterEntry& e : entries) list.addItem(QString::fromStdString(e.text));
}

}  // namespace

void FillEncodingCombo(QComboBox& combo, std::int32_t current) {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  // The buffer is used only for this call and closed right after; a null buffer is passed on as it
  // is.
  const EncodingList list = FillEncodingList(ini.get(), current);
  IniStore::Close(std::move(ini));
  combo.clear();
  for (const EncodingItem& item : list.items) combo.addItem(QString::fromStdString(item.label), item.code);
  // list.selected is the row FillEncodingList picked for current.
  combo.setCurrentIndex(int(list.selected));
}

std::optional<CodePage> QtEncodingChooser::ChooseEncoding(CodePage current) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(Text(ids::kEncodingDialogTitle));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(Text(ids::kChooseEncodingLabel)));
  auto* row = new QHBoxLayout;
  auto* combo = new QComboBox;
  FillEncodingCombo(*combo, current.number);
  auto* more = new QPushButton(QStringLiteral("..."));
  row->addWidget(combo, 1);
  row->addWidget(more);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The choice is read before the configuration dialog opens, so after a successful save the
  // refilled combo is preset to it rather than to the original current. After a cancel, the combo
  // is left untouched.
  QObject::connect(more, &QPushButton::clicked, &dialog, [&] {
    const int chosen = combo->currentData().toInt();
    if (ConfigureEncodings(&dialog)) FillEncodingCombo(*combo, chosen);
  });
  // Cancel or closing the window yields nothing; on OK, the selected item's data goes through
  // ChooserResult.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return CodePage(ChooserResult(combo->currentData().toInt()));
}

bool ConfigureEncodings(QWidget* parent) {
  std::unique_ptr<IniBuffer> read = IniStore::Open(IniPath(kMainIni));
  // Read once; from here on, the dialog edits config only in memory until OK.
  ConverterConfiguration config(ReadConverters(read.get()), ReadCodePageNames(AppDirectories().install));
  IniStore::Close(std::move(read));
  QDialog dialog(parent);
  dialog.setWindowTitle(Text(ids::kConfigureEncodingsTitle));
  auto* grid = new QGridLayout(&dialog);
  auto* mine = new QListWidget;
  auto* system = new QListWidget;
  FillList(*mine, config.Converters());
  FillList(*system, config.SystemPages());
  grid->addWidget(new QLabel(Text(ids::kEncodingDialogTitle)), 0, 0);
  grid->addWidget(new QLabel(Text(ids::kSystemCodePagesLabel)), 0, 2);
  grid->addWidget(mine, 1, 0);
  auto* middle = new QVBoxLayout;
  auto* add = new QPushButton(QStringLiteral("<--"));
  auto* remove = new QPushButton(QStringLiteral("-->"));
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch();
  grid->addLayout(middle, 1, 1);
  grid->addWidget(system, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  grid->addWidget(buttons, 2, 0, 1, 3);
  // OK closes only once the list is written; a failed write says so and the
  // dialog stays, with the user's changes.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::string path = IniPath(kMainIni);
    std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
    // All three steps must succeed: the ini must open, config must save into it, and Close must
    // write it to path. Any failure falls through to the message and keeps the dialog open.
    if (ini && config.Save(ini.get()) && IniStore::Close(std::move(ini), path)) {
      dialog.accept();
      return;
    }
    UserInteraction().Message(ids::kFileOperationFailed, FormatString("%s\n%s", {LoadString(ids::kFileOperationFailed), path}),
                              Buttons::Ok, Icon::Stop);
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
    const int row = system->currentRow();
    // With no row selected in the system list, Add gets nullopt and decides what that means.
    config.Add(row >= 0 ? std::optional<std::size_t>(std::size_t(row)) : std::nullopt);
    FillList(*mine, config.Converters());
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    const int row = mine->currentRow();
    // Remove needs a selected row. Its result is the row to select next, which is reselected after
    // the refill clears the selection.
    if (row < 0) return;
    const std::optional<std::size_t> next = config.Remove(std::size_t(row));
    FillList(*mine, config.Converters());
    if (next) mine->setCurrentRow(int(*next));
  });
  // Accepted only when OK's handler reached accept, that is, after a successful write.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace kastrell
