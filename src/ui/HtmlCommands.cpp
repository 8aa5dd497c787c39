/*
 * The commands of the HTML bar and menu, and the browser preview. OnCommand routes a command id.
 * Key commands insert or toggle the HTML text configured for a key. Three commands pop up menus
 * built once in the constructor from the window's actions. The others open pickers or dialogs and
 * put their markup into the active view. UpdateCommand enables the commands while a frame is
 * active. A preview writes a modified or non-local document to a copy, remembered per document in
 * previews_ and removed by DeletePreviewFiles or the destructor, then opens a URL for it in the
 * configured browser.
 */
#include "ui/HtmlCommands.h"

#include <stdlib.h>

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QToolButton>
#include <array>
#include <filesystem>
#include <system_error>

#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/ToolbarLayout.h"
#include "html/BrowserPreview.h"
#include "html/HtmlMarkup.h"
#include "html/ImageTag.h"
#include "platform/ChildProcess.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/FileWriter.h"
#include "ui/ChildFrame.h"
#include "ui/FileDialogs.h"
#include "ui/HtmlDialogs.h"
#include "ui/MainWindow.h"
#include "ui/ScreenFonts.h"
#include "ui/Toolbars.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"
#include "view/HtmlTools.h"

namespace kastrell {

namespace {

// The bar's commands that insert (or, toggle, wrap) the text of a key.
struct KeyCommand {
  // The raw command id, compared with RawId of the incoming command.
  std::uint16_t id;
  // The key passed to HtmlBarText to get the text to use.
  const char16_t* key;
  // True sends the text to ToggleHtmlText, false to InsertHtmlText.
  bool toggle;
};
// KeyCommandOf searches this table linearly. Each id appears once, so the first match is the only
// one.
constexpr KeyCommand kKeyCommands[] = {
    {32861, u"A", false},        {32870, u"APPLET", false},  {32855, u"BLOCKQUOTE", true},
    {32834, u"B", true},         {32849, u"BR", false},      {32837, u"CENTER", true},
    {32895, u"CHECKBOX", false}, {32866, u"<!", false},      {32852, u"DL", false},
    {32918, u"FONT", false},     {32873, u"FORM", false},    {32868, u"FRAME", false},
    {32883, u"H1", true},        {32884, u"H2", true},       {32885, u"H3", true},
    {32887, u"H4", true},        {32888, u"H5", true},       {32890, u"H6", true},
    {32901, u"HIDDEN", false},   {32865, u"HR", false},      {32902, u"FORMIMAGE", false},
    {33379, u"BUTTON", false},   {32872, u"MAP", false},     {32835, u"I", true},
    {32893, u"SELECT", false},   {32843, u"nb", false},      {32853, u"OL", false},
    {32848, u"P", false},        {32900, u"PASSWORD", false}, {32856, u"PRE", true},
    {32894, u"RADIO", false},    {32897, u"RESET", false},   {32869, u"SCRIPT", false},
    {32899, u"SUBMIT", false},   {32896, u"TEXTAREA", false}, {32892, u"TEXT", false},
    {32836, u"U", true},         {32850, u"UL", false},      {33355, u"DIV", false},
    {33356, u"SPAN", false},     {33350, u"STYLE", false},
};

// A null result means the id is not a key command. OnCommand and UpdateCommand use this as their
// membership test.
const KeyCommand* KeyCommandOf(CommandId id) {
  for (const KeyCommand& k : kKeyCommands)
    if (k.id == RawId(id)) return &k;
  return nullptr;
}

namespace ids48 {
// These commands are handled one by one in OnCommand, not through kKeyCommands.
constexpr CommandId kImage{32862}, kTable{32857}, kColour{32864}, kSpecial{32860}, kFormControl{32874};
constexpr CommandId kList{32919}, kHeading{32847}, kObject{32923}, kHtmlBar{32833};
constexpr CommandId kToEntities{33202}, kToCharacters{33203}, kRemoveTags{33148}, kCopyAsHtml{33331};
constexpr CommandId kViewInBrowser{12778}, kViewInBrowser2{33346};
}  // namespace ids48

// This message is shown when no browser command can be built or started.
constexpr unsigned kBrowserNotRun = 20090;  // "无法运行浏览器。..."
constexpr unsigned kChooseFileTitle = 20010;

// The items of the popup menus.
constexpr std::array<std::uint16_t, 11> kFormControls{32892, 32893, 32894, 32895, 32896, 32897,
                                                      32899, 33379, 32900, 32901, 32902};
// Every item of the three popup menus is also an id in kKeyCommands.
constexpr std::array<std::uint16_t, 3> kLists{32850, 32853, 32852};
constexpr std::array<std::uint16_t, 6> kHeadings{32883, 32884, 32885, 32887, 32888, 32890};

// A Windows-style filter "Name (*.a;*.b)" as the file dialog reads it.
QString QtFilter(QString filter) {
  // Only the part from the first '(' onwards has its ';' turned into spaces, so "Images
  // (*.png;*.jpg)" becomes "Images (*.png *.jpg)". In the result, "*.*" becomes "*".
  const int open = filter.indexOf(u'(');
  if (open >= 0) filter = filter.left(open) + filter.mid(open).replace(u';', u' ');
  return filter.replace(QStringLiteral("*.*"), QStringLiteral("*"));
}

// A hidden name beside the document that keeps its extension: ".name.preview.ext".
std::string PreviewNameBeside(const std::string& path) {
  const std::string folder = path::DirName(path);
  // The separator after the folder is skipped, except for the root, whose folder already ends in
  // '/'.
  const std::string name = path.substr(folder.size() + (folder == "/" ? 0 : 1));
  const std::size_t dot = name.rfind('.');
  // A name with no dot, or whose only dot comes first, keeps the whole name as the stem and gets
  // no extension. Example: /srv/www/a.b.html gives /srv/www/.a.b.preview.html, and /srv/.htaccess
  // gives /srv/..htaccess.preview.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return (folder == "/" ? "" : folder) + "/." + stem + ".preview" + ext;
}

}  // namespace

HtmlCommands::HtmlCommands(MainWindow& window) : QObject(&window), window_(window) {
  // The object is registered with the window's bench as hooks; the destructor removes it again.
  window_.Bench().AddHooks(this);
  const std::pair<CommandId, const std::uint16_t*> lists[] = {
      {ids48::kFormControl, kFormControls.data()}, {ids48::kList, kLists.data()}, {ids48::kHeading, kHeadings.data()}};
  const std::size_t sizes[] = {kFormControls.size(), kLists.size(), kHeadings.size()};
  // Three popup menus, owned by the window, each hold the window's existing actions for their ids.
  // An id with no action is left out of its menu.
  for (std::size_t m = 0; m < 3; ++m) {
    auto* menu = new QMenu(&window_);
    menu->setObjectName(QStringLiteral("htmlMenu%1").arg(RawId(lists[m].first)));
    for (std::size_t k = 0; k < sizes[m]; ++k)
      if (QAction* action = window_.ActionOf(CommandId(lists[m].second[k]))) menu->addAction(action);
    menus_[lists[m].first] = menu;
  }
}

HtmlCommands::~HtmlCommands() {
  window_.Bench().RemoveHooks(this);
  // The program ends: no preview copy outlives it.
  std::error_code ec;
  // Errors are ignored, so a file that is already gone does not stop the others. The folder of
  // untitled copies is removed together with its contents.
  for (const auto& [doc, file] : previews_) std::filesystem::remove(file, ec);
  if (!previewFolder_.empty()) std::filesystem::remove_all(previewFolder_, ec);
}

CMyEditView* HtmlCommands::ActiveView() const {
  ChildFrame* frame = window_.ActiveFrame();
  // The result is null when no frame is active; every insert checks for that.
  return frame ? &frame->ActiveView() : nullptr;
}

bool HtmlCommands::OnCommand(CommandId id) {
  // Key commands are dispatched before the view check. InsertKey returns false when there is no
  // view, so the command is not taken as handled.
  if (const KeyCommand* k = KeyCommandOf(id)) return InsertKey(id, k->toggle);
  if (id == ids48::kViewInBrowser || id == ids48::kViewInBrowser2) {
    ViewInBrowser(id == ids48::kViewInBrowser2);
    return true;
  }
  if (id == ids48::kHtmlBar) {
    ToggleHtmlBar();
    return true;
  }
  if (id == ids48::kObject) return true;  // no object catalogue on this desktop
  CMyEditView* view = ActiveView();
  // The remaining commands need a view. Without one, false tells the caller the command was not
  // handled.
  if (!view) return false;
  if (id == ids48::kTable) InsertTable();
  else if (id == ids48::kColour) InsertColour();
  else if (id == ids48::kImage) InsertImage();
  else if (id == ids48::kSpecial) InsertSpecialCharacter();
  else if (id == ids48::kFormControl || id == ids48::kList || id == ids48::kHeading) PopupMenu(id);
  else if (id == ids48::kToEntities || id == ids48::kToCharacters || id == ids48::kRemoveTags) {
    // A wait cursor while a large document is converted.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ConvertHtml(*view, id == ids48::kToEntities     ? HtmlConversion::CharactersToEntities
                       : id == ids48::kToCharacters ? HtmlConversion::EntitiesToCharacters
                                                    : HtmlConversion::RemoveTags);
    QApplication::restoreOverrideCursor();
  } else if (id == ids48::kCopyAsHtml) CopyAsHtml();
  else return false;
  return true;
}

