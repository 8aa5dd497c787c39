// A new document begun from a template file (File > New > HTML page and the
// configured entries).
#pragma once
#include <string_view>

namespace kastrell {

class CMyEditView;
struct DocumentEnvironment;

// Fills the new, empty document of `view` from a template file: it takes the
// file type the template's name matches and the template's extension after
// its untitled name ("无标题3.cpp", which Save As proposes), and the text goes
// in through InsertTemplate with the caret at the marker. A template that
// cannot be read is reported with its name and the reason, and leaves the
// document empty (typed). False then.
bool StartFromTemplate(CMyEditView& view, std::u16string_view file, DocumentEnvironment& env);

}  // namespace kastrell
