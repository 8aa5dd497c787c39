// The HTML conversions: entities both ways in one pass, tag removal, the
// lower-casing of markup, tables and colour codes; and that feeding a text in
// pieces gives what feeding it whole gives.
#include <gtest/gtest.h>

#include <random>

#include "html/EntityTable.h"
#include "html/HtmlConvert.h"
#include "html/HtmlMarkup.h"

namespace kastrell {
namespace {

// Text scope encodes '<' and '>' as entities, while Html scope leaves them as markup; in both
// scopes '&' and '"' pass through unchanged, so an existing entity such as "&amp;" is not encoded
// a second time.
TEST(HtmlConvertTest, CharactersToEntities) {
  struct Case {
    const char16_t* in;
    EntityScope scope;
    const char16_t* out;
  };
  for (const Case& c : {
           Case{u"a < b & \"c\" \u00e9", EntityScope::Text, u"a &lt; b & \"c\" &eacute;"},
           Case{u"a < b & \"c\" \u00e9", EntityScope::Html, u"a < b & \"c\" &eacute;"},
           Case{u"\u00a9\u20ac>", EntityScope::Text, u"&copy;&euro;&gt;"},
           Case{u"plain \u4e2d", EntityScope::Text, u"plain \u4e2d"},
           Case{u"&amp;", EntityScope::Text, u"&amp;"},  // never encoded twice
       }) {
    // Printing a u16string copy makes a failure show the input text rather than a pointer.
    EXPECT_EQ(CharactersToEntities(c.in, c.scope).text, c.out) << testing::PrintToString(std::u16string(c.in));
  }
  // changed stays false when nothing was replaced, even though the text holds '&' and '"'.
  EXPECT_FALSE(CharactersToEntities(u"abc & \"x\"", EntityScope::Text).changed);
}

// The decoder reads its input once and never rescans what it produced, so "&amp;lt;" gives "&lt;"
// rather than "<".
TEST(HtmlConvertTest, EntitiesToCharactersIsOnePass) {
  struct Case {
    const char16_t* in;
    EntityScope scope;
    const char16_t* out;
  };
  // In Html scope "&lt;" and "&gt;" stay encoded, so decoding cannot create markup. Names match
  // only in exact case with a closing ';'. In "&&copy;;" the first '&' is copied as is and the
  // entity after it is still decoded.
  for (const Case& c : {
           Case{u"&amp;lt;", EntityScope::Text, u"&lt;"},  // the output is never rescanned
           Case{u"&amp;lt;", EntityScope::Html, u"&lt;"},
           Case{u"&lt;b&gt;", EntityScope::Html, u"&lt;b&gt;"},  // markup stays markup in HTML
           Case{u"&lt;b&gt;", EntityScope::Text, u"<b>"},
           Case{u"&quot;&amp;&eacute;&Eacute;", EntityScope::Html, u"\"&\u00e9\u00c9"},
           Case{u"&EACUTE; &foo; & &amp", EntityScope::Text, u"&EACUTE; &foo; & &amp"},  // exact case, whole names
           Case{u"&&copy;;", EntityScope::Text, u"&\u00a9;"},
       }) {
    EXPECT_EQ(EntitiesToCharacters(c.in, c.scope).text, c.out) << testing::PrintToString(std::u16string(c.in));
  }
}

// Each table entry decodes to its character. The reverse is checked for every entry except '"' and
// '&', which the encoder leaves alone.
TEST(HtmlConvertTest, EveryNameRoundTrips) {
  for (const EntityEntry& e : kEntityTable) {
    const std::u16string one(1, e.character);
    EXPECT_EQ(EntitiesToCharacters(e.name, EntityScope::Text).text, one);
    if (e.character != u'"' && e.character != u'&') {
      EXPECT_EQ(CharactersToEntities(one, EntityScope::Text).text, e.name);
    }
  }
}

TEST(HtmlConvertTest, RemoveTags) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // A '<' with no matching '>' is kept as text, and so is one before a blank or digit. Comments,
  // processing instructions and declarations are dropped whole, even when a tag spans a line
  // break. An unclosed comment stays as text, but tags after it are still removed. Entities are
  // decoded after stripping.
  for (const Case& c : {
           Case{u"<p>x&nbsp;y&copy;</p>", u"x y\u00a9"},
           Case{u"&foo; stays", u"&foo; stays"},
           Case{u"if (a < b && c > d) x;", u"if (a < b && c > d) x;"},  // '<' before a blank is no tag
           Case{u"if (a<b) { c = 1; }", u"if (a<b) { c = 1; }"},
           Case{u"if (a < b", u"if (a < b"},
           Case{u"x <b unterminated", u"x <b unterminated"},  // a tag with no '>' is kept
           Case{u"a<!-- x > y -->b", u"ab"},
           Case{u"a<!-- open comment <b>c</b>", u"a<!-- open comment c"},
           Case{u"<?php echo 1 ?>t<!DOCTYPE html>", u"t"},
           Case{u"<a\r\nhref='x'>link</a>\r\nnext", u"link\r\nnext"},
           Case{u"&amp;lt;", u"&lt;"},
           Case{u"1 <2", u"1 <2"},
           Case{u"<", u"<"},
       }) {
    EXPECT_EQ(RemoveHtmlTags(c.in).text, c.out) << testing::PrintToString(std::u16string(c.in));
  }
  // changed is false here because every '<' was kept as text.
  EXPECT_FALSE(RemoveHtmlTags(u"no tags, 1 < 2").changed);
  EXPECT_TRUE(RemoveHtmlTags(u"<b></b>").changed);
}

// Splitting the input anywhere gives the output of the whole text.
TEST(HtmlConvertTest, PiecesGiveTheWholeResult) {
  // The samples end inside a tag, an entity or an open comment, so the held state must come out
  // the same in Finish whatever the split.
  const std::u16string samples[] = {
      u"<p class=\"a\">x&nbsp;y&copy;</p>\n<!-- c > d -->e &amp;lt; <b",
      u"a < b && c<d>e &Eacute;&eacute &lt;&gt;<!--",
      u"<a\nhref=x>y</a>&euro;&",
  };
  // The fixed seed makes the piece lengths repeat from run to run.
  std::mt19937 random(7);
  for (const std::u16string& text : samples) {
    const std::u16string stripped = RemoveHtmlTags(text).text;
    const std::u16string decoded = EntitiesToCharacters(text, EntityScope::Text).text;
    for (int round = 0; round < 200; ++round) {
      TagStripper strip;
      EntityDecoder decode(EntityScope::Text);
      std::u16string a, b;
      for (std::size_t at = 0; at < text.size();) {
        // Lengths run from 0 to 4, so empty pieces are fed too; the min keeps the last piece
        // inside the text.
        const std::size_t n = std::min<std::size_t>(random() % 5, text.size() - at);
        strip.Feed(std::u16string_view(text).substr(at, n), a);
        decode.Feed(std::u16string_view(text).substr(at, n), b);
        at += n;
      }
      strip.Finish(a);
      decode.Finish(b);
      ASSERT_EQ(a, stripped) << round;
      ASSERT_EQ(b, decoded) << round;
    }
  }
}

TEST(HtmlConvertTest, LowerTagNames) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // Only tag and attribute names are lower-cased. Attribute values, text, DOCTYPE, CDATA and
  // comments keep their case, and '<' starts a tag only before an ASCII letter.
  for (const Case& c : {
           Case{u"<IMG SRC=\"Logo.PNG\" ALT='My Pic'>Text OUT", u"<img src=\"Logo.PNG\" alt='My Pic'>Text OUT"},
           Case{u"<!DOCTYPE HTML PUBLIC \"X\"><HTML>", u"<!DOCTYPE HTML PUBLIC \"X\"><html>"},
           Case{u"<![CDATA[ A > B ]]><B>", u"<![CDATA[ A > B ]]><b>"},
           Case{u"<!-- KEEP --><BR>", u"<!-- KEEP --><br>"},
           Case{u"A < B <P ALIGN=\"\">", u"A < B <p align=\"\">"},
           Case{u"<TD>\u00c9T\u00c9</TD>", u"<td>\u00c9T\u00c9</td>"},
           Case{u"<\u00c9L>", u"<\u00c9L>"},  // '<' before a non-ASCII letter starts no tag
           Case{u"<B>^!</B>", u"<b>^!</b>"},
       }) {
    EXPECT_EQ(LowerTagNames(c.in), c.out) << testing::PrintToString(std::u16string(c.in));
  }
}

