// An auto-completion table: the keyword -> expansion entries of one .acp
// file, hashed like the keyword groups of a syntax file. A file type holds one
// (FileTypes.h); the HTML toolbar holds another, read from "htmlbar.acp" or
// "xhtmlbar.acp".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/SyntaxDef.h"

namespace kastrell {

struct CompletionTable {
  // The entries of one case rule: keywords in file order (each once) and
  // expansions[i] for keywords.words()[i] (its last entry's), with the
  // number of that entry in the file, so the later of two matches wins.
  struct Entries {
    KeywordTable keywords;
    std::vector<std::u16string> expansions;
    std::vector<std::size_t> order;
  };
  // Entries read under "#CASE=y" match unit by unit; the others were stored
  // upper-cased and match ignoring case. Each entry keeps the rule in force
  // where it was read, so a file may switch it several times.
  Entries exact, folded;
  int refCount = 0;

  bool empty() const { return exact.keywords.empty() && folded.keywords.empty(); }
  std::size_t size() const { return exact.keywords.size() + folded.keywords.size(); }
  void Clear();
};

// Fills table from the text of an .acp file (after Clear): "#T=keyword" lines
// followed by the expansion lines, "#CASE=y" for case-sensitive keywords
// after it. Lines end with CR LF, LF or a lone CR; an expansion's lines are
// kept joined with CR LF.
void ParseCompletionText(CompletionTable& table, std::u16string_view text);
// The same from the file's bytes (DecodeDescriptionFile).
void ParseCompletionBytes(CompletionTable& table, std::string_view bytes);
// Resolves name like a syntax file and reads it; false (table empty) when it
// cannot be read.
bool ReadCompletionFile(CompletionTable& table, std::u16string_view name);

// The expansion of word, or null.
const std::u16string* FindCompletion(const CompletionTable& table, std::u16string_view word);

// Reference counting: the first acquire reads the file, and the count goes up
// even when that fails (the table then stays empty); the last release frees it.
void AcquireCompletion(CompletionTable& table, std::u16string_view name);
void ReleaseCompletion(CompletionTable& table);

}  // namespace kastrell
