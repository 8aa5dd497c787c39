/*
 * Runs the modal folder dialog with one row each for the INI and syntax folders. Each row has a
 * text field, a directory picker and a button that asks the main window to open the folder. OK is
 * rerouted through ApplyDirectoryChoice, which compares the fields with the choice read at the
 * start. A refusal keeps the dialog open on the refused field. After OK, a syntax change reloads
 * file types at once, and an INI change asks for a restart.
 */
#include "ui/DirectoriesDialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DirectoryChoice.h"
#include "app/UserValues.h"
#include "platform/MessageBoxes.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr unsigned kRestartMessage = 21462;  // "你必须重新启动 Kastrell 以激活你的输入。"
constexpr unsigned kChooseFolderPrompt = 20009;  // "请选择目录并点击“确定”按钮。"

}  // namespace

bool RunDirectoriesDialog(MainWindow& window, bool syntaxFirst) {
  UserValues& values = AppUserValues();
  // before both fills the fields and is the baseline that ApplyDirectoryChoice compares against.
  const DirectoryChoice before = CurrentDirectoryChoice(values, AppDirectories());
  QDialog dialog(&window);
  dialog.setObjectName(QStringLiteral("directoriesDialog"));
  dialog.setWindowTitle(UiText(ids::kDirectoriesTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  QLineEdit* fields[2];
  const unsigned labels[2] = {ids::kIniDirectoryLabel, ids::kSyntaxDirectoryLabel};
  // These pointers refer into before, which lives for the whole function.
  const std::u16string* values2[2] = {&before.ini, &before.syntax};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(UiText(labels[i]), &dialog);
    fields[i] = new QLineEdit(QString::fromStdU16String(*values2[i]), &dialog);
    fields[i]->setObjectName(i == 0 ? QStringLiteral("iniDirectory") : QStringLiteral("syntaxDirectory"));
    label->setBuddy(fields[i]);
    auto* browse = new QPushButton(QStringLiteral("..."), &dialog);
    auto* open = new QPushButton(UiText(ids::kOpenFolderButton), &dialog);
    open->setObjectName(i == 0 ? QStringLiteral("openIni") : QStringLiteral("openSyntax"));
    // Neither button becomes the dialog's default, so Enter in a field reaches OK.
    for (QPushButton* b : {browse, open}) b->setAutoDefault(false);
    // Row 2i holds the label across three columns; row 2i+1 holds the field, "..." and the open
    // button.
    grid->addWidget(label, i * 2, 0, 1, 3);
    grid->addWidget(fields[i], i * 2 + 1, 0);
    grid->addWidget(browse, i * 2 + 1, 1);
    grid->addWidget(open, i * 2 + 1, 2);
    QLineEdit* field = fields[i];
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, field] {
      // The picker starts at the field's present text; a cancelled picker returns an empty string
      // and leaves the field unchanged.
      const QString chosen = QFileDialog::getExistingDirectory(&dialog, UiText(kChooseFolderPrompt), field->text());
      if (!chosen.isEmpty()) field->setText(chosen);
    });
    QObject::connect(open, &QPushButton::clicked, &dialog, [&window, field] {
      const std::string folder = field->text().toStdString();
      // An empty field opens nothing.
      if (!folder.empty()) window.OpenUrl(folder);
    });
  }
  layout->addLayout(grid);
  QDialogButtonBox* buttons = OkCancelButtons(dialog);
  layout->addWidget(buttons);
  DirectoryChoiceResult result;
  // The stock accept is replaced so that OK validates first and closes only on success.
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const DirectoryChoice now{fields[0]->text().toStdU16String(), fields[1]->text().toStdU16String()};
    // result is captured by reference and read after exec returns.
    result = ApplyDirectoryChoice(values, AppDirectories(), before, now);
    if (!result.ok) {
      // Refused: the dialog stays open at the field.
      ShowMessage(ids::kInvalidDirectory, FormatString(LoadString(ids::kInvalidDirectory), {result.refusedPath}),
                  Buttons::Ok, Icon::Stop);
      fields[result.refusedField]->setFocus();
      fields[result.refusedField]->selectAll();
      return;
    }
    dialog.accept();
  });
  // The syntax-first form of the command starts with the cursor in the syntax field.
  fields[syntaxFirst ? 1 : 0]->setFocus();
  if (dialog.exec() != QDialog::Accepted) return false;
  // A cancelled dialog returns false above, so result is read only after an accepted OK.
  if (result.syntaxChanged) {
    // The syntax and completion data come from the new folder now.
    window.Bench().ReloadFileTypes();
  }
  if (result.iniChanged) ShowMessage(kRestartMessage);
  return result.iniChanged || result.syntaxChanged;
}

}  // namespace kastrell
