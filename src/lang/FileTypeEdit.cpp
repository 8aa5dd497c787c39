/*
 * Edits a working copy of the file-type table and commits it. FileTypeEdit keeps one row per type,
 * with its settings, syntax path and colours, plus the slot it came from. It also keeps seq_, the
 * display order as row indices. Add, Remove and Move change rows or order, Check validates, and
 * Changed and Remap compare against the live table. CommitFileTypes writes the file first. It then
 * releases documents whose data moves or changes, rebuilds the table in place so unchanged slots
 * keep their parsed syntax, and reapplies types or refreshes values per document.
 */
#include "lang/FileTypeEdit.h"

#include <algorithm>
#include <memory>

#include "platform/StringIds.h"
#include "search/RegexProgram.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

std::uint32_t PickedSlotColor(std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  // The high byte is dropped, and a pick equal to kDefaultTextColour is stored as 0xFEFEFE
  // instead.
  return rgb == kDefaultTextColour ? 0xFEFEFE : rgb;
}

bool HasLineBreakOrNul(std::u16string_view text) {
  // The explicit length 3 keeps the NUL in the set; the literal alone would end before it.
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != text.npos;
}

// Splits on ";", trims spaces and tabs, and strips one leading "*" and one ".". Empty items and
// exact duplicates are dropped, and the comparison is case-sensitive: " *.py; .PY ;py" gives "py",
// "PY".
std::vector<std::u16string> ParseExtensions(std::u16string_view text) {
  std::vector<std::u16string> out;
  while (!text.empty() || !out.empty()) {
    const std::size_t semi = text.find(u';');
    std::u16string_view item = text.substr(0, semi);
    while (!item.empty() && (item.front() == u' ' || item.front() == u'\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == u' ' || item.back() == u'\t')) item.remove_suffix(1);
    // "*.py" and ".py" name the extension "py".
    if (item.starts_with(u"*")) item.remove_prefix(1);
    if (item.starts_with(u".")) item.remove_prefix(1);
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.emplace_back(item);
    if (semi == text.npos) break;
    text.remove_prefix(semi + 1);
  }
  return out;
}

std::optional<char16_t> ParseIndentCharacter(std::u16string_view text) {
  // Empty text means unit 0, a single unit is itself, and longer text is rejected.
  if (text.empty()) return char16_t(0);
  if (text.size() > 1) return std::nullopt;
  return text[0];
}

FileTypeEdit::FileTypeEdit(const FileTypeTable& table) : seq_(table.seq) {
  for (int i = 0; i < table.Count(); ++i) {
    EditedFileType row;
    row.type = table.types[std::size_t(i)];
    // The copy takes no completion data and holds no reference to it.
    row.type.completion = CompletionTable();
    row.type.completion.refCount = 0;
    row.syntax = table.syntax[std::size_t(i)].path;
    row.colors = table.syntax[std::size_t(i)].colors;
    // origin is the live slot the row came from; Changed, Remap and Commit compare against it.
    row.origin = i;
    rows_.push_back(std::move(row));
  }
}

int FileTypeEdit::DisplayPosition(int index) const {
  // Returns the row's place in the display order, or -1 if it is not listed.
  auto it = std::find(seq_.begin(), seq_.end(), std::uint8_t(index));
  return it == seq_.end() ? -1 : int(it - seq_.begin());
}

int FileTypeEdit::Add(std::u16string description) {
  // At most kMaxFileTypes rows. A new row gets the default slot colours and goes last in the
  // display order.
  if (Count() >= kMaxFileTypes) return -1;
  EditedFileType row;
  row.type.description = std::move(description);
  for (int s = 0; s < kTypeColorCount; ++s) row.colors[std::size_t(s)] = DefaultSlotColor(s);
  rows_.push_back(std::move(row));
  seq_.push_back(std::uint8_t(Count() - 1));
  return Count() - 1;
}

bool FileTypeEdit::Remove(int index) {
  // Built-in types cannot be removed. Display entries above the removed index shift down: seq
  // 0,3,1,2 without row 1 becomes 0,2,1.
  if (index < kBuiltinTypeCount || index >= Count()) return false;
  rows_.erase(rows_.begin() + index);
  std::erase(seq_, std::uint8_t(index));
  for (std::uint8_t& s : seq_)
    if (s > index) --s;
  return true;
}

bool FileTypeEdit::Move(int position, int delta) {
  // Only display positions swap; row indices and origins are unchanged.
  const int to = position + delta;
  if (position < 0 || position >= int(seq_.size()) || to < 0 || to >= int(seq_.size())) return false;
  std::swap(seq_[std::size_t(position)], seq_[std::size_t(to)]);
  return true;
}

std::optional<FileTypeProblem> FileTypeEdit::Check() const {
  // Returns the first problem in row order: line breaks or NULs, then description rules for added
  // types, then function patterns that fail to compile.
  for (int i = 0; i < Count(); ++i) {
    const FileType& t = rows_[std::size_t(i)].type;
    auto problem = [&](FileTypeField f, unsigned id) { return FileTypeProblem{i, f, id}; };
    // Line breaks would split the INI line; a NUL would cut the value.
    const std::pair<FileTypeField, const std::u16string*> texts[] = {
        {FileTypeField::Description, &t.description}, {FileTypeField::Wildcard, &t.wildcard},
        {FileTypeField::FirstLine, &t.firstLine},     {FileTypeField::Function, &t.function},
        {FileTypeField::Function2, &t.function2},     {FileTypeField::Syntax, &rows_[std::size_t(i)].syntax},
        {FileTypeField::Completion, &t.completionFile}};
    for (const auto& [field, text] : texts)
      if (HasLineBreakOrNul(*text)) return problem(field, ids::kTypeFieldLineBreak);
    for (const std::u16string& e : t.extensions)
      if (HasLineBreakOrNul(e)) return problem(FileTypeField::Extensions, ids::kTypeFieldLineBreak);
    // "-t" and "[type()]" find a type by its description: it must name one.
    if (i >= kBuiltinTypeCount) {
      if (t.description.empty()) return problem(FileTypeField::Description, ids::kTypeDescriptionEmpty);
      // A description must differ exactly from every earlier row's, built-in rows included.
      for (int j = 0; j < i; ++j)
        if (rows_[std::size_t(j)].type.description == t.description)
          return problem(FileTypeField::Description, ids::kTypeDescriptionTaken);
    }
    for (auto [field, pattern] : {std::pair{FileTypeField::Function, &t.function},
                                  std::pair{FileTypeField::Function2, &t.function2}}) {
      if (pattern->empty()) continue;
      RegexProgram program;
      if (!RegexCompile(program, *pattern, true)) return problem(field, ids::kFunctionPatternInvalid);
    }
  }
  return std::nullopt;
}

namespace {

// Compares the settings listed; completion data is not compared.
bool SameType(const FileType& a, const FileType& b) {
  return a.indentOpen == b.indentOpen && a.indentClose == b.indentClose && a.endOfStatement == b.endOfStatement &&
         a.function == b.function && a.function2 == b.function2 && a.pattern == b.pattern && a.pattern2 == b.pattern2 &&
         a.tab == b.tab && a.indent == b.indent && a.margin == b.margin && a.wordWrap == b.wordWrap &&
         a.autoIndent == b.autoIndent && a.tabIndent == b.tabIndent && a.common == b.common &&
         a.explorer == b.explorer && a.disableAutoCompletion == b.disableAutoCompletion &&
         a.trimTrailingSpaces == b.trimTrailingSpaces && a.htmlToolbar == b.htmlToolbar &&
         a.insertSpace == b.insertSpace && a.hardBreak == b.hardBreak && a.wrapAtColumn == b.wrapAtColumn &&
         a.showMarker == b.showMarker && a.columnMarkers == b.columnMarkers && a.description == b.description &&
         a.completionFile == b.completionFile && a.wildcard == b.wildcard && a.firstLine == b.firstLine &&
         a.extensions == b.extensions;
}

}  // namespace

bool FileTypeEdit::Changed(const FileTypeTable& table) const {
  // A different count or order, a row whose origin is not its own index, or any changed setting,
  // syntax path or colours counts as changed.
  if (Count() != table.Count() || seq_ != table.seq) return true;
  for (int i = 0; i < Count(); ++i) {
    const EditedFileType& r = rows_[std::size_t(i)];
    if (r.origin != i || !SameType(r.type, table.types[std::size_t(i)]) || r.syntax != table.syntax[std::size_t(i)].path ||
        r.colors != table.syntax[std::size_t(i)].colors)
      return true;
  }
  return false;
}

std::vector<int> FileTypeEdit::Remap(int originalCount) const {
  // Maps each old slot to its new row, with -1 for removed slots: removing row 5 of 7 gives
  // remap[5] = -1 and remap[6] = 5.
  std::vector<int> remap(std::size_t(std::max(originalCount, 0)), -1);
  for (int i = 0; i < Count(); ++i) {
    const int o = rows_[std::size_t(i)].origin;
    if (o >= 0 && o < originalCount) remap[std::size_t(o)] = i;
  }
  return remap;
}

// ---- Commit ---------------------------------------------------------------------

namespace {

std::u16string_view FirstLineOf(const CMyEditDoc& doc) {
  const TextBuffer& b = doc.Buffer();
  // An empty buffer gives an empty first line.
  return b.LineCount() > 0 ? b.LineView(0) : std::u16string_view();
}

// The table the copy describes, without parsed data: for writing and matching.
std::unique_ptr<FileTypeTable> TableOf(const FileTypeEdit& edit, const FileTypeTable& current) {
  auto t = std::make_unique<FileTypeTable>();
  t->defaultTextColor = current.defaultTextColor;
  t->disableSyntax = current.disableSyntax;
  for (int i = 0; i < edit.Count(); ++i) {
    t->types.push_back(edit.Row(i).type);
    t->syntax[std::size_t(i)].path = edit.Row(i).syntax;
    t->syntax[std::size_t(i)].colors = edit.Row(i).colors;
  }
  t->seq = edit.Seq();
  return t;
}

// Whether what a document of the type acquires (its syntax and completion
// data, its colours) differs between the slot old of the table and row i.
bool DataChanged(const FileTypeTable& table, int old, const EditedFileType& row, int i) {
  // A slot that moved counts as changed even when its contents are equal.
  return old != i || table.syntax[std::size_t(old)].path != row.syntax ||
         table.syntax[std::size_t(old)].colors != row.colors ||
         table.types[std::size_t(old)].completionFile != row.type.completionFile;
}

}  // namespace

bool CommitFileTypes(const FileTypeEdit& edit, const std::vector<CMyEditDoc*>& documents,
                     FileTypeCommitReport* report) {
  FileTypeTable& table = AppFileTypes();
  const std::unique_ptr<FileTypeTable> next = TableOf(edit, table);
  // Nothing in memory changes if writing the file fails.
  if (!WriteFileTypesFile(*next)) return false;

  const int oldCount = table.Count();
  const std::vector<int> remap = edit.Remap(oldCount);
  // The slots whose data changed: every document that acquired one of them
  // takes its type again.
  std::vector<bool> changedSlot(std::size_t(kMaxFileTypes), false);
  for (int old = 0; old < oldCount; ++old) {
    const int now = remap[std::size_t(old)];
    // A removed slot counts as changed.
    changedSlot[std::size_t(old)] = now < 0 || DataChanged(table, old, edit.Row(now), now);
  }

  struct Plan {
    CMyEditDoc* doc;
    int type;
    bool full;
  };
  std::vector<Plan> plans;
  for (CMyEditDoc* d : documents) {
    const int old = d->fileType;
    // A document whose type was removed loses its chosen flag and falls back to type 0, or to a
    // rematch when it has a path.
    const int kept = old >= 0 && old < oldCount ? remap[std::size_t(old)] : -1;
    if (kept < 0) d->fileTypeChosen = false;
    int type = kept < 0 ? 0 : kept;
    // Matched again with the first-line test, as at open: a script known by
    // its first line keeps its type.
    if (!d->fileTypeChosen && !d->PathName().empty()) {
      // Matching reads the new table.
      const TypeMatch m = MatchFileType(*next, d->PathName(), FirstLineOf(*d));
      d->descriptionFile = m.descriptionFile;
      type = m.type;
    }
    // A document is fully reapplied when its type index changes or any slot it acquired changed.
    bool full = type != old;
    for (int i : d->acquiredSyntax)
      if (i < kMaxFileTypes && changedSlot[std::size_t(i)]) full = true;
    for (int i : d->acquiredCompletion)
      if (i < kMaxFileTypes && changedSlot[std::size_t(i)]) full = true;
    plans.push_back({d, type, full});
  }
  // Documents that take their type again let go of the old data first, so
  // that every slot that moves or changes is unused when the table changes.
  for (const Plan& p : plans)
    if (p.full) ReleaseFileType(*p.doc);

  // A slot keeps its place (the highlighters of documents that keep their
  // type point at it); one that moved or was added starts unparsed.
  std::vector<FileType> types;
  for (int i = 0; i < edit.Count(); ++i) {
    const EditedFileType& row = edit.Row(i);
    FileType t = row.type;
    // An origin outside the old count is treated as a new row.
    const int o = row.origin >= 0 && row.origin < oldCount ? row.origin : -1;
    SyntaxDef& s = table.syntax[std::size_t(i)];
    // An unmoved slot keeps its completion table. Its syntax is reset only when its data changed
    // and no document still holds it; after the releases above, refCount 0 means nobody does.
    if (o == i) {
      t.completion = std::move(table.types[std::size_t(i)].completion);
      if (DataChanged(table, o, row, i) && s.refCount == 0) s = SyntaxDef();
      // An unreferenced completion table is dropped when its file name changed.
      if (t.completion.refCount == 0 && t.completionFile != table.types[std::size_t(i)].completionFile)
        t.completion = CompletionTable();
    } else {
      t.completion = CompletionTable();
      if (s.refCount == 0) s = SyntaxDef();
    }
    s.path = row.syntax;
    s.colors = row.colors;
    types.push_back(std::move(t));
  }
  // Unreferenced syntax slots beyond the new count are reset.
  for (int i = edit.Count(); i < kMaxFileTypes; ++i)
    if (table.syntax[std::size_t(i)].refCount == 0) table.syntax[std::size_t(i)] = SyntaxDef();
  table.types = std::move(types);
  table.seq = edit.Seq();
  table.wildcards.clear();

  FileTypeCommitReport r;
  // Fully reapplied documents count as rescanned. The others take the new values, and only when
  // CopyFileTypeValues returns true is the type set, the change notified and the document counted
  // as relaid.
  for (const Plan& p : plans) {
    if (p.full) {
      ApplyFileType(*p.doc, p.type);
      ++r.rescanned;
    } else if (CopyFileTypeValues(*p.doc, table.types[std::size_t(p.type)])) {
      p.doc->fileType = p.type;
      NotifyFileTypeValuesChanged(*p.doc);
      ++r.relaid;
    }
  }
  if (report) *report = r;
  return true;
}

}  // namespace kastrell
