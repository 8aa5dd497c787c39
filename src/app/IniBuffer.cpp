/*
 * Keeps each section as its own string in parts_ and links the live parts in file order through
 * prev and next, starting at the head, part 0. The constructor cuts the text, and AddPart appends
 * each piece to that chain. sections_ maps a name hash to the first part of that name, and
 * nextSame chains any later parts with the same name. FindEntry builds a part's key index lazily
 * inside const lookups. Set, Erase and EraseSection each change a single part and then update the
 * indexes that part touches. Text, Size and AppendBytes all walk the chain from part 0.
 */
#include "app/IniBuffer.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kastrell {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr std::size_t npos = std::u16string::npos;

bool IsLineBreak(char16_t c) { return c == kCr || c == kLf; }

// The hash of a section name or key in the indexes.
std::uint32_t NameHash(std::u16string_view name) {
  const std::size_t h = std::hash<std::u16string_view>()(name);
  // The slots store 32 bits, so the upper half of the hash is folded into the lower half.
  return std::uint32_t(h ^ (h >> 32));
}

// Whether the line starting at offset is an entry of key.
bool IsEntryOf(const std::u16string& t, std::size_t offset, std::u16string_view key) {
  // The length test runs first so that the '=' read stays inside t. An offset at the end of t
  // fails here. For example, "ab=1" is an entry of "ab" but not of "a", because the unit after "a"
  // is 'b'.
  return t.size() - offset > key.size() && t.compare(offset, key.size(), key) == 0 && t[offset + key.size()] == u'=';
}

}  // namespace

namespace testing_hooks {
IniLookupCounts& IniLookups() {
  // The counters are per thread, so buffers used on other threads do not add to this thread's
  // counts.
  thread_local IniLookupCounts counts;
  return counts;
}
}  // namespace testing_hooks

// A default buffer has no name table, and lookups stay safe only because sectionCount_ is 0.
IniBuffer::IniBuffer() { parts_.emplace_back(); }

IniBuffer::IniBuffer(std::u16string_view text) {
  // Every line that starts with '[' (at the text's start, after the mark, or
  // after a line feed) begins a part.
  const std::size_t start = !text.empty() && text[0] == kByteOrderMark ? 1 : 0;
  std::vector<std::size_t> cuts;
  if (start < text.size() && text[start] == u'[') cuts.push_back(start);
  // The lf + 1 < size test makes a final line feed start no part.
  for (std::size_t lf = text.find(kLf, start); lf != npos && lf + 1 < text.size(); lf = text.find(kLf, lf + 1)) {
    if (text[lf + 1] == u'[') cuts.push_back(lf + 1);
  }
  parts_.reserve(cuts.size() + 1);
  parts_.emplace_back();
  // The head keeps everything before the first cut, including the byte order mark, or the whole
  // text if nothing starts with '['.
  parts_[0].text = text.substr(0, cuts.empty() ? text.size() : cuts[0]);
  // This runs before any insert because NameSlotOf ends only when the table has a free slot.
  ReserveNames(cuts.size());
  // The last part of each name so far (by its first part), to chain the parts
  // of one name in order.
  std::vector<std::int32_t> lastOfName(cuts.size() + 1, -1);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1] : text.size();
    const std::int32_t id = AddPart(text.substr(cuts[i], end - cuts[i]));
    const Part& p = parts_[std::size_t(id)];
    // Unnamed parts stay in the file-order chain but are never in the name table.
    if (!p.named()) continue;
    const std::uint32_t hash = NameHash(p.Name());
    NameSlot& slot = sections_[NameSlotOf(p.Name(), hash)];
    if (slot.part < 0) {
      slot = NameSlot{hash, id};
      ++sectionCount_;
      lastOfName[std::size_t(id)] = id;
    } else {
      std::int32_t& last = lastOfName[std::size_t(slot.part)];
      // A repeated name is not indexed again; it is linked after the previous part of that name.
      parts_[std::size_t(last)].nextSame = id;
      last = id;
    }
  }
}

