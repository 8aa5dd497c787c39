/*
 * Expands macros in tool arguments. ExpandToolArgs splits the argument into words and passes each
 * through one Expander, which scans for $(name) and %NAME% and asks the ToolMacroSource for a
 * value only when that macro is met. The Expander remembers the document path after the first
 * request and records the first failure; once a failure is set, scanning stops and the caller gets
 * no words. ExpandToolWord treats the whole text as one word and joins any spliced list back
 * together with blanks.
 */
#include "tools/ExpandToolArgs.h"

#include <algorithm>

#include "platform/Utf.h"
#include "tools/ToolWords.h"

namespace kastrell {

FileMacroValues FileMacros(const std::string& path) {
  FileMacroValues v;
  v.path = path;
  v.pathNoDrive = path;  // there are no drives
  const std::size_t slash = path.rfind('/');
  // A path with no slash gets an empty dir; one whose only slash is at index 0, such as "/a.txt",
  // gets "/" rather than an empty dir.
  v.dir = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  v.name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last dot counts: "x.tar.gz" gives nameNoExt "x.tar" and ext "gz", while ".bashrc"
  // gives an empty nameNoExt and ext "bashrc".
  const std::size_t dot = v.name.rfind('.');
  v.nameNoExt = dot == std::string::npos ? v.name : v.name.substr(0, dot);
  v.ext = dot == std::string::npos ? "" : v.name.substr(dot + 1);
  return v;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // Only ASCII A to Z are lowered, with no locale, so macro names match regardless of case.
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return out;
}

class Expander {
 public:
  Expander(ToolMacroSource& source, bool offerSave) : source_(source), offerSave_(offerSave) {}

  // Expands one word into one or more (a spliced list), appended to out.
  // `keepEmpty`: the word stays even when it comes out empty.
  void Word(std::string_view text, bool keepEmpty, std::vector<std::string>& out) {
    // parts starts as one empty word; spliced lists add more, and text after a macro is always
    // appended to the last one.
    std::vector<std::string> parts(1);
    std::size_t i = 0;
    while (i < text.size() && failure_ == ExpandFailure::None) {
      if (text.compare(i, 2, "$(") == 0) {
        const std::size_t close = text.find(')', i + 2);
        if (close == std::string_view::npos) {
          // An unclosed "$(" is kept literally, together with the rest of the word.
          parts.back().append(text.substr(i));
          break;
        }
        Macro(text.substr(i, close + 1 - i), Lower(text.substr(i + 2, close - i - 2)), parts);
        i = close + 1;
      } else if (text[i] == '%' && text.find('%', i + 1) != std::string_view::npos) {
        const std::size_t close = text.find('%', i + 1);
        const std::string name(text.substr(i + 1, close - i - 1));
        // An empty name ("%%") or an unset variable keeps its original text, so "%NOPE%" stays
        // "%NOPE%".
        const std::optional<std::string> value = name.empty() ? std::nullopt : source_.Environment(name);
        parts.back() += value ? *value : std::string(text.substr(i, close + 1 - i));
        i = close + 1;
      } else {
        parts.back() += text[i++];
      }
    }
    for (std::string& p : parts) {
      // Without keepEmpty, a piece that ends up empty is dropped, such as an unquoted word made
      // only of a macro whose value is empty.
      if (!p.empty() || keepEmpty) out.push_back(std::move(p));
    }
  }

  ExpandFailure failure() const { return failure_; }

 private:
  // Words spliced into the current one: the first joins the text before the
  // macro, the last the text after it.
  static void Splice(std::vector<std::string>& parts, const std::vector<std::string>& words) {
    // Example: with parts ["a"] and words ["x","y","z"], parts becomes ["ax","y","z"], and any
    // text after the macro is appended to "z".
    if (words.empty()) return;
    parts.back() += words.front();
    for (std::size_t k = 1; k < words.size(); ++k) parts.push_back(words[k]);
  }

  const std::string* Path() {
    // The source is asked once per Expander, so an offer to save comes up at most once; an empty
    // result fails every later file macro as well.
    if (!path_) path_ = source_.DocumentPath(offerSave_);
    if (path_->empty()) {
      failure_ = ExpandFailure::NoFileName;
      return nullptr;
    }
    return &*path_;
  }