TEST(HtmlConvertTest, TablesAndColours) {
  // Supplies the markup text for each table key; any key not listed falls through to the TD2 text.
  auto textOf = [](std::u16string_view key) -> std::u16string {
    if (key == u"TABLE") return u"<T>";
    if (key == u"TABLE2") return u"</T>";
    if (key == u"TR") return u"[";
    if (key == u"TR2") return u"]";
    if (key == u"TD") return u"(^!)";
    return u"()";  // TD2
  };
  EXPECT_EQ(TableMarkup(1, 1, textOf), u"<T>[(^!)]</T>");
  // Two rows of three cells: only the very first cell takes the TD text with "^!", and the
  // remaining five take TD2.
  EXPECT_EQ(TableMarkup(2, 3, textOf), u"<T>[(^!)()()][()()()]</T>");
  // When every key's text is empty, the whole table comes out empty.
  EXPECT_EQ(TableMarkup(1, 2, [](std::u16string_view) { return std::u16string(); }), u"");

  // The colour is written as '#' followed by six upper-case hex digits.
  EXPECT_EQ(HtmlColourText(0xFF0000), u"#FF0000");
  EXPECT_EQ(HtmlColourText(0x00FF80), u"#00FF80");
  EXPECT_EQ(ParseHtmlColour(u"#00ff80"), 0x00FF80u);
  EXPECT_EQ(ParseHtmlColour(u"#ABCDEF"), 0xABCDEFu);
  // Parsing needs '#' followed by exactly six hex digits; each bad string breaks one of these
  // rules.
  for (const char16_t* bad : {u"#00ff8", u"#00ff800", u"00ff80", u"#00fg80", u"# 0ff80", u"#0x0f80"})
    EXPECT_FALSE(ParseHtmlColour(bad)) << testing::PrintToString(std::u16string(bad));
}

}  // namespace
}  // namespace kastrell