std::int32_t IniBuffer::AddPart(std::u16string_view text) {
  Part p;
  p.text = text;
  // The header: '[', the name, the first ']' of the line. A name that holds a
  // CR or NUL can never be asked for.
  const std::size_t close = p.text.find_first_of(u"]\n");
  // Searching for "]\n" makes a ']' count only if it comes before the line feed. For "[a]x" the
  // close is at 2 and body is 3, so the name is "a"; for "[a\r\n]" there is no name.
  if (close != npos && p.text[close] == u']' &&
      std::u16string_view(p.text).substr(1, close - 1).find_first_of(std::u16string_view(u"\r\0", 2)) == npos) {
    p.body = close + 1;
  }
  const auto id = std::int32_t(parts_.size());
  p.prev = last_;
  parts_.push_back(std::move(p));
  // The link goes through the index after push_back, because push_back may move the vector.
  parts_[std::size_t(last_)].next = id;
  last_ = id;
  return id;
}

std::size_t IniBuffer::NameSlotOf(std::u16string_view name, std::uint32_t hash) const {
  // The mask needs a power-of-two size, which ReserveNames ensures.
  const std::size_t mask = sections_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& s = sections_[i];
    if (s.part < 0 || (s.hash == hash && parts_[std::size_t(s.part)].Name() == name)) return i;
  }
}

void IniBuffer::ReserveNames(std::size_t count) {
  if (2 * count <= sections_.size()) return;
  // For example, with a count of 9, 2 * 9 = 18 is more than 16, so the size becomes 32.
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  std::vector<NameSlot> old = std::exchange(sections_, std::vector<NameSlot>(size));
  for (const NameSlot& s : old) {
    if (s.part < 0) continue;
    std::size_t i = s.hash & (size - 1);
    while (sections_[i].part >= 0) i = (i + 1) & (size - 1);
    // The stored names are already distinct, so reinsertion needs only each stored hash and no
    // name compare.
    sections_[i] = s;
  }
}

void IniBuffer::RemoveNameSlot(std::size_t slot) {
  // Linear probing: the later names of the run move up into the gap unless
  // their own slot lies after it.
  const std::size_t mask = sections_.size() - 1;
  std::size_t gap = slot;
  for (std::size_t i = (gap + 1) & mask; sections_[i].part >= 0; i = (i + 1) & mask) {
    const std::size_t home = sections_[i].hash & mask;
    // An entry stays put when its home slot lies cyclically in (gap, i]. With mask 15, gap 14 and
    // i 1, a home of 15 stays, while a home of 14 moves into the gap.
    const bool stays = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
    if (stays) continue;
    sections_[gap] = sections_[i];
    gap = i;
  }
  sections_[gap] = NameSlot{};
  --sectionCount_;
}

std::int32_t IniBuffer::FindPart(std::u16string_view section) const {
  ++testing_hooks::IniLookups().lookups;
  // sections_ may be empty, and NameSlotOf needs at least one free slot.
  if (sectionCount_ == 0) return -1;
  return sections_[NameSlotOf(section, NameHash(section))].part;
}

std::size_t IniBuffer::KeySlotOf(const Part& p, std::u16string_view key, std::uint32_t hash) {
  const std::size_t mask = p.keys.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const KeySlot& s = p.keys[i];
    if (s.offset == 0 || (s.hash == hash && IsEntryOf(p.text, s.offset, key))) return i;
  }
}

void IniBuffer::IndexKeys(const Part& p) const {
  auto& counts = testing_hooks::IniLookups();
  ++counts.keyIndexes;
  counts.unitsRead += p.text.size() - p.body;
  const std::u16string& t = p.text;
  // The table size comes from the line count, so it stays at most half full even if every line is
  // a key.
  const auto lines = std::size_t(std::count(t.begin() + std::ptrdiff_t(p.body), t.end(), kLf));
  std::size_t size = 16;
  while (size < 2 * (lines + 1)) size *= 2;
  p.keys.assign(size, KeySlot{});
  p.keyCount = 0;
  // Only lines after a line feed are read, so the rest of the header line is never a key; the scan
  // in FindEntry follows the same rule.
  for (std::size_t lf = t.find(kLf, p.body); lf != npos; lf = t.find(kLf, lf + 1)) {
    const std::size_t start = lf + 1;
    const std::size_t eq = t.find_first_of(u"=\n", start);
    if (eq == npos || t[eq] != u'=') continue;
    const std::u16string_view key = std::u16string_view(t).substr(start, eq - start);
    const std::uint32_t hash = NameHash(key);
    KeySlot& s = p.keys[KeySlotOf(p, key, hash)];
    // Only the first line of a repeated key is recorded, which matches the first-entry rule of the
    // scan.
    if (s.offset == 0) {
      s = KeySlot{hash, std::uint32_t(start)};
      ++p.keyCount;
    }
  }
}

