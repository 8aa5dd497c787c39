// One INI file held in memory as UTF-16, cut at every line that starts with
// '[' into parts: the head (the text before the first section, the mark
// included) and one part per section, from its '[' to the '[' of the next.
// Sections are found through an index of their names and entries through a
// per-section index of keys (large sections only; a small one is read
// through), so a lookup never walks the other sections and a batch of gets
// over a file costs what its entries cost, not entries times file size.
//
// The text grammar is the one of the whole-file form: a section is the first
// line "[name]..." at the text's start or after a line feed and runs to the
// next line that starts with '['; an entry is the first line "key=..." after
// the header within its section; its value runs to the next CR or LF. Edits
// change only the part they touch and keep both indexes right, so Text()
// after any edits is what the same edits make of the whole text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

inline constexpr char16_t kByteOrderMark = 0xFEFF;

struct IniBuffer {
 public:
  IniBuffer();
  // The buffer of text as it stands (nothing is checked or dropped).
  explicit IniBuffer(std::u16string_view text);

  // The whole text, as it is saved.
  std::u16string Text() const;
  // Its length in units.
  std::size_t Size() const;
  // Appends the UTF-16 LE bytes of the text to out.
  void AppendBytes(std::string& out) const;

  // The value of the entry, or nullopt when the section or the entry is
  // missing. The view lasts until the next change. Names are taken as they
  // are: the store refuses names that the grammar cannot hold.
  std::optional<std::u16string_view> Find(std::u16string_view section, std::u16string_view key) const;
  // Whether the text has a section of that name.
  bool HasSection(std::u16string_view section) const { return FindPart(section) >= 0; }
  // Replaces the value, or adds "key=value" at the end of the section (before
  // its trailing line breaks), or appends the section before the line breaks
  // that end the text.
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // Removes the entry's line with the line breaks after it.
  bool Erase(std::u16string_view section, std::u16string_view key);
  // Removes the section from its '[' to the next section.
  bool EraseSection(std::u16string_view section);

  // The file this text was read from when some of its lines could not be
  // read (empty otherwise): its bytes are kept aside before the first write
  // over it.
  const std::string& DamagedSource() const { return damagedSource_; }
  void SetDamagedSource(std::string path) { damagedSource_ = std::move(path); }

  // A section at most this long is read through on each lookup; a longer one
  // gets an index of its keys on its first lookup.
  static constexpr std::size_t kScanLimit = 2048;

 private:
  struct KeySlot {
    std::uint32_t hash = 0;
    std::uint32_t offset = 0;
  };
  struct NameSlot {
    std::uint32_t hash = 0;
    std::int32_t part = -1;  // -1: free
  };
  struct Part {
    std::u16string text;
    // Where the header's ']' ends; 0 for the head and for a part whose first
    // line names no section that can be asked for ("[x" without ']', a name
    // with CR or NUL). The name is text[1 .. body - 1).
    std::size_t body = 0;
    bool named() const { return body != 0; }
    std::u16string_view Name() const { return std::u16string_view(text).substr(1, body - 2); }
    std::int32_t nextSame = -1;          // the next live section of the same name
    std::int32_t prev = -1, next = -1;   // the live parts in file order
    // Large sections: where the first line of each key starts, by the key's
    // hash (open addressing, at most half full; offset 0, where no key line
    // can start, marks a free slot). Empty until the first lookup.
    mutable std::vector<KeySlot> keys;
    mutable std::size_t keyCount = 0;
  };
  struct Entry {
    std::size_t key = 0, value = 0, valueEnd = 0;
  };

  std::int32_t AddPart(std::u16string_view text);
  // The slot of the section name in sections_, or the free slot where it would go.
  std::size_t NameSlotOf(std::u16string_view name, std::uint32_t hash) const;
  // Makes sections_ hold at least `count` names at most half full.
  void ReserveNames(std::size_t count);
  void RemoveNameSlot(std::size_t slot);
  std::int32_t FindPart(std::u16string_view section) const;
  std::optional<Entry> FindEntry(const Part& p, std::u16string_view key) const;
  void IndexKeys(const Part& p) const;
  // The slot of key in p's index, or the free slot where it would go.
  static std::size_t KeySlotOf(const Part& p, std::u16string_view key, std::uint32_t hash);

  std::vector<Part> parts_;  // parts_[0] is the head, which is never a section
  // Section name -> its first live part: open addressing by the name's hash,
  // at most half full, the names read from the parts.
  std::vector<NameSlot> sections_;
  std::size_t sectionCount_ = 0;
  std::int32_t last_ = 0;    // the last live part
  std::string damagedSource_;
};

// Appends text to out as UTF-16 LE bytes.
void AppendUtf16Le(std::string& out, std::u16string_view text);

namespace testing_hooks {
// What the lookups of this thread's buffers cost since the last reset:
// section lookups, units of section text read through, and sections whose
// keys were indexed.
struct IniLookupCounts {
  std::uint64_t lookups = 0;
  std::uint64_t unitsRead = 0;
  std::uint64_t keyIndexes = 0;
};
IniLookupCounts& IniLookups();
}  // namespace testing_hooks

}  // namespace kastrell
