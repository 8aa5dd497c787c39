// The HTML tools of the main window: the HTML bar's commands (tags from the
// HTML table, toggles, table, colour, image, special characters, the form
// control, list and heading menus), showing and hiding the active window's
// HTML bar, the entity conversions and tag removal, copy as HTML, and the
// preview of the active document in a browser.
#pragma once
#include <QObject>
#include <map>
#include <optional>
#include <string>

#include "app/CommandTarget.h"
#include "text/DocumentHooks.h"

class QMenu;
class QPoint;

namespace kastrell {

class ChildFrame;
class CMyEditView;
class DocumentSession;
class MainWindow;

class HtmlCommands final : public QObject, public DocumentHooks {
  Q_OBJECT

 public:
  explicit HtmlCommands(MainWindow& window);
  ~HtmlCommands() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // A type was applied to a document: its window's HTML bar shows when the
  // type's "HTML Toolbar" flag is on, and hides when it is off.
  void TypeApplied(DocumentSession& session);

  // Views the active document in the primary (second false) or the
  // secondary browser; false when nothing was started.
  bool ViewInBrowser(bool second);
  // The temporary copy a preview of the document wrote ("" when none).
  std::string PreviewCopyOf(const CMyEditDoc& doc) const;

  // ---- DocumentHooks: a closing document's preview copy goes.
  void DeletePreviewFiles(CMyEditDoc& doc) override;

 private:
  CMyEditView* ActiveView() const;
  bool InsertKey(CommandId id, bool toggle);
  void InsertTable();
  void InsertColour();
  void InsertImage();
  void InsertSpecialCharacter();
  void PopupMenu(CommandId id);
  void ToggleHtmlBar();
  void CopyAsHtml();
  // Where a popup of the HTML bar opens: under the bar button the pointer is
  // on, else at the pointer.
  QPoint PopupPoint() const;
  // The file a preview shows: the document's own when it is saved, else a
  // temporary copy of its text; empty (after a message) when none can be written.
  std::string PreviewFile(CMyEditDoc& doc);

  MainWindow& window_;
  std::string imageFolder_;                           // the last image's folder, until exit
  std::map<const CMyEditDoc*, std::string> previews_;  // each document's preview copy
  std::string previewFolder_;                         // the temporary folder of untitled documents' copies
  std::map<CommandId, QMenu*> menus_;                 // the form control, list and heading menus
};

}  // namespace kastrell