std::optional<IniBuffer::Entry> IniBuffer::FindEntry(const Part& p, std::u16string_view key) const {
  const std::u16string& t = p.text;
  // Small sections are scanned on every lookup; a large one is indexed once, on its first lookup.
  if (t.size() - p.body > kScanLimit && p.keys.empty()) {
    try {
      IndexKeys(p);
    } catch (const std::bad_alloc&) {
      p.keys.clear();  // without memory for the index the section is read through
    }
  }
  std::size_t at = npos;
  if (!p.keys.empty()) {
    const KeySlot& s = p.keys[KeySlotOf(p, key, NameHash(key))];
    if (s.offset != 0) at = s.offset;
  } else {
    // The first line feed, key, '=' after the header.
    std::size_t lf = t.find(kLf, p.body);
    for (; lf != npos && !IsEntryOf(t, lf + 1, key); lf = t.find(kLf, lf + 1)) {
    }
    if (lf != npos) at = lf + 1;
    // This counts the units the scan walked, up to the match or to the end.
    testing_hooks::IniLookups().unitsRead += (lf == npos ? t.size() : lf) - p.body;
  }
  if (at == npos) return std::nullopt;
  Entry e;
  e.key = at;
  e.value = at + key.size() + 1;
  e.valueEnd = e.value;
  while (e.valueEnd < t.size() && !IsLineBreak(t[e.valueEnd])) ++e.valueEnd;
  return e;
}

std::optional<std::u16string_view> IniBuffer::Find(std::u16string_view section, std::u16string_view key) const {
  const std::int32_t id = FindPart(section);
  if (id < 0) return std::nullopt;
  const Part& p = parts_[std::size_t(id)];
  std::optional<Entry> e = FindEntry(p, key);
  if (!e) return std::nullopt;
  return std::u16string_view(p.text).substr(e->value, e->valueEnd - e->value);
}

void IniBuffer::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const std::int32_t id = FindPart(section);
  if (id >= 0) {
    Part& p = parts_[std::size_t(id)];
    if (std::optional<Entry> e = FindEntry(p, key)) {
      const std::size_t old = e->valueEnd - e->value;
      p.text.replace(e->value, old, value);
      // Keys after the changed value shift by the difference in length. For example, replacing
      // "10" with "5" moves a key at offset 40 to 39.
      for (KeySlot& s : p.keys)
        if (s.offset > e->value) s.offset = std::uint32_t(s.offset - old + value.size());
      return;
    }
    std::size_t at = p.text.size();
    while (at > p.body && IsLineBreak(p.text[at - 1])) --at;
    std::u16string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(u"\r\n").append(key).append(1, u'=').append(value);
    p.text.insert(at, line);
    if (!p.keys.empty()) {
      // The new line is the last of the section: no other key moved.
      if (2 * (p.keyCount + 1) > p.keys.size()) {
        p.keys.clear();  // built again, larger, by the next lookup
      } else {
        const std::uint32_t hash = NameHash(key);
        // at + 2 skips the CR LF that starts the new line.
        p.keys[KeySlotOf(p, key, hash)] = KeySlot{hash, std::uint32_t(at + 2)};
        ++p.keyCount;
      }
    }
    return;
  }
  // A new section goes before the line breaks that end the text; they stay
  // after it.
  const Part& last = parts_[std::size_t(last_)];
  // A byte order mark at the front of the head stays in front.
  const std::size_t floor = last_ == 0 && !last.text.empty() && last.text[0] == kByteOrderMark ? 1 : 0;
  std::size_t at = last.text.size();
  while (at > floor && IsLineBreak(last.text[at - 1])) --at;
  std::u16string text;
  text.reserve(section.size() + key.size() + value.size() + 4 + (last.text.size() - at));
  text.append(1, u'[').append(section).append(u"]\r\n").append(key).append(1, u'=').append(value);
  // The new section takes over the trailing breaks of the last part, and that part gains a CR LF
  // so that the new '[' starts a line.
  text.append(std::u16string_view(last.text).substr(at));
  std::u16string before = last.text.substr(0, at);
  before.append(u"\r\n");
  // Memory that runs out on the way leaves the buffer as it was.
  if (parts_.size() == parts_.capacity()) parts_.reserve(2 * parts_.size());
  ReserveNames(sectionCount_ + 1);
  // This is saved because AddPart moves last_ to the new part.
  const std::int32_t previous = last_;
  const std::int32_t added = AddPart(text);
  const std::uint32_t hash = NameHash(section);
  // FindPart found no such section, so this slot is free.
  sections_[NameSlotOf(section, hash)] = NameSlot{hash, added};
  ++sectionCount_;
  // The last part is replaced only after every allocation has succeeded, and a move does not
  // allocate.
  parts_[std::size_t(previous)].text = std::move(before);
}

