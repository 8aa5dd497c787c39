/*
 * Keeps the side window's list of cliptext libraries and the one library loaded from it, and
 * carries out each command on that library and its file. Refresh builds the list from the readable
 * ".ctl" files and loads the selected one. Load reads a library into library_ and notes the file's
 * stamp; item commands change library_ in memory and set modified_; Save, SaveUnasked and WriteTo
 * write it back. Every command that replaces or drops the loaded library first calls
 * SaveIfModified, so unsaved items are either written or the command stops. The stamp taken at
 * each read and write lets a save notice a file that changed on disk in the meantime.
 */
#include "side/CliptextPage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Directories.h"
#include "lang/DescriptionFile.h"
#include "platform/Interaction.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Trash.h"
#include "platform/Utf.h"
#include "side/SideFiles.h"

namespace kastrell {
namespace {

constexpr std::string_view kCliptextExtension = "ctl";

FileSystem& Files() { return *CurrentPlatform().files; }

// Two names count as the same when they have equal UTF-16 length and neither orders before the
// other under CliptextTitleLess.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  const std::u16string x = Utf8ToUtf16(a), y = Utf8ToUtf16(b);
  return x.size() == y.size() && !CliptextTitleLess(x, y) && !CliptextTitleLess(y, x);
}

}  // namespace

// An empty path, a failed Stat or anything but a regular file gives the default stamp with exists
// false. A file replaced by another with equal size and time still compares unequal through its
// inode.
CliptextPage::DiskStamp CliptextPage::StampOf(const std::string& path) const {
  DiskStamp s;
  FileInfo info;
  if (path.empty() || Files().Stat(path, info) || info.kind != FileKind::Regular) return s;
  s.exists = true;
  s.mtimeNs = info.mtimeNs;
  s.size = info.size;
  s.inode = info.inode;
  return s;
}

void CliptextPage::Start(int storedIndex) {
  // A negative stored index becomes 0; an index past the list is cut down by the clamp in Refresh.
  selected_ = storedIndex < 0 ? 0 : storedIndex;
  Refresh();
}

void CliptextPage::Refresh() {
  // Saving first means rebuilding the list never drops unsaved items; when the save fails, the
  // list and the selection stay as they were.
  if (!SaveIfModified()) return;  // the modified library stays shown, as the failure said
  libraries_.clear();
  for (const std::string& name : ListSyntaxFiles(kCliptextExtension)) {
    std::string bytes;
    // Files that cannot be read, or whose header does not parse, are left out without a message.
    if (!ReadDescriptionFile(SyntaxFileToRead(name), Files(), bytes)) continue;
    CliptextForm form;
    std::u16string title;
    if (!ReadCliptextHeader(bytes, form, title)) continue;
    libraries_.push_back({name, CliptextUnitsToText(form, title)});
  }
  if (libraries_.empty()) {
    selected_ = -1;
    Unload();
    return;
  }
  // The old index is kept but limited to the new count: index 5 with three libraries becomes 2.
  // Load reads the file again even when the same library stays selected.
  selected_ = std::clamp(selected_, 0, int(libraries_.size()) - 1);
  name_ = libraries_[std::size_t(selected_)].name;
  Load(false);
}

bool CliptextPage::Select(int index) {
  if (index < 0 || index >= int(libraries_.size())) return false;
  // Bounds are checked before saving, so an invalid index changes nothing. After a good save,
  // selected_ and name_ move to the new library even if its Load then fails and leaves nothing
  // loaded.
  if (!SaveIfModified()) return false;
  selected_ = index;
  name_ = libraries_[std::size_t(index)].name;
  return Load(false);
}

bool CliptextPage::Reload() {
  if (!loaded_ || !SaveIfModified()) return false;
  return Load(false);
}

void CliptextPage::Unload() {
  loaded_ = modified_ = false;
  library_ = {};
  readPath_.clear();
  stamp_ = {};
}

// The sort flag is taken before library_ is replaced, so keepSortFlag can keep the flag ToggleSort
// just set instead of the file's own. A read error unloads and reports the path; a parse failure
// unloads without a message.
bool CliptextPage::Load(bool keepSortFlag) {
  const bool sort = library_.sort;
  const std::string path = SyntaxFileToRead(name_);
  std::string bytes;
  std::int64_t mtime = 0;
  CliptextLibrary lib;
  if (FileError err = LoadDescriptionFile(path, Files(), bytes, &mtime)) {
    Unload();
    ReportSideError(ui_, ids::kFileOperationFailed, path, err);
    return false;
  }
  if (!ParseCliptext(bytes, lib)) {
    Unload();
    return false;
  }
  if (keepSortFlag) lib.sort = sort;
  if (lib.sort) SortCliptextItems(lib.items);
  library_ = std::move(lib);
  readPath_ = path;
  // The stamp belongs to the file just read, so a later save compares against the version these
  // items came from.
  stamp_ = StampOf(path);
  loaded_ = true;
  modified_ = false;
  return true;
}

