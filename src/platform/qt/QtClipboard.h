// The clipboard and the X11 primary selection through QClipboard. The column
// block marker is a private MIME type next to the text; the primary selection
// is a QMimeData whose text is made only when another program asks for it.
#pragma once
#include <QMetaObject>

#include "platform/Clipboard.h"

class QMimeData;

namespace kastrell {

class QtClipboard final : public Clipboard {
 public:
  QtClipboard();
  ~QtClipboard() override;
  QtClipboard(const QtClipboard&) = delete;
  QtClipboard& operator=(const QtClipboard&) = delete;

  bool HasText() override;
  bool ReadText(const std::function<void(std::u16string_view, bool)>& use) override;
  bool SetText(const ClipboardFill& fill, bool columnBlock, const void* origin) override;
  using Clipboard::SetText;
  bool HasPrimarySelection() override;
  void OfferPrimarySelection(std::shared_ptr<SelectionSource> source) override;
  bool ReadPrimarySelection(const std::function<void(std::u16string_view, bool)>& use) override;

 private:
  // Watches the clipboard once an application exists.
  void Connect();

  QMetaObject::Connection changed_;
  const QMimeData* lastSet_ = nullptr;  // the data this program put last
  const void* lastOrigin_ = nullptr;
};

}  // namespace kastrell
