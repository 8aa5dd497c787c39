// The script language of a page highlighted as HTML, from a directive such as
// <%@ LANGUAGE="VBScript" %> on its first line.
#pragma once
#include <string_view>

namespace kastrell {

struct PageLanguage {
  bool serverScriptJs = false;    // server script blocks are JavaScript
  bool clientDefaultVbs = false;  // script tags without a language are VBScript
};

// jscriptSetting is [Files] "JScript", used when the line has no directive.
PageLanguage DetectPageLanguage(std::u16string_view firstLine, bool jscriptSetting);

}  // namespace kastrell