std::vector<std::u16string> CliptextPage::Titles() const {
  std::vector<std::u16string> titles;
  titles.reserve(library_.items.size());
  for (const CliptextItem& item : library_.items) titles.push_back(CliptextUnitsToText(library_.form, item.title));
  return titles;
}

std::u16string CliptextPage::Title(std::size_t item) const {
  // An item index out of range gives an empty string, here and in Body.
  return item < library_.items.size() ? CliptextUnitsToText(library_.form, library_.items[item].title) : u"";
}

std::u16string CliptextPage::Body(std::size_t item) const {
  return item < library_.items.size() ? CliptextUnitsToText(library_.form, library_.items[item].body) : u"";
}

// On No the library keeps its form and nothing changes. On Yes the whole library is converted and
// marked modified, even if the dialog then stays open.
bool CliptextPage::ConvertToUtf16WhenAllowed() {
  const std::string title = Utf16ToUtf8(CliptextUnitsToText(library_.form, library_.title));
  const std::string text = FormatString(LoadString(ids::kCliptextNeedsUnicode), {title});
  if (ui_.Message(ids::kCliptextNeedsUnicode, text, Buttons::YesNo, Icon::Question).answer != Answer::Yes) return false;
  ConvertCliptextToUtf16(library_);
  modified_ = true;
  return true;
}

std::optional<CliptextItem> CliptextPage::ItemFromDialog(std::u16string_view typedTitle, std::u16string_view typedBody) {
  // The typed texts are normalised first; a body line that CliptextBodyDirectiveLine reports is
  // shown with its number, and the item is refused.
  const std::u16string title = CliptextTitle(typedTitle);
  const std::u16string body = CliptextBody(typedBody);
  if (const std::optional<std::size_t> line = CliptextBodyDirectiveLine(body)) {
    ui_.Message(ids::kCliptextBodyDirective,
                FormatString(LoadString(ids::kCliptextBodyDirective), {std::to_string(*line)}), Buttons::Ok,
                Icon::Warning);
    return std::nullopt;
  }
  std::optional<std::u16string> t = CliptextTextToUnits(library_.form, title);
  std::optional<std::u16string> b = CliptextTextToUnits(library_.form, body);
  // If either text does not fit the library's form, the user may convert the library; the
  // converted UTF-16 library then takes the normalised texts as its units directly.
  if (!t || !b) {
    if (!ConvertToUtf16WhenAllowed()) return std::nullopt;
    t = title;
    b = body;
  }
  return CliptextItem{std::move(*t), std::move(*b)};
}

CliptextEdit CliptextPage::Add(std::u16string_view title, std::u16string_view body,
                               std::optional<std::size_t> selected, std::size_t& position) {
  if (!loaded_) return CliptextEdit::StayInDialog;
  std::optional<CliptextItem> item = ItemFromDialog(title, body);
  if (!item) return CliptextEdit::StayInDialog;
  std::vector<CliptextItem>& items = library_.items;
  // A sorted library places the item by its title. Otherwise the item goes before the selected
  // item, at the end when the selection lies past it, or first when nothing is selected: selected
  // 7 among three items gives position 3.
  if (library_.sort) {
    position = CliptextSortedPosition(items, item->title);
  } else {
    position = selected ? std::min(*selected, items.size()) : 0;
  }
  items.insert(items.begin() + std::ptrdiff_t(position), std::move(*item));
  modified_ = true;
  return CliptextEdit::Done;
}

CliptextEdit CliptextPage::Modify(std::size_t index, std::u16string_view title, std::u16string_view body,
                                  std::size_t& position) {
  if (!loaded_ || index >= library_.items.size()) return CliptextEdit::StayInDialog;
  std::optional<CliptextItem> item = ItemFromDialog(title, body);
  if (!item) return CliptextEdit::StayInDialog;
  std::vector<CliptextItem>& items = library_.items;
  // The old item is removed before the position is found, so a sorted library does not weigh it
  // against its own new title; an unsorted one puts it back at the same index.
  items.erase(items.begin() + std::ptrdiff_t(index));
  position = library_.sort ? CliptextSortedPosition(items, item->title) : index;
  items.insert(items.begin() + std::ptrdiff_t(position), std::move(*item));
  modified_ = true;
  return CliptextEdit::Done;
}

bool CliptextPage::Remove(std::size_t index) {
  if (!loaded_ || index >= library_.items.size()) return false;
  if (ui_.Message(ids::kRemoveItemQuestion, Buttons::YesNo, Icon::Question).answer != Answer::Yes) return false;
  library_.items.erase(library_.items.begin() + std::ptrdiff_t(index));
  modified_ = true;
  return true;
}

