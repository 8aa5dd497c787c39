/*
 * The Help menu's commands and the About box. HelpCommandState and RunHelpCommand recognise only
 * the two manual commands and About. Both manual commands pass through one static HelpRequestGate,
 * fed with the monotonic clock, and then open the index page. OpenManualPage looks for the page in
 * the active language among the manual roots and reports a missing page with its expected path. A
 * found page is handed as a file URL to a detached xdg-open. The helpers in the anonymous
 * namespace turn string ids into QString text and build the About box's labels.
 */
#include "ui/HelpCommands.h"

#include <unicode/uversion.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/Language.h"
#include "app/Manual.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

// The loaded text is read as UTF-8, with its length given explicitly, so no terminating null is
// needed.
QString Text(unsigned id) {
  const std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString FormatText(unsigned id, std::initializer_list<std::string_view> args) {
  return QString::fromStdString(FormatString(LoadString(id), args));
}

QLabel* AddLabel(QDialog& dialog, QVBoxLayout& layout, const QString& text, const char* name) {
  auto* label = new QLabel(text, &dialog);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout.addWidget(label);
  return label;
}

}  // namespace

std::optional<CommandState> HelpCommandState(CommandId id) {
  switch (id) {
    case cmd::kHelpTopics:
    case cmd::kHelp:
    // These three commands are always enabled and never checked.
    case cmd::kAbout: return CommandState{true, false};
    default: return std::nullopt;
  }
}

bool RunHelpCommand(QWidget* parent, CommandId id) {
  // A single gate lives for the whole program and is shared by Help and Help Topics, so a press of
  // either one counts against the other.
  static HelpRequestGate gate;
  switch (id) {
    case cmd::kHelpTopics:
    case cmd::kHelp:
      // This returns true even when the gate refuses the request or the page fails to open,
      // because the command was still handled.
      if (gate.Allow(CurrentPlatform().clock->MonotonicMs())) OpenManualPage(kManualIndexPage);
      return true;
    case cmd::kAbout: ShowAboutDialog(parent); return true;
    default: return false;
  }
}

bool OpenManualPage(std::string_view page) {
  Platform& platform = CurrentPlatform();
  const int language = ActiveLanguage();
  const std::vector<std::string> roots = ManualRoots(AppDirectories().install);
  const std::optional<std::string> file = FindManualPage(roots, language, page, *platform.files);
  if (!file) {
    // The message names one path only: the first root joined with the language folder and the
    // page, not every place that was searched.
    const std::string expected = path::Join(path::Join(roots.front(), ManualLanguageFolder(language)), page);
    ShowMessage(ids::kManualMissing, FormatString(LoadString(ids::kManualMissing), {expected}), Buttons::Ok,
                Icon::Warning);
    return false;
  }
  // Started without a shell, and not waited for: the browser may take a while.
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  // The page is passed as a fully encoded file URL, so spaces and non-ASCII characters reach
  // xdg-open as percent escapes.
  opener.setArguments({QUrl::fromLocalFile(QString::fromStdString(*file)).toString(QUrl::FullyEncoded)});
  // startDetached reports only whether xdg-open itself could start; a later failure inside it is
  // not seen here.
  if (opener.startDetached()) return true;
  std::string text(LoadString(ids::kHelpLaunchFailed));
  // Qt's error text is added after a blank line only when Qt gives one.
  if (!opener.errorString().isEmpty()) text += "\n\n" + opener.errorString().toStdString();
  ShowMessage(ids::kHelpLaunchFailed, text, Buttons::Ok, Icon::Warning);
  return false;
}

void ShowAboutDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("aboutDialog"));
  dialog.setWindowTitle(Text(ids::kAboutTitle));
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSpacing(10);
  QLabel* name = AddLabel(dialog, *layout, Text(ids::kAppTitle), "aboutName");
  QFont big = name->font();
  // The program name is shown at 1.6 times the dialog's default point size, in bold.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  name->setFont(big);
  AddLabel(dialog, *layout, FormatText(ids::kAboutVersion, {ProgramVersion()}), "aboutVersion");
  AddLabel(dialog, *layout, Text(ids::kAboutLicence), "aboutLicence")->setWordWrap(true);
  // qVersion() is the Qt version at run time; U_ICU_VERSION is the ICU version the program was
  // compiled against.
  AddLabel(dialog, *layout, FormatText(ids::kAboutLibraries, {qVersion(), U_ICU_VERSION}), "aboutLibraries");
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* close = buttons->addButton(Text(ids::kCloseButton), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setDefault(true);
  // Close has the reject role, so clicking it rejects the dialog just as Escape does.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // The minimum width is 56 average character widths of the dialog's font.
  dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 56);
  dialog.exec();
}

}  // namespace kastrell