  void Macro(std::string_view whole, const std::string& name, std::vector<std::string>& parts) {
    std::string& out = parts.back();
    static const char* const kFile[] = {"filepath", "filedir", "filename", "filenamenoext", "filepathnodrv", "fileext"};
    static const char* const kCaret[] = {"curline", "curcol", "cursel", "curword", "copy"};
    const bool file = std::find(std::begin(kFile), std::end(kFile), name) != std::end(kFile);
    const bool caret = std::find(std::begin(kCaret), std::end(kCaret), name) != std::end(kCaret);
    // Without a document, file and caret macros are kept as written rather than failing.
    if ((file || caret) && !source_.HasDocument()) {
      out.append(whole);
      return;
    }
    if (file) {
      const std::string* path = Path();
      if (!path) return;
      const FileMacroValues v = FileMacros(*path);
      out += name == "filepath"        ? v.path
             : name == "filedir"       ? v.dir
             : name == "filename"      ? v.name
             : name == "filenamenoext" ? v.nameNoExt
             : name == "filepathnodrv" ? v.pathNoDrive
                                       : v.ext;
    } else if (name == "curline") {
      out += std::to_string(source_.CaretLine());
    } else if (name == "curcol") {
      out += std::to_string(source_.CaretColumn());
    } else if (name == "cursel") {
      // Tools read LF line ends.
      std::u16string sel = source_.SelectionText();
      // Only CR LF pairs become LF; lone CRs and lone LFs pass through unchanged.
      std::u16string lf;
      for (std::size_t k = 0; k < sel.size(); ++k) {
        if (sel[k] == u'\r' && k + 1 < sel.size() && sel[k + 1] == u'\n') continue;
        lf += sel[k];
      }
      out += Utf16ToUtf8(lf);
    } else if (name == "curword") {
      out += Utf16ToUtf8(source_.CurrentWord());
    } else if (name == "copy") {
      // $(Copy) adds no text; it only copies to the clipboard.
      source_.CopySelection();
    } else if (name == "appdir") {
      out += source_.AppDir();
    } else if (name == "projectname") {
      out += source_.ProjectName();
    } else if (name == "dirwin") {
      out += source_.DirWin();
    } else if (name == "windowlist") {
      const std::optional<std::vector<std::string>> docs = source_.ChooseWindows();
      // Cancelling sets the failure, which ends the scan loop in Word and the loop over words in
      // ExpandToolArgs.
      if (!docs) {
        failure_ = ExpandFailure::Cancelled;
        return;
      }
      Splice(parts, *docs);
    } else if (name == "prompt") {
      const std::optional<std::u16string> typed = source_.PromptArgument();
      if (!typed) {
        failure_ = ExpandFailure::Cancelled;
        return;
      }
      std::vector<std::string> words;
      // The typed text is split by the same word rule as the argument, and its words are spliced
      // in without macro expansion.
      for (ToolWord& w : SplitToolWords(Utf16ToUtf8(*typed))) words.push_back(std::move(w.text));
      Splice(parts, words);
    } else {
      // Unknown names stay literally in their original case, for example "$(Foo)".
      out.append(whole);
    }
  }

  ToolMacroSource& source_;
  bool offerSave_;
  std::optional<std::string> path_;
  ExpandFailure failure_ = ExpandFailure::None;
};

}  // namespace

ExpandedWords ExpandToolArgs(std::u16string_view argument, ToolMacroSource& source, bool offerSave) {
  Expander expander(source, offerSave);
  ExpandedWords result;
  for (const ToolWord& w : SplitToolWords(Utf16ToUtf8(argument))) {
    expander.Word(w.text, w.quoted, result.words);
    // Stopping at the first failure means no later macro brings up a dialog or prompt.
    if (expander.failure() != ExpandFailure::None) break;
  }
  result.failure = expander.failure();
  // A failure returns no partial words.
  if (!result.ok()) result.words.clear();
  return result;
}

ExpandedWords ExpandToolWord(std::u16string_view text, ToolMacroSource& source, bool offerSave) {
  Expander expander(source, offerSave);
  ExpandedWords result;
  std::vector<std::string> parts;
  // keepEmpty is true, so the single word is kept even when empty and the result then holds one
  // empty string.
  expander.Word(StripEnclosingQuotes(Utf16ToUtf8(text)), true, parts);
  result.failure = expander.failure();
  // A spliced list is joined back with blanks: a command or a folder is one word.
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : " ") + p;
  // On failure, words stays empty.
  if (result.ok()) result.words.push_back(joined);
  return result;
}

}  // namespace kastrell
