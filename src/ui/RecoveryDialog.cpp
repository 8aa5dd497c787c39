/*
 * Asks at start what to do with each pending recovery copy and carries out the answers.
 * AskRecoveryChoices adds one row per entry in order, so a row's index is also its index into the
 * choices. Open and Discard record a choice for the selected rows, hide them, and close the dialog
 * once no row is left. OfferRecoveredWork takes the pending entries, asks, then resolves every
 * entry with the recovery list and opens each document that Resolve returns.
 */
#include "ui/RecoveryDialog.h"

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Path.h"
#include "text/DocumentCommands.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

QString DocumentName(const RecoveryEntry& e) {
  // Uses the document path when there is one, otherwise the title; a copy from an unfinished save
  // gets a marker appended.
  QString name = ToQString(e.document.empty() ? e.title : e.document);
  if (e.kind == CopyKind::UnfinishedSave) name += QLatin1Char(' ') + UiText(ids::kRecoveryUnfinishedSave);
  return name;
}

QString TimeText(std::int64_t ns) {
  // Nanoseconds become milliseconds by integer division (2,500,000 ns gives 2 ms), shown as local
  // time to the second.
  return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString SizeText(std::uint64_t bytes) {
  return QString::fromStdString(FormatString(LoadString(ids::kRecoveryBytes), {WithThousands(std::int64_t(bytes))}));
}

}  // namespace

RecoveryChoices AskRecoveryChoices(MainWindow& window, const std::vector<RecoveryEntry>& entries) {
  // Every entry starts as Later, which is what stays for rows never decided.
  RecoveryChoices choices(entries.size(), RecoveryChoice::Later);
  QDialog dialog(&window);
  dialog.setObjectName(QStringLiteral("recoveryDialog"));
  dialog.setWindowTitle(UiText(ids::kRecoveryTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* intro = new QLabel(UiText(ids::kRecoveryIntro), &dialog);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* list = new QTreeWidget(&dialog);
  list->setObjectName(QStringLiteral("recoveryList"));
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setHeaderLabels({UiText(ids::kRecoveryColumnDocument), UiText(ids::kRecoveryColumnTime),
                         UiText(ids::kRecoveryColumnSize), UiText(ids::kRecoveryColumnCopy)});
  for (const RecoveryEntry& e : entries) {
    auto* item = new QTreeWidgetItem(list, {DocumentName(e), TimeText(e.timeNs), SizeText(e.size), ToQString(e.copy)});
    // Tooltips hold the full document name and copy path in case the column cuts them short.
    item->setToolTip(0, item->text(0));
    item->setToolTip(3, item->text(3));
  }
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  list->header()->setStretchLastSection(false);
  // The first row starts selected, so Open or Discard acts at once.
  if (list->topLevelItemCount() > 0) list->topLevelItem(0)->setSelected(true);
  layout->addWidget(list);

  auto* buttons = new QHBoxLayout;
  auto button = [&](unsigned text, const char* name) {
    auto* b = new QPushButton(UiText(text), &dialog);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* open = button(ids::kRecoveryOpen, "openButton");
  QPushButton* discard = button(ids::kRecoveryDiscard, "discardButton");
  buttons->addStretch();
  QPushButton* later = button(ids::kRecoveryLater, "laterButton");
  layout->addLayout(buttons);
  open->setDefault(true);

  // Open and Discard decide for the selected rows, which leave the list; the
  // dialog ends when none is left. Later (or Escape) leaves the rest as they are.
  auto decide = [&](RecoveryChoice choice) {
    for (QTreeWidgetItem* item : list->selectedItems()) {
      // Decided rows are hidden, not removed, so indexOfTopLevelItem still matches the entry's
      // index.
      choices[std::size_t(list->indexOfTopLevelItem(item))] = choice;
      item->setHidden(true);
      item->setSelected(false);
    }
    // Selection moves to the first row still visible; with none left the dialog is accepted.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->isHidden()) continue;
      list->topLevelItem(i)->setSelected(true);
      return;
    }
    dialog.accept();
  };
  QObject::connect(open, &QPushButton::clicked, &dialog, [&] { decide(RecoveryChoice::Open); });
  QObject::connect(discard, &QPushButton::clicked, &dialog, [&] { decide(RecoveryChoice::Discard); });
  // Later rejects the dialog; rows already decided keep their choice and the rest stay Later.
  QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, [&] { decide(RecoveryChoice::Open); });
  dialog.resize(720, 300);
  dialog.exec();
  return choices;
}

void OfferRecoveredWork(MainWindow& window) {
  RecoveryList& list = AppRecoveryList();
  const std::vector<RecoveryEntry> entries = list.Pending();
  if (entries.empty()) return;
  const RecoveryChoices choices = AskRecoveryChoices(window, entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Every entry is passed to Resolve with its choice, Later included; only a returned value
    // opens a document.
    if (std::optional<RecoveryOpen> open = list.Resolve(entries[i], choices[i])) window.OpenRecoveredDocument(*open);
  }
}

}  // namespace kastrell
