// A remote folder's entries as the directory page shows a folder: its
// ancestors ("/" separators), its subfolders and the files that pass the
// filter, each sorted like a local folder's.
#pragma once
#include <string>
#include <vector>

#include "app/FileDialogModel.h"
#include "remote/RemoteFolders.h"
#include "side/DirectoryModel.h"

namespace kastrell {

FolderListing RemoteFolderListing(const std::string& folder, const std::vector<RemoteEntry>& entries,
                                  const FileFilter& filter);

}  // namespace kastrell
