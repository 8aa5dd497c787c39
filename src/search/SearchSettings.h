// The search settings of the whole process: one set shared by the Find and
// Replace dialogs, the repeat and word commands of every view and Replace All.
#pragma once
#include <string>

namespace kastrell {

// The direction of a search; the numbers are the ones recordings store.
enum class SearchDirection : int { Up = 0, Down = 1 };

// Where Replace All works; the numbers are the ones recordings store.
enum class ReplaceScope : int { Document = 0, AllDocuments = 1, Selection = 2 };

struct SearchSettings {
  std::u16string findText;     // line breaks as CR LF
  std::u16string replaceText;  // line breaks as CR LF
  bool matchCase = false;
  bool regex = false;
  bool wrap = true;  // "Wrap find" in [Options]; the only value that outlives the session

  // Whole word does not apply to regular expressions: checking the
  // regular-expression box clears it, unchecking restores what it was.
  bool WholeWord() const { return wholeWord_ && !regex; }
  void SetWholeWord(bool on) {
    if (!regex) wholeWord_ = on;
  }
  void SetRegex(bool on) {
    if (on == regex) return;
    if (on) {
      wholeWordBeforeRegex_ = wholeWord_;
      wholeWord_ = false;
    } else {
      wholeWord_ = wholeWordBeforeRegex_;
    }
    regex = on;
  }

 private:
  bool wholeWord_ = false;
  bool wholeWordBeforeRegex_ = false;
};

// The process's settings; the application reads "Wrap find" into it at start.
SearchSettings& AppSearchSettings();

}  // namespace kastrell