bool IniBuffer::Erase(std::u16string_view section, std::u16string_view key) {
  const std::int32_t id = FindPart(section);
  if (id < 0) return false;
  Part& p = parts_[std::size_t(id)];
  std::optional<Entry> e = FindEntry(p, key);
  if (!e) return false;
  std::size_t end = e->valueEnd;
  while (end < p.text.size() && IsLineBreak(p.text[end])) ++end;
  // For example, erasing a from "a=1\r\nb=2" leaves "b=2", and the offsets of later keys shift.
  p.text.erase(e->key, end - e->key);
  p.keys.clear();  // a later line of the same key may now be the first
  return true;
}

bool IniBuffer::EraseSection(std::u16string_view section) {
  ++testing_hooks::IniLookups().lookups;
  if (sectionCount_ == 0) return false;
  const std::size_t slot = NameSlotOf(section, NameHash(section));
  const std::int32_t id = sections_[slot].part;
  if (id < 0) return false;
  Part& p = parts_[std::size_t(id)];
  if (p.nextSame >= 0) {
    // Find now reaches the next part with the same name.
    sections_[slot].part = p.nextSame;
  } else {
    RemoveNameSlot(slot);
  }
  // The head is never erased, so prev is always a live part.
  parts_[std::size_t(p.prev)].next = p.next;
  if (p.next >= 0) {
    parts_[std::size_t(p.next)].prev = p.prev;
  } else {
    last_ = p.prev;
  }
  // The slot stays in parts_ as an empty part; its id is not reused, and the chain no longer
  // reaches it.
  p = Part();
  return true;
}

std::u16string IniBuffer::Text() const {
  std::u16string t;
  t.reserve(Size());
  for (std::int32_t id = 0; id >= 0; id = parts_[std::size_t(id)].next) t += parts_[std::size_t(id)].text;
  return t;
}

std::size_t IniBuffer::Size() const {
  std::size_t n = 0;
  for (std::int32_t id = 0; id >= 0; id = parts_[std::size_t(id)].next) n += parts_[std::size_t(id)].text.size();
  return n;
}

void AppendUtf16Le(std::string& out, std::u16string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Low byte first, as UTF-16 LE requires.
    out[at + 2 * i] = char(text[i] & 0xFF);
    out[at + 2 * i + 1] = char(text[i] >> 8);
  }
}

void IniBuffer::AppendBytes(std::string& out) const {
  out.reserve(out.size() + 2 * Size());
  for (std::int32_t id = 0; id >= 0; id = parts_[std::size_t(id)].next) AppendUtf16Le(out, parts_[std::size_t(id)].text);
}

}  // namespace kastrell