std::optional<CommandState> HtmlCommands::UpdateCommand(CommandId id) const {
  const ChildFrame* frame = window_.ActiveFrame();
  // Always disabled, matching the no-op in OnCommand.
  if (id == ids48::kObject) return CommandState{false, false};
  if (id == ids48::kHtmlBar) {
    const CFlatToolBar* bar = frame ? Toolbars::HtmlBarOf(*frame) : nullptr;
    // Enabled only when the active frame has an HTML bar; checked while that bar is visible.
    return CommandState{bar != nullptr, bar && !bar->isHidden()};
  }
  static constexpr CommandId kOthers[] = {ids48::kImage,       ids48::kTable,        ids48::kColour,
                                          ids48::kSpecial,     ids48::kFormControl,  ids48::kList,
                                          ids48::kHeading,     ids48::kToEntities,   ids48::kToCharacters,
                                          ids48::kRemoveTags,  ids48::kCopyAsHtml,   ids48::kViewInBrowser,
                                          ids48::kViewInBrowser2};
  if (KeyCommandOf(id) || std::find(std::begin(kOthers), std::end(kOthers), id) != std::end(kOthers))
    return CommandState{frame != nullptr, false};
  return std::nullopt;
}

// For each frame showing this session, the HTML bar is shown or hidden as the type's htmlToolbar
// value says. Command states are then refreshed so the bar command's check mark follows.
void HtmlCommands::TypeApplied(DocumentSession& session) {
  for (ChildFrame* frame : window_.Frames()) {
    if (&frame->Session() != &session) continue;
    if (CFlatToolBar* bar = Toolbars::HtmlBarOf(*frame)) bar->setVisible(session.Doc().typeValues.htmlToolbar);
  }
  window_.RequestCommandUpdate();
}

