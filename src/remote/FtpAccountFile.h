// The FTP accounts and the remote dialogs' settings of the account file
// (ftp2_u.ini, section "FTP" and one section "FTP\N" per account, numbered
// from 0 in list order), and the move from the older file (ftp_u.ini).
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "remote/FtpAccount.h"

namespace kastrell {

class IniBuffer;

struct FtpAccountEntry {
  std::u16string description;  // "Description": the name shown in lists
  std::u16string subdir;       // "Subdir": the dialogs' first remote folder
  FtpAccount account;
};

struct FtpAccountList {
  std::vector<FtpAccountEntry> entries;
  int index = 0;                       // "Index": the account chosen last in any dialog
  int sort = -1;                       // "Sort": the remote list's sort column, -1 none
  bool ascend = true;                  // "Ascend"
  std::array<int, 4> columns{-1, -1, -1, -1};  // "Col" ... "Col4", -1 the default width
  bool closeAfterTransfer = true;      // "Close"

  // The entry of an account number, null when there is none.
  const FtpAccountEntry* At(int number) const {
    return number >= 0 && std::size_t(number) < entries.size() ? &entries[std::size_t(number)] : nullptr;
  }
};

// Accounts from a buffer of the account file. oldForm: the older file, whose
// login records are not encrypted. A login record that cannot be read leaves
// that login and password empty; counts and numbers out of range are clamped.
FtpAccountList ReadFtpAccounts(const IniBuffer* ini, bool oldForm);
// Writes "Count", "Index", the dialog settings and every account section,
// then deletes the account sections above the new count. False when a value
// was refused.
bool WriteFtpAccounts(IniBuffer* ini, const FtpAccountList& list);
// Writes only the dialog settings (the remote dialog's columns, sort, "Close"
// and "Index"), which change without the account list.
bool WriteFtpDialogSettings(IniBuffer* ini, const FtpAccountList& list);

struct FtpAccountsLoad {
  FtpAccountList list;
  // The older file the accounts came from, when they were moved from it at
  // this load: the caller offers to delete it (question 21692).
  std::optional<std::string> movedFrom;
  bool readFailed = false;   // the account file exists but could not be read
  bool writeFailed = false;  // the moved accounts could not be written in the new form
};

// Reads the account file newPath; when it is missing or empty and the older
// file oldPath has content, that file's accounts are read and written to
// newPath in the new form (the older file is left for the caller to offer
// deleting).
FtpAccountsLoad LoadFtpAccountFile(const std::string& newPath, const std::string& oldPath);
// Rewrites the account file with list (one batch); false when it failed.
bool SaveFtpAccountFile(const std::string& path, const FtpAccountList& list);

}  // namespace kastrell
