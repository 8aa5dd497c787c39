// The HTML conversions of the editor and of `kastrell-cli html`: characters
// to entity names and back, tag removal, and the lower-casing of markup that
// the "Lower Tag" option asks for. Each is one left-to-right pass whose output
// is never scanned again, so '&amp;lt;' decodes to '&lt;', not to '<'.
//
// The converters take their input in pieces (a line at a time from a large
// file, or a whole selection at once) and keep what a piece leaves undecided
// (an '&' or a '<' near its end, an open tag) until the next piece or Finish.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kastrell {

// Which characters the entity conversions leave alone: in an HTML document
// '<' and '>' are markup, so neither direction touches them; characters to
// entities also never touches '&' and '"' (they would make the result ambiguous).
enum class EntityScope { Html, Text };

// Characters to entities: every character of the entity table outside the
// exclusion set becomes its entity name. Needs no look-ahead.
std::size_t AppendCharactersAsEntities(std::u16string& out, std::u16string_view in, EntityScope scope);

// Entities to characters: at each '&' the table's names are tried in table
// order (exact case); the first that starts there becomes its character.
class EntityDecoder {
 public:
  explicit EntityDecoder(EntityScope scope) : scope_(scope) {}
  void Feed(std::u16string_view in, std::u16string& out);
  void Finish(std::u16string& out);
  std::size_t Changes() const { return changes_; }

 private:
  EntityScope scope_;
  std::u16string held_;  // an '&' near the end of the last piece and what followed it
  std::size_t changes_ = 0;
};

// Tag removal: '<' before an ASCII letter, '/', '!' or '?' starts a tag that
// runs to the next '>' ("<!--" to the next "-->"), and the tag is dropped; a
// tag that never ends is kept as text. Outside tags "&nbsp;" becomes a space
// and the table's entity names their characters.
class TagStripper {
 public:
  void Feed(std::u16string_view in, std::u16string& out);
  void Finish(std::u16string& out);
  // Whether anything was dropped or converted so far.
  bool Changed() const { return changed_; }

 private:
  void Run(std::u16string_view in, std::u16string& out, bool last);
  std::u16string held_;     // an open tag (or a '<' or '&' near the end of a piece)
  std::size_t scanned_ = 0; // how much of held_ is known to hold no end of its tag
  bool changed_ = false;
};

// The one-piece forms of the converters above.
struct Converted {
  std::u16string text;
  bool changed = false;
};
Converted CharactersToEntities(std::u16string_view text, EntityScope scope);
Converted EntitiesToCharacters(std::u16string_view text, EntityScope scope);
Converted RemoveHtmlTags(std::u16string_view text);

// Markup with its tag and attribute names in lower case: inside each tag
// ('<' to '>') every character is lower-cased except in quoted attribute
// values (double or single quotes) and in tags that begin "<!DOCTYPE" or
// "<![CDATA["; text outside tags stays as it is.
std::u16string LowerTagNames(std::u16string_view text);

}  // namespace kastrell