std::size_t CliptextPage::Move(std::size_t from, std::size_t before) {
  std::vector<CliptextItem>& items = library_.items;
  if (from >= items.size()) return from;
  // before counts in the old indexes, and the size means the end. before == from and before ==
  // from + 1 both leave the item where it is.
  before = std::min(before, items.size());
  if (before == from || before == from + 1) return from;
  CliptextItem item = std::move(items[from]);
  items.erase(items.begin() + std::ptrdiff_t(from));
  // Removing the item shifts later indexes down by one: from 1 before 4 lands at 3, while from 4
  // before 1 lands at 1.
  const std::size_t to = before > from ? before - 1 : before;
  items.insert(items.begin() + std::ptrdiff_t(to), std::move(item));
  modified_ = true;
  return to;
}

void CliptextPage::ToggleSort() {
  if (!loaded_) return;
  // The flag is flipped before Load, so Load(true) keeps the new flag rather than the file's.
  library_.sort = !library_.sort;
  // The list is shown again as the file holds it, in the new order.
  const bool wasModified = modified_;
  // With unsaved changes, turning sort on sorts in memory and turning it off keeps the present
  // order. Without changes the file is read again, which brings back the file's own order; a
  // failed read leaves nothing loaded.
  if (wasModified) {
    if (library_.sort) SortCliptextItems(library_.items);
  } else if (!Load(true)) {
    return;
  }
  // The library is marked modified so the new flag is written on the next save.
  modified_ = true;
}

bool CliptextPage::ChangedOnDisk(const std::string& target) const {
  const DiskStamp now = StampOf(target);
  // For the file the library came from, any change of stamp counts, including deletion. For
  // another path, any regular file already there counts, since its content was never read.
  return target == readPath_ ? now != stamp_ : now.exists;
}

FileError CliptextPage::WriteTo(const std::string& target) {
  const std::string bytes = WriteCliptext(library_);
  FileReplaceOptions options;
  options.newFileMode = Files().NewFileMode();
  if (FileError err = ReplaceFileContents(Files(), target, bytes.data(), bytes.size(), options)) return err;
  // From now on the written file is the one compared against, so the next save does not mistake
  // this write for someone else's change.
  readPath_ = target;
  stamp_ = StampOf(target);
  modified_ = false;
  return {};
}

bool CliptextPage::Save() {
  // Save writes even an unmodified library; only SaveIfModified checks modified_.
  if (!loaded_) return true;
  const std::string target = SyntaxFileToWrite(name_);
  if (target.empty()) {
    ReportSideError(ui_, ids::kFileOperationFailed, name_, FileError{EINVAL, std::strerror(EINVAL)});
    return false;
  }
  // Someone changed the file since it was read (33006 edits it as a document):
  // overwrite it only when the user says so; No takes the file's version.
  if (ChangedOnDisk(target)) {
    const std::string text = FormatString(LoadString(ids::kChangedOnDiskSaveQuestion), {target});
    if (ui_.Message(ids::kChangedOnDiskSaveQuestion, text, Buttons::YesNo, Icon::Question).answer != Answer::Yes) {
      // Answering No drops the unsaved items by reading the file as it now is. This counts as
      // success, since nothing unsaved is left.
      Load(false);
      return true;
    }
  }
  if (FileError err = WriteTo(target)) {
    ReportSideError(ui_, ids::kFileOperationFailed, target, err);
    return false;
  }
  return true;
}

bool CliptextPage::SaveUnasked() {
  if (!loaded_ || !modified_) return true;
  const std::string target = SyntaxFileToWrite(name_);
  if (target.empty()) return false;
  if (!ChangedOnDisk(target)) return !WriteTo(target);
  // The changed file stays; the library goes beside it as "name.2.ctl", ...
  for (int n = 2; n < 100; ++n) {
    const std::string copy = NumberedName(target, n);
    if (FileError err = Files().CreateNew(copy)) {
      if (err.code == EEXIST) continue;
      return false;
    }
    return !WriteTo(copy);
  }
  return false;
}

// Save runs only for a loaded, modified library; otherwise nothing can be lost.
bool CliptextPage::SaveIfModified() { return !loaded_ || !modified_ || Save(); }