void HtmlCommands::ToggleHtmlBar() {
  ChildFrame* frame = window_.ActiveFrame();
  CFlatToolBar* bar = frame ? Toolbars::HtmlBarOf(*frame) : nullptr;
  if (!bar) return;
  // This flips visibility: a hidden bar is shown and a visible one is hidden.
  bar->setVisible(bar->isHidden());
  window_.RequestCommandUpdate();
}

bool HtmlCommands::InsertKey(CommandId id, bool toggle) {
  CMyEditView* view = ActiveView();
  const KeyCommand* k = KeyCommandOf(id);
  if (!view || !k) return view != nullptr;
  const std::u16string text = HtmlBarText(k->key, AppOptions());
  // An empty text for the key inserts nothing but still counts as handled.
  if (text.empty()) return true;
  if (toggle) ToggleHtmlText(*view, text);
  else InsertHtmlText(*view, text);
  return true;
}

QPoint HtmlCommands::PopupPoint() const {
  // Over a toolbar button, the popup opens at the button's bottom-left corner; otherwise it opens
  // at the pointer.
  const QPoint pointer = QCursor::pos();
  if (auto* button = qobject_cast<QToolButton*>(QApplication::widgetAt(pointer)))
    return button->mapToGlobal(QPoint(0, button->height()));
  return pointer;
}

void HtmlCommands::PopupMenu(CommandId id) {
  auto it = menus_.find(id);
  if (it != menus_.end()) it->second->exec(PopupPoint());
}

void HtmlCommands::InsertTable() {
  TableGridPicker picker(&window_);
  const std::optional<std::pair<int, int>> size = picker.Pick(PopupPoint());
  // The view is looked up after the picker returns. The markup goes to whichever view is active
  // then, or nowhere if there is none.
  CMyEditView* view = ActiveView();
  if (!size || !view) return;
  const GlobalOptions& options = AppOptions();
  // The lookup lets TableMarkup ask for the HTML bar text of any key it needs, with the same
  // options.
  InsertHtmlText(*view, TableMarkup(size->first, size->second,
                                    [&](std::u16string_view key) { return HtmlBarText(key, options); }));
}

