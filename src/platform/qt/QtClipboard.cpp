/*
 * Connects the editor's clipboard interface to QClipboard. Text is read and written in the
 * Clipboard mode, and a private MIME format with no bytes marks a column block. The primary
 * selection is offered as a QMimeData whose text is made on the first request. Each entry point
 * looks the clipboard up again and gives up (false) when no application exists. The clipboard
 * calls also retry Connect, so an object built before the application starts watching on first
 * use. SetText records the data object and origin it set, so the dataChanged handler can tell
 * listeners whether a change was this program's own copy.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <new>

namespace kastrell {

namespace {

const QString kTextPlain = QStringLiteral("text/plain");

// Built from the view with its explicit length, so the name needs no terminating NUL.
QString ColumnMime() { return QString::fromLatin1(kColumnBlockMimeType.data(), qsizetype(kColumnBlockMimeType.size())); }

// Null before a QGuiApplication exists, so every caller checks it before use.
QClipboard* SystemClipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

QString Fill(const ClipboardFill& fill) {
  // The string's fill.length units are uninitialised, so fill.write has to set every one of them.
  QString s(qsizetype(fill.length), Qt::Uninitialized);
  // QString keeps a unit for the terminating NUL past its size.
  fill.write(reinterpret_cast<char16_t*>(s.data()));
  return s;
}

// The view points into the QString's own buffer and is valid only during the call. The flag is the
// presence of the column marker format. With no data or no text, use is never called.
bool Use(const QMimeData* m, const std::function<void(std::u16string_view, bool)>& use) {
  if (!m || !m->hasText()) return false;
  const QString text = m->text();
  use(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())),
      m->hasFormat(ColumnMime()));
  return true;
}

// The primary selection: plain text, made from the source on the first
// request and kept for the later ones (one paste asks several times).
class LazySelectionData final : public QMimeData {
 public:
  explicit LazySelectionData(std::shared_ptr<SelectionSource> source) : source_(std::move(source)) {}
  // Only plain text is advertised, so retrieveData is asked for nothing else.
  QStringList formats() const override { return {kTextPlain}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == kTextPlain; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    if (mimeType != kTextPlain) return {};
    // made_ is set before Make, so a source that fails or throws is asked only once; later
    // requests get the empty text.
    if (!made_) {
      made_ = true;
      ClipboardFill fill;
      // Another program asked: a text too large for memory gives it nothing.
      try {
        if (source_ && source_->Make(fill)) text_ = Fill(fill);
      } catch (const std::bad_alloc&) {
        text_.clear();
      }
      // The source is released once the text exists or has failed.
      source_.reset();
    }
    return text_;
  }

 private:
  // Mutable because QMimeData::retrieveData is const.
  mutable std::shared_ptr<SelectionSource> source_;
  mutable QString text_;
  mutable bool made_ = false;
};

}  // namespace

QtClipboard::QtClipboard() { Connect(); }

QtClipboard::~QtClipboard() { QObject::disconnect(changed_); }

void QtClipboard::Connect() {
  // An already-valid connection is kept; with no application nothing is connected, and a later
  // call tries again.
  if (changed_) return;
  QClipboard* cb = SystemClipboard();
  if (!cb) return;
  // Only the clipboard is watched: selecting text elsewhere changes the
  // primary selection, which is no copy.
  changed_ = QObject::connect(cb, &QClipboard::dataChanged, [this] {
    if (!HasListeners()) return;
    QClipboard* c = SystemClipboard();
    // The change is ours only when the clipboard still holds the very object SetText put there;
    // any other data reports a null origin.
    const bool ours = c && c->mimeData(QClipboard::Clipboard) == lastSet_;
    NotifyChanged(ours ? lastOrigin_ : nullptr);
  });
}

bool QtClipboard::HasText() {
  Connect();
  QClipboard* cb = SystemClipboard();
  const QMimeData* m = cb ? cb->mimeData(QClipboard::Clipboard) : nullptr;
  return m && m->hasText();
}

bool QtClipboard::ReadText(const std::function<void(std::u16string_view, bool)>& use) {
  Connect();
  QClipboard* cb = SystemClipboard();
  return cb && Use(cb->mimeData(QClipboard::Clipboard), use);
}

bool QtClipboard::SetText(const ClipboardFill& fill, bool columnBlock, const void* origin) {
  Connect();
  QClipboard* cb = SystemClipboard();
  if (!cb) return false;
  // setMimeData takes ownership of data.
  auto* data = new QMimeData;
  data->setText(Fill(fill));
  // The marker carries no bytes: Use only checks that the format is there.
  if (columnBlock) data->setData(ColumnMime(), QByteArray());
  // These are set before setMimeData, because the listeners run inside that call and compare
  // against them.
  lastSet_ = data;
  lastOrigin_ = origin;
  cb->setMimeData(data, QClipboard::Clipboard);  // tells the listeners at once
  return true;
}

// Whether the platform has a primary selection at all, not whether it holds text.
bool QtClipboard::HasPrimarySelection() {
  QClipboard* cb = SystemClipboard();
  return cb && cb->supportsSelection();
}

void QtClipboard::OfferPrimarySelection(std::shared_ptr<SelectionSource> source) {
  QClipboard* cb = SystemClipboard();
  if (!cb || !cb->supportsSelection()) return;
  // The clipboard owns the data; the source is not asked for text until another program requests
  // it.
  cb->setMimeData(new LazySelectionData(std::move(source)), QClipboard::Selection);
}

bool QtClipboard::ReadPrimarySelection(const std::function<void(std::u16string_view, bool)>& use) {
  QClipboard* cb = SystemClipboard();
  return cb && cb->supportsSelection() && Use(cb->mimeData(QClipboard::Selection), use);
}

}  // namespace kastrell
