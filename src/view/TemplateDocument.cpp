/*
 * Fills a new view's document from a template file. The template's name picks the file type, and
 * its extension is appended to the untitled title. The text then goes in through the view's
 * InsertTemplate. When the read fails, a warning shows the name and the error, and the result is
 * false.
 */
#include "view/TemplateDocument.h"

#include "lang/FileTypes.h"
#include "lang/TemplateList.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "view/CMyEditView.h"

namespace kastrell {

bool StartFromTemplate(CMyEditView& view, std::u16string_view file, DocumentEnvironment& env) {
  CMyEditDoc& doc = view.Doc();
  const std::string name = Utf16ToUtf8(file);
  doc.ApplyFileType(MatchFileType(AppFileTypes(), name, u"", false).type, env);
  const std::u16string extension = FileNameExtension(name);
  if (!extension.empty()) doc.SetTitle(TitleWithoutMarker(doc.Title()) + "." + Utf16ToUtf8(extension));
  std::u16string text;
  // The file type and the title are set before the read, so they stay in place when the read
  // fails.
  if (const FileError err = ReadTemplateFile(file, text)) {
    UserInteraction().Message(ids::kTemplateReadError,
                              FormatString(LoadString(ids::kTemplateReadError), {name, err.message}),
                              Buttons::Ok, Icon::Warning);
    return false;
  }
  // A null range and 0 are passed, so the text goes in at the caret of the new document.
  view.InsertTemplate(text, nullptr, 0, false);
  return true;
}

}  // namespace kastrell
