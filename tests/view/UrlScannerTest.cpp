/*
 * Tests the link scanner. Links walks a text with FindNextLink, resuming each search at the end of
 * the link before, and collects the text each link covers. The table covers lower-case schemes
 * only, at most six letters in a run, a fixed set of schemes, punctuation that ends a link, and
 * mail addresses. A second test checks which units IsAddressChar allows.
 */
#include "view/UrlScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kastrell {
namespace {

// The links of a text, each as the text it covers.
std::vector<std::u16string> Links(std::u16string_view text) {
  std::vector<std::u16string> out;
  LinkSpan span;
  std::int32_t from = 0;
  // Each search starts where the previous link ended, so a link is reported once and the links
  // come out in text order.
  while (FindNextLink(text.data(), std::int32_t(text.size()), from, span)) {
    out.emplace_back(text.substr(std::size_t(span.start), std::size_t(span.end - span.start)));
    from = span.end;
  }
  return out;
}

struct LinkCase {
  const char* name;
  std::u16string text;
  std::vector<std::u16string> links;
};

// The letter run before the colon decides. "abcdhttp:x" is eight letters, more than six, so it
// gives no link. In "1http:x" the digit ends the run, so "http:x" is found. "httpx:rest" is found
// because its run begins with "http".
TEST(UrlScannerTest, Table) {
  const LinkCase cases[] = {
      {"plain http", u"see http://example.com/a?b=1 now", {u"http://example.com/a?b=1"}},
      {"every scheme", u"https:x ftp:x mailto:x news:x snews:x gopher:x mms:x",
       {u"https:x", u"ftp:x", u"mailto:x", u"news:x", u"snews:x", u"gopher:x", u"mms:x"}},
      {"capitals are no scheme", u"HTTP://example.com Http://x", {}},
      {"letters before the scheme", u"xhttp://example.com", {}},
      {"scheme begins a longer word", u"httpx:rest", {u"httpx:rest"}},
      {"run longer than six letters", u"abcdhttp:x", {}},
      {"unknown scheme", u"file:///etc", {}},
      {"a digit ends the letter run", u"1http:x", {u"http:x"}},
      {"sentence end is not part of it", u"go to http://a.b/c. Then", {u"http://a.b/c"}},
      {"comma then blank", u"http://a.b, http://c.d", {u"http://a.b", u"http://c.d"}},
      {"dot inside continues", u"http://a.b.c/", {u"http://a.b.c/"}},
      {"quote and parenthesis end it", u"\"http://a.b\" (http://c.d)", {u"http://a.b", u"http://c.d"}},
      {"wide unit ends it", u"http://a.b\u4e2d", {u"http://a.b"}},
      {"dot before a wide unit ends it", u"http://a.b.\u4e2d", {u"http://a.b"}},
      {"mail address", u"write to john.doe@example.com.", {u"john.doe@example.com"}},
      {"at sign alone", u"a @ b", {}},
      {"nothing before the at sign", u"@example.com", {}},
      {"nothing after the at sign", u"name@", {}},
      {"blank after the at sign", u"name@ x", {}},
      {"dot after the at sign then a unit", u"name@.x", {u"name@.x"}},
      {"dot after the at sign then a blank", u"name@. x", {}},
      {"address stops at a parenthesis", u"(joe@x.org)", {u"joe@x.org"}},
      {"mailto with address", u"mailto:joe@x.org", {u"mailto:joe@x.org"}},
      {"two addresses", u"a@b c@d", {u"a@b", u"c@d"}},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(Links(c.text), c.links) << c.name;
}

TEST(UrlScannerTest, AddressCharacters) {
  EXPECT_TRUE(IsAddressChar(u'a'));
  EXPECT_TRUE(IsAddressChar(u'~'));
  EXPECT_TRUE(IsAddressChar(u'\u00e9'));
  // Besides blanks, quotes, parentheses and angle brackets, the units 0xA0 and 0x100 are refused,
  // while é, with code 0xE9, is allowed.
  for (char16_t u : {u'\0', u' ', u'\t', u'"', u'\'', u'(', u')', u'<', u'>', char16_t(0xA0), char16_t(0x100)})
    EXPECT_FALSE(IsAddressChar(u)) << int(u);
}

}  // namespace
}  // namespace kastrell
