/*
 * Shapes a remote folder's entries like a local listing: ancestors from the path, then subfolders
 * and filtered files, each sorted by FolderNameLess.
 */
#include "side/RemoteListing.h"

#include <algorithm>

namespace kastrell {

FolderListing RemoteFolderListing(const std::string& folder, const std::vector<RemoteEntry>& entries,
                                  const FileFilter& filter) {
  FolderListing listing;
  listing.folder = folder;
  listing.ancestors = FolderAncestors(folder);
  for (const RemoteEntry& e : entries) {
    // Empty names, "." and "..", and names holding "/" are skipped, so no entry names the folder,
    // its parent or a deeper path.
    if (e.name.empty() || e.name == "." || e.name == ".." || e.name.find('/') != std::string::npos) continue;
    if (e.folder) listing.subfolders.push_back(e.name);
    else if (FilterPasses(filter, e.name)) listing.files.push_back(e.name);
  }
  std::sort(listing.subfolders.begin(), listing.subfolders.end(), FolderNameLess);
  std::sort(listing.files.begin(), listing.files.end(), FolderNameLess);
  return listing;
}

}  // namespace kastrell