void HtmlCommands::InsertColour() {
  CMyEditView* view = ActiveView();
  QColor initial = Qt::white;
  // Only a stream selection whose text parses as a colour seeds the dialog; otherwise it starts at
  // white.
  if (view && view->Doc().Sel().IsStream())
    if (const std::optional<std::uint32_t> rgb = ParseHtmlColour(view->GetSelectedText()))
      initial = QColor::fromRgb(QRgb(*rgb));
  const QColor chosen = QColorDialog::getColor(initial, &window_, ToQString(CommandLabel(ids48::kColour)));
  view = ActiveView();
  if (!chosen.isValid() || !view) return;
  // The colour is packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
  const std::uint32_t rgb = std::uint32_t(chosen.red()) << 16 | std::uint32_t(chosen.green()) << 8 | chosen.blue();
  // A stream selection is replaced by the colour text; otherwise the text goes through
  // InsertHtmlText.
  if (view->Doc().Sel().IsStream()) view->ReplaceSelection(HtmlColourText(rgb), false, false);
  else InsertHtmlText(*view, HtmlColourText(rgb));
}

void HtmlCommands::InsertImage() {
  CMyEditView* view = ActiveView();
  if (!view) return;
  const GlobalOptions& options = AppOptions();
  const std::u16string img = HtmlBarText(u"IMG", options);
  // With Shift held, the file dialog is skipped and the bar's IMG text is inserted as it is.
  if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
    InsertHtmlText(*view, img);
    return;
  }
  const QString filter = QtFilter(UiText(ids::kImageFilesFilter)) + QStringLiteral(";;") + QtFilter(UiText(ids::kAllFilesFilter));
  // The dialog starts in the folder of the last chosen file, which imageFolder_ keeps for the life
  // of this object.
  const std::optional<std::string> file = ChooseFile(&window_, UiText(kChooseFileTitle), filter, imageFolder_, true);
  view = ActiveView();
  if (!file || !view) return;
  imageFolder_ = path::DirName(*file);
  const bool image = IsImageFileName(*file);
  // An image file uses the IMG text, or a default image text built from the xhtml and tag-case
  // options when that text is empty. Any other file uses the bar's A text.
  const std::u16string text = image ? (img.empty() ? DefaultImageText(options.xhtml, options.LowerTags()) : img)
                                    : HtmlBarText(u"A", options);
  // The size is read only for image files. ImageTag gets the document's path and the chosen file,
  // with a size or without one.
  const std::optional<ImageSize> size = image ? ReadImageSize(*CurrentPlatform().files, *file) : std::nullopt;
  InsertHtmlText(*view, ImageTag(text, view->Doc().PathName(), *file, size));
}

void HtmlCommands::InsertSpecialCharacter() {
  SpecialCharacterDialog dialog(&window_);
  if (dialog.exec() != QDialog::Accepted) return;
  CMyEditView* view = ActiveView();
  // An accepted dialog with nothing chosen inserts nothing.
  if (view && !dialog.Chosen().empty()) InsertHtmlText(*view, dialog.Chosen());
}

void HtmlCommands::CopyAsHtml() {
  CMyEditView* view = ActiveView();
  Clipboard* cb = CurrentPlatform().clipboard;
  // Nothing is copied when there is no view or no clipboard.
  if (!view || !cb) return;
  const GlobalOptions& options = AppOptions();
  const QString face = QFontOf(AppFontSlots().Screen(), ScreenDpi()).family();
  // The screen font's family is passed along. The third argument is true when either lowerTag or
  // xhtml is set.
  const std::u16string html = HtmlCopyText(*view, face.toStdU16String(), options.lowerTag || options.xhtml);
  cb->SetText(html, false, &view->Doc());
}

// ---------------------------------------------------------------- the preview

std::string HtmlCommands::PreviewCopyOf(const CMyEditDoc& doc) const {
  // An empty string means no copy has been made for this document yet.
  auto it = previews_.find(&doc);
  return it == previews_.end() ? std::string() : it->second;
}

void HtmlCommands::DeletePreviewFiles(CMyEditDoc& doc) {
  auto it = previews_.find(&doc);
  if (it == previews_.end()) return;
  std::error_code ec;
  // A removal error is ignored, and the entry is dropped either way.
  std::filesystem::remove(it->second, ec);
  previews_.erase(it);
}

