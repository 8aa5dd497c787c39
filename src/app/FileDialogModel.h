// What the Open and Save As dialogs of documents decide without a window: the
// filter list made from the file types, which files an entry lets through,
// the names OK accepts in the Open dialog, the name Save As writes, and the
// folder each dialog starts in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct Directories;
struct FileTypeTable;
class Interaction;

// The type of the common-files entry (every type marked common).
inline constexpr int kCommonFilterType = -1;

struct FileFilter {
  std::string label;                  // UTF-8, as the file-type field shows it
  std::vector<std::string> patterns;  // "*.c", "*.cpp", a type's wildcard
  int type = 0;                       // file type index, or kCommonFilterType
  bool allFiles() const { return type == 0; }
};

// Open dialog: the common entry first when any type is common; then one entry
// per type in display order (type 0 is "all files"; a type with no extension
// and no wildcard has none).
std::vector<FileFilter> BuildFilterList(const FileTypeTable& table, bool openDialog);
// Whether a file of that name shows under the entry: the all-files entry lets
// every file through (also names without a dot); otherwise one of the
// patterns matches, ignoring case.
bool FilterPasses(const FileFilter& filter, std::string_view fileName);
// A remembered index beyond the list gives the first entry.
std::size_t ClampFilterIndex(int index, std::size_t count);
// The Save As proposal: the entry of the document's type; an untitled
// document of type 0 proposes type 1 ("文本"); otherwise the first entry.
std::size_t SaveAsFilterIndex(const std::vector<FileFilter>& filters, int documentType, bool untitled);
// The extensions completion tries for an entry, in type order.
std::vector<std::u16string> FilterExtensions(const FileFilter& filter, const FileTypeTable& table);

// A typed name as a path: absolute names and "~/..." are taken as they are,
// anything else lies in folder.
std::string DialogPath(const std::string& folder, const std::string& name, const std::string& home);

// OK in the Open dialog. Each name is accepted when it names a file, or when
// the entry's extensions complete it to one; folders are skipped; a missing
// name is offered for creation (21465) when createAllowed. With nothing
// accepted, 23448 is shown and the dialog stays open (empty result).
std::vector<std::string> ResolveOpenNames(const std::string& folder, const std::vector<std::string>& names,
                                          const FileFilter& filter, const FileTypeTable& table, bool createAllowed,
                                          const std::string& home, Interaction& ui);

// Whether two paths name one file: the same device and inode when both
// exist, else the same absolute path.
bool SameFile(const std::string& a, const std::string& b);

// OK in the Save As dialog: adds a missing extension (asking 21600 when the
// type has several), asks 21601 before replacing a file, and refuses with
// 21705 a file another open document holds. Empty: the dialog stays open.
std::string CheckSaveAsName(const std::string& folder, const std::string& typed, const FileFilter& filter,
                            const FileTypeTable& table, const std::vector<std::string>& otherDocuments,
                            const std::string& home, Interaction& ui);

// What the file dialogs keep until the program ends.
struct FileDialogMemory {
  std::string startFolder;          // the stored start folder ("Savedir" on)
  int lastFilter = 0;               // the Open dialog's last filter index
  std::int32_t lastOpenEncoding = 0;  // the Open dialog's last encoding (0: detection)
};
FileDialogMemory& AppFileDialogMemory();

// The folder a new dialog opens in: the stored start folder while saveDir is
// on and one is stored, else the current directory; one that no longer
// exists gives the start directory, then home.
std::string DialogStartFolder(const FileDialogMemory& memory, bool saveDir, const Directories& dirs,
                              const std::string& home);
// The dialog entered folder: with saveDir on it is the next start folder.
void DialogFolderChanged(FileDialogMemory& memory, bool saveDir, const std::string& folder);
// The dialog ended (OK or Cancel): the folder it showed last becomes the
// current directory.
void DialogEnded(Directories& dirs, const std::string& folder);

// A document closed: the current directory is the start directory again.
void RestoreStartDirectory(Directories& dirs);

// The user's home folder ($HOME; "/" without one).
std::string HomeFolder();

}  // namespace kastrell
