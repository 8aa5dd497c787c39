// The one list of copies that hold work the user may want back after a
// crash or a kill: the copies written at a termination signal, automatic
// saving's temporary copies and the old contents of interrupted writes in
// place. It is one file in the program's state folder (RecoveryListPath),
// read and replaced whole under an exclusive lock, so several instances keep
// one list, and a list that cannot be read loses entries, never copies.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/FileWriter.h"

namespace kastrell {

struct DocumentEnvironment;

using RecoveryEntry = RecoverableCopy;

enum class RecoveryChoice { Open, Discard, Later };

// What to open for an entry resolved as Open (see OpenRecoveredCopy).
struct RecoveryOpen {
  std::string copy;               // the file whose text is opened
  std::int32_t copyEncoding = 0;  // forced when it is loaded (0: detected)
  std::string document;           // the name the text takes: the document's local path; "" for an untitled text
  std::string title;              // the title of an untitled text
  std::int32_t encoding = 0;      // the encoding the text is saved in (0: the one it was loaded with)
};

class RecoveryList final : public CopyRecorder {
 public:
  // file: the list (RecoveryListPath); its folder is made when missing.
  explicit RecoveryList(std::string file);
  const std::string& Path() const { return file_; }

  // An entry for copy.copy replaces any older one of the same copy.
  void CopyWritten(const RecoverableCopy& copy) override;
  void CopyResolved(const std::string& copy) override;

  // The entries whose copy is still the one written (a regular file of the
  // size and modification time recorded; for an unfinished save, with its
  // marker), oldest first. The others are dropped from the list; no file is
  // touched.
  std::vector<RecoveryEntry> Pending();

  // Later keeps the entry. Discard deletes the copy (an unfinished save's
  // marker too) when it is still the one written, and drops the entry.
  // Open returns what to open and keeps the entry until the copy goes: the
  // document that opens it takes it as its temporary copy, deleted when it
  // is saved or closed. A remote or untitled document's text opens as an
  // untitled text (titled after the remote file's name), since a local save
  // under a remote name would write a local file of that name.
  std::optional<RecoveryOpen> Resolve(const RecoveryEntry& entry, RecoveryChoice choice);

 private:
  // Under the lock: reads the list, lets change edit it, and writes it back
  // when change returns true. False when the lock or the write failed.
  template <typename Change>
  bool Update(Change change);

  std::string file_;
};

// The application's list at RecoveryListPath, made on first use.
RecoveryList& AppRecoveryList();

// The list's text: a header line, then one line per entry with tab-separated
// fields (kind, time, size, encoding, copy encoding, copy, document, title);
// backslash, tab, CR and LF in the names are written \\, \t, \r and \n.
std::string FormatRecoveryList(const std::vector<RecoveryEntry>& entries);
// Reads that text in one pass: lines that do not parse are skipped, a later
// entry for the same copy replaces an earlier one.
std::vector<RecoveryEntry> ParseRecoveryList(std::string_view text);

// Opens what Resolve gave into doc, a new document: the copy's text (in its
// encoding), named as the original document with that file's stamp (so the
// next save asks only if the file changes from now on) and saved in the
// original encoding, modified; the copy becomes doc's temporary copy. False
// when the copy cannot be loaded (its message was shown).
bool OpenRecoveredCopy(CMyEditDoc& doc, const RecoveryOpen& what, DocumentEnvironment& env);

}  // namespace kastrell
