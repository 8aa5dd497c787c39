#include "ui/OutputDock.h"

#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "app/Commands.h"
#include "platform/qt/QtColour.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

// Lines longer than this are drawn cut.
constexpr std::size_t kMaxDrawnUnits = 8190;

QString Expanded(const std::u16string& text, int tab) {
  QString out;
  const std::size_t n = std::min(text.size(), kMaxDrawnUnits);
  out.reserve(static_cast<qsizetype>(n));
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == u'\t') {
      do out += QLatin1Char(' ');
      while (out.size() % tab != 0);
    } else {
      out += QChar(text[i]);
    }
  }
  return out;
}

constexpr int kContextCommands[] = {33250, 33267, 33268, 0, 33021, 33025, 33323, 32992, 0, 32817, 33256, 32993};

}  // namespace

OutputListModel::OutputListModel(OutputWindow& window, QObject* parent) : QAbstractListModel(parent), window_(window) {}

int OutputListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant OutputListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= shown_) return {};
  return Expanded(window_.Line(static_cast<std::size_t>(index.row())).text, tab_);
}

void OutputListModel::LinesAdded() {
  const int count = static_cast<int>(window_.LineCount());
  if (count <= shown_) return;
  beginInsertRows({}, shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

void OutputListModel::Cleared() {
  beginResetModel();
  shown_ = static_cast<int>(window_.LineCount());
  endResetModel();
}

void OutputList::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && jump) {
    jump();
    return;
  }
  QListView::keyPressEvent(e);
}

void OutputList::mouseDoubleClickEvent(QMouseEvent* e) {
  QListView::mouseDoubleClickEvent(e);
  if (jump && indexAt(e->position().toPoint()).isValid()) jump();
}

OutputDock::OutputDock(OutputWindow& window, std::function<void(CommandId)> runCommand, QWidget* parent)
    : QDockWidget(QString::fromUtf8(CommandText(CommandId(12803)).c_str()).remove(QLatin1Char('&')), parent),
      window_(window),
      list_(new OutputList(this)),
      model_(new OutputListModel(window, this)) {
  setObjectName(QStringLiteral("outputWindow"));
  list_->setObjectName(QStringLiteral("outputList"));
  list_->setModel(model_);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  setWidget(list_);
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!syncing_) window_.SetCurrent(current.isValid() ? current.row() : -1);
  });
  connect(list_, &QWidget::customContextMenuRequested, this, [this, runCommand](const QPoint& at) {
    QMenu menu(this);
    for (int id : kContextCommands) {
      if (id == 0) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(QString::fromUtf8(CommandText(CommandId(id)).c_str()));
      action->setData(id);
      if (enabled) action->setEnabled(enabled(CommandId(id)));
    }
    if (QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at)))
      runCommand(CommandId(chosen->data().toInt()));
  });
}

void OutputDock::ShowCurrent() {
  syncing_ = true;
  const long current = window_.current();
  if (current < 0) list_->selectionModel()->clearCurrentIndex();
  else {
    const QModelIndex index = model_->index(static_cast<int>(current));
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
  }
  syncing_ = false;
}

void OutputDock::SetColours(std::uint32_t foreground, std::uint32_t background) {
  QPalette p = list_->palette();
  p.setColor(QPalette::Text, ToQColor(foreground));
  p.setColor(QPalette::Base, ToQColor(background));
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Button));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::WindowText));
  list_->setPalette(p);
}

void OutputDock::SetTabSize(int tab) {
  model_->SetTabSize(tab);
  list_->viewport()->update();
}

}  // namespace kastrell