std::string HtmlCommands::PreviewFile(CMyEditDoc& doc) {
  const std::string& path = doc.PathName();
  const bool local = path::IsAbsolute(path);
  // A saved, unmodified local file is previewed as it is, and nothing is written.
  if (local && !doc.IsModified()) return path;
  // The current text, never the stale file and never a save the user did not
  // ask for: a copy beside the document, so that its relative links and the
  // web server roots still hold; an untitled one's in a temporary folder.
  std::string name = PreviewCopyOf(doc);
  if (name.empty()) {
    if (local) {
      name = PreviewNameBeside(path);
    } else {
      if (previewFolder_.empty()) {
        // mkdtemp replaces the six X's with a unique suffix and creates the folder. One folder
        // serves all untitled copies made by this object.
        std::string templ = (std::filesystem::temp_directory_path() / "kastrell-preview-XXXXXX").string();
        if (::mkdtemp(templ.data())) previewFolder_ = templ;
      }
      // If the folder could not be made, previewFolder_ stays empty, so the next preview tries
      // mkdtemp again.
      if (previewFolder_.empty()) {
        ShowMessage(ids::kPreviewCopyFailed, FormatString(LoadString(ids::kPreviewCopyFailed), {"kastrell-preview"}));
        return {};
      }
      // Copies are numbered from the number of copies already recorded, so the first untitled copy
      // is 1.html. A name once given is reused by later previews of the same document.
      name = previewFolder_ + "/" + std::to_string(previews_.size() + 1) + ".html";
    }
  }
  WriteEnvironment env;
  std::string placed;
  // The path the copy actually went to comes back in placed; that path is the one recorded and
  // returned.
  if (!WriteRecoverableCopy(doc, name, CopyKind::Termination, 0, env, placed)) {
    ShowMessage(ids::kPreviewCopyFailed, FormatString(LoadString(ids::kPreviewCopyFailed), {name}));
    return {};
  }
  // Readable by a local web server running as another user, as the page itself is.
  std::error_code ec;
  std::filesystem::permissions(placed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               ec);
  // The path is keyed by the document's address, so the next preview of this document writes to
  // the same file.
  previews_[&doc] = placed;
  return placed;
}

bool HtmlCommands::ViewInBrowser(bool second) {
  CMyEditDoc* doc = window_.Active();
  if (!doc) return false;
  const std::string file = PreviewFile(*doc);
  if (file.empty()) return false;
  // The resolved path is the one used for both the root mapping and the file URL.
  const std::string real = RealPathOr(file);
  BrowserSettings settings;
  {
    // The settings are read again for each preview, and the ini buffer is released at the end of
    // this block.
    std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
    settings = ReadBrowserSettings(ini.get());
  }
  std::string url;
  if (settings.roots.empty()) {
    url = FileUrl(real);
  } else if (std::optional<std::string> mapped = PathToUrl(settings.roots, real)) {
    url = *mapped;
  } else {
    QInputDialog ask(&window_);
    ask.setObjectName(QStringLiteral("websiteUrlDialog"));
    // The dialog's title names the file: the last part of its path, or of the document title when
    // there is no path.
    const std::string title = path::FileName(doc->PathName().empty() ? doc->Title() : doc->PathName());
    ask.setWindowTitle(UiText(ids::kWebsiteUrlTitle).replace(QStringLiteral("%s"), ToQString(title)));
    ask.setLabelText(UiText(ids::kWebsiteUrlPrompt));
    ask.setTextValue(QStringLiteral("http://"));
    ask.setOkButtonText(UiText(ids::kOkButton));
    ask.setCancelButtonText(UiText(ids::kCancelButton));
    if (ask.exec() != QDialog::Accepted) return false;
    url = ask.textValue().trimmed().toStdString();
    // Cancel or an address that is not usable ends the preview without a message.
    if (!IsUsableUrl(url)) return false;
  }
  // The second command uses the second browser's kind and location.
  const int kind = second ? settings.kind2 : settings.kind;
  const std::optional<std::vector<std::string>> argv =
      BrowserCommand(kind, second ? settings.location2 : settings.location, url);
  if (!argv) {
    ShowMessage(kBrowserNotRun);
    return false;
  }
  // This is recorded so that a failed exit of xdg-open gives the browser-failed message, and a
  // failed exit of any other program gives the cannot-run one.
  const bool desktop = argv->front() == "xdg-open";
  // A failure to start is reported at once below; a failed exit is reported later by the callback.
  const FileError e = CurrentPlatform().processes->StartDetached(
      ChildProcessOptions::Detached(*argv), [desktop](const ChildExit& exit) {
        if (!exit.Success()) ShowMessage(desktop ? unsigned(ids::kBrowserFailed) : kBrowserNotRun);
      });
  if (e) {
    ShowMessage(kBrowserNotRun);
    return false;
  }
  return true;
}

}  // namespace kastrell
