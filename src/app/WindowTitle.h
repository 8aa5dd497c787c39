// The texts that name a document in window titles: the main window names the
// active document by its file name and folder (the path is never shown twice),
// a child window by its file name with the whole path as its tool tip.
#pragma once
#include <string>
#include <string_view>

namespace kastrell {

class CMyEditDoc;

// "name – folder – app" for a document with a local path ("~" stands for the
// home folder), "title – app" for an untitled or remote one, "app" without a
// document; " *" follows the name while the document is modified.
std::string MainWindowTitle(const CMyEditDoc* doc, std::string_view appTitle, std::string_view home);
// The child window's title: the file name (or the untitled or remote title),
// with " *" while modified.
std::string ChildWindowTitle(const CMyEditDoc& doc);

}  // namespace kastrell
