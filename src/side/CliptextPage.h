// The cliptext page of the side window without its widgets: the libraries of
// the syntax folder, the one loaded, and every command on its items and on
// the library list. Each command tells the user about a failure itself (through
// the Interaction it was given) and reports by value whether it happened.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "side/CliptextFormat.h"

namespace kastrell {

class Interaction;
class Trash;

struct CliptextLibraryFile {
  std::string name;      // file name in the syntax folder ("html.ctl")
  std::u16string title;  // as shown
};

// What became of a dialog's OK.
enum class CliptextEdit { Done, StayInDialog };

class CliptextPage {
 public:
  CliptextPage(Interaction& ui, Trash& trash) : ui_(ui), trash_(trash) {}

  // The library list. Refresh lists the ".ctl" files (any case) of the syntax
  // folder whose header is valid, keeps the selection index (limited to the
  // new count) and loads the selected library, saving a modified one first.
  void Refresh();
  // The stored "Cliptext" index at creation: negative or beyond the list
  // selects the first.
  void Start(int storedIndex);
  const std::vector<CliptextLibraryFile>& Libraries() const { return libraries_; }
  int Selected() const { return selected_; }
  // Loads library index after saving a modified one; false (and the old
  // library stays, modified) when that save failed.
  bool Select(int index);
  bool Reload();

  // The loaded library, its items in list order.
  bool Loaded() const { return loaded_; }
  const CliptextLibrary& Library() const { return library_; }
  bool Modified() const { return modified_; }
  std::vector<std::u16string> Titles() const;
  std::u16string Title(std::size_t item) const;
  std::u16string Body(std::size_t item) const;

  // Dialog 193, Add: the new item's position, or StayInDialog with the
  // reason shown (a line starting with "#", a character the library cannot
  // hold and the user did not convert it). selected: the selected item.
  CliptextEdit Add(std::u16string_view title, std::u16string_view body, std::optional<std::size_t> selected,
                   std::size_t& position);
  // Dialog 193, Modify of item index; position: where the item now stands.
  CliptextEdit Modify(std::size_t index, std::u16string_view title, std::u16string_view body, std::size_t& position);
  // Asks 21633; true when the item went.
  bool Remove(std::size_t index);
  // Drag within the list: the item moves to stand before `before` (the old
  // indexes); the new position.
  std::size_t Move(std::size_t from, std::size_t before);
  void ToggleSort();
  // Writes the library; false when it stays modified (the error was shown).
  bool Save();
  // Saves a modified library; true when nothing is lost.
  bool SaveIfModified();
  // The same without asking or showing anything (a termination signal): a
  // library whose file changed on disk is written beside it under a
  // numbered name ("name.2.ctl"), never over the change.
  bool SaveUnasked();

  // Dialog 218: StayInDialog with 20091, 20092, 21515 or 20048 shown.
  CliptextEdit NewLibrary(std::u16string_view fileName, std::u16string_view title, bool sort);
  // Dialog 219: StayInDialog with 20092 shown while the title is empty.
  CliptextEdit RenameLibrary(std::u16string_view title);
  // Asks 21520, moves the file to the trash and refreshes; false otherwise.
  bool DeleteLibrary();
  // Command 33006: the file to open as a document, after saving a modified
  // library; empty when there is none or the save failed.
  std::string FileToEdit();

 private:
  struct DiskStamp {
    std::int64_t mtimeNs = -1;
    std::uint64_t size = 0, inode = 0;
    bool exists = false;
    friend bool operator==(const DiskStamp&, const DiskStamp&) = default;
  };
  bool Load(bool keepSortFlag);
  void Unload();
  DiskStamp StampOf(const std::string& path) const;
  bool ChangedOnDisk(const std::string& target) const;
  FileError WriteTo(const std::string& target);
  // The item's texts as units of the library, converting the library to
  // UTF-16 when the user agrees; nullopt: back to the dialog.
  // Asks whether the ANSI library may become UTF-16 and converts it on Yes.
  bool ConvertToUtf16WhenAllowed();
  std::optional<CliptextItem> ItemFromDialog(std::u16string_view title, std::u16string_view body);

  Interaction& ui_;
  Trash& trash_;
  std::vector<CliptextLibraryFile> libraries_;
  int selected_ = -1;
  bool loaded_ = false;
  bool modified_ = false;
  CliptextLibrary library_;
  std::string name_;      // the loaded library's file name
  std::string readPath_;  // where it was read from (the user's copy or the shipped one)
  DiskStamp stamp_;       // of readPath_ when it was read or written
};

}  // namespace kastrell