CliptextEdit CliptextPage::NewLibrary(std::u16string_view fileName, std::u16string_view typedTitle, bool sort) {
  // The checks stop at the first problem, in this order: empty file name, empty title, a name
  // CheckPlainName rejects, then a name clash.
  if (fileName.empty()) {
    ui_.Message(ids::kEnterFileName, Buttons::Ok, Icon::Warning);
    return CliptextEdit::StayInDialog;
  }
  const std::u16string title = CliptextTitle(typedTitle);
  if (title.empty()) {
    ui_.Message(ids::kEnterTitle, Buttons::Ok, Icon::Warning);
    return CliptextEdit::StayInDialog;
  }
  const std::string name = Utf16ToUtf8(fileName) + ".ctl";
  if (FileError err = CheckPlainName(Utf16ToUtf8(fileName))) {
    ReportSideError(ui_, ids::kCannotCreateEntry, Utf16ToUtf8(fileName), err);
    return CliptextEdit::StayInDialog;
  }
  // "A.CTL" beside a new "a.ctl" would be a second library of the same name.
  for (const std::string& existing : ListSyntaxFiles(kCliptextExtension)) {
    if (SameNameIgnoringCase(existing, name)) {
      ui_.Message(ids::kFileNameExists, Buttons::Ok, Icon::Warning);
      return CliptextEdit::StayInDialog;
    }
  }
  const std::string path = SyntaxFileToWrite(name);
  CliptextLibrary lib;
  lib.sort = sort;
  // A new library starts with one empty item. Its title is stored in ANSI units when the ANSI form
  // can hold it.
  lib.items.push_back({});
  if (std::optional<std::u16string> units = CliptextTextToUnits(CliptextForm::Ansi, title)) {
    lib.title = *units;
  } else {
    lib.form = CliptextForm::Utf16;  // the ANSI code page cannot hold the title
    lib.title = title;
  }
  lib.description = u"New Cliptext library";
  const std::string bytes = WriteCliptext(lib);
  // CreateNew reports EEXIST instead of overwriting a file that appeared meanwhile. An empty write
  // path is treated as EINVAL.
  if (FileError err = path.empty() ? FileError{EINVAL, std::strerror(EINVAL)} : Files().CreateNew(path)) {
    if (err.code == EEXIST) {
      ui_.Message(ids::kFileNameExists, Buttons::Ok, Icon::Warning);
    } else {
      ReportSideError(ui_, ids::kCannotCreateEntry, path, err);
    }
    return CliptextEdit::StayInDialog;
  }
  if (FileError err = ReplaceFileContents(Files(), path, bytes.data(), bytes.size())) {
    // The file just created is removed again, so a failed write leaves no entry behind.
    Files().Remove(path);
    ReportSideError(ui_, ids::kFileOperationFailed, path, err);
    return CliptextEdit::StayInDialog;
  }
  // If the loaded library cannot be saved, the new file stays on disk but the list is not rebuilt,
  // and the dialog still closes.
  if (!SaveIfModified()) return CliptextEdit::Done;
  // Refresh first reloads the old selection; Select then moves to the new file by name, provided
  // its header passed Refresh's check.
  Refresh();
  for (std::size_t i = 0; i < libraries_.size(); ++i)
    if (libraries_[i].name == name) Select(int(i));
  return CliptextEdit::Done;
}

CliptextEdit CliptextPage::RenameLibrary(std::u16string_view typedTitle) {
  if (!loaded_ || selected_ < 0) return CliptextEdit::Done;
  const std::u16string title = CliptextTitle(typedTitle);
  if (title.empty()) {
    ui_.Message(ids::kEnterTitle, Buttons::Ok, Icon::Warning);
    return CliptextEdit::StayInDialog;
  }
  std::optional<std::u16string> units = CliptextTextToUnits(library_.form, title);
  if (!units) {
    if (!ConvertToUtf16WhenAllowed()) return CliptextEdit::StayInDialog;
    units = title;
  }
  library_.title = *units;
  modified_ = true;
  // The title is saved at once. Only after a good save does the list entry take the typed title,
  // so the list and the file agree.
  if (!Save()) return CliptextEdit::Done;  // shown; the new title stays, modified
  libraries_[std::size_t(selected_)].title = title;
  return CliptextEdit::Done;
}

bool CliptextPage::DeleteLibrary() {
  // This works from the list selection rather than from loaded_, so a library that failed to load
  // can still be deleted.
  if (selected_ < 0 || selected_ >= int(libraries_.size())) return false;
  const std::string path = SyntaxFileToRead(libraries_[std::size_t(selected_)].name);
  const std::string text = FormatString(LoadString(ids::kDeleteFileQuestion), {path});
  if (ui_.Message(ids::kDeleteFileQuestion, text, Buttons::YesNo, Icon::Question).answer != Answer::Yes) return false;
  if (FileError err = trash_.MoveToTrash(path)) {
    ReportSideError(ui_, ids::kDeleteFailed, path, err);
    return false;
  }
  // Unload comes before Refresh so that Refresh's save does not write the deleted library back.
  Unload();  // its changes went with the file, as the user asked
  Refresh();
  return true;
}

std::string CliptextPage::FileToEdit() {
  // Saving first lets the opened document show the current items; after a save, readPath_ is the
  // file just written.
  if (!loaded_ || !SaveIfModified()) return {};
  return readPath_;
}

}  // namespace kastrell
