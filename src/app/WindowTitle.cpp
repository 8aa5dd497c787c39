/*
 * Builds window titles from a document's title, tab text, path and modified state, joining the
 * parts with an en dash.
 */
#include "app/WindowTitle.h"

#include "platform/Path.h"
#include "text/CMyEditDoc.h"
#include "text/EditOps.h"

namespace kastrell {

namespace {

constexpr std::string_view kDash = " \u2013 ";

// A folder under the home folder as "~/…".
std::string ShortFolder(std::string folder, std::string_view home) {
  // A trailing slash is dropped, but a bare "/" home is never used. With home "/home/u/", folder
  // "/home/u/src" becomes "~/src", while "/home/us" is not matched.
  if (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  if (home.size() > 1 && folder.starts_with(home) && (folder.size() == home.size() || folder[home.size()] == '/'))
    folder.replace(0, home.size(), "~");
  return folder;
}

}  // namespace

std::string ChildWindowTitle(const CMyEditDoc& doc) {
  // Remote and pathless documents use their title with the marker stripped; local files use their
  // tab text.
  std::string title = doc.remote || doc.PathName().empty() ? TitleWithoutMarker(doc.Title()) : doc.TabText();
  if (doc.IsModified()) title += kTitleMarker;
  return title;
}

std::string MainWindowTitle(const CMyEditDoc* doc, std::string_view appTitle, std::string_view home) {
  if (!doc) return std::string(appTitle);
  std::string title = ChildWindowTitle(*doc);
  if (!doc->remote && !doc->PathName().empty()) {
    title += kDash;
    title += ShortFolder(path::DirName(doc->PathName()), home);
  }
  title += kDash;
  title += appTitle;
  return title;
}

}  // namespace kastrell
