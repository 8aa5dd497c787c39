/*
 * Holds the pairs of characters and entity names used by the HTML conversions, and looks names up
 * by character. EntityNameOf answers with an empty view for any character the table lacks, which
 * callers read as "leave it as it is".
 */
#include "html/EntityTable.h"

namespace kastrell {

const EntityEntry kEntityTable[kEntityCount] = {
    {0x00A9, u"&copy;"},   {0x00AE, u"&reg;"},    {0x2122, u"&trade;"},  {0x0022, u"&quot;"},   {0x0026, u"&amp;"},
    {0x003C, u"&lt;"},     {0x003E, u"&gt;"},     {0x00C1, u"&Aacute;"}, {0x00E1, u"&aacute;"}, {0x00C0, u"&Agrave;"},
    {0x00E0, u"&agrave;"}, {0x00C2, u"&Acirc;"},  {0x00E2, u"&acirc;"},  {0x00C4, u"&Auml;"},   {0x00E4, u"&auml;"},
    {0x00C3, u"&Atilde;"}, {0x00E3, u"&atilde;"}, {0x00C5, u"&Aring;"},  {0x00E5, u"&aring;"},  {0x00C6, u"&AElig;"},
    {0x00E6, u"&aelig;"},  {0x00C7, u"&Ccedil;"}, {0x00E7, u"&ccedil;"}, {0x00D0, u"&ETH;"},    {0x00F0, u"&eth;"},
    {0x00C9, u"&Eacute;"}, {0x00E9, u"&eacute;"}, {0x00C8, u"&Egrave;"}, {0x00E8, u"&egrave;"}, {0x00CA, u"&Ecirc;"},
    {0x00EA, u"&ecirc;"},  {0x00CB, u"&Euml;"},   {0x00EB, u"&euml;"},   {0x00CD, u"&Iacute;"}, {0x00ED, u"&iacute;"},
    {0x00CC, u"&Igrave;"}, {0x00EC, u"&igrave;"}, {0x00CE, u"&Icirc;"},  {0x00EE, u"&icirc;"},  {0x00CF, u"&Iuml;"},
    {0x00EF, u"&iuml;"},   {0x00D1, u"&Ntilde;"}, {0x00F1, u"&ntilde;"}, {0x00D3, u"&Oacute;"}, {0x00F3, u"&oacute;"},
    {0x00D2, u"&Ograve;"}, {0x00F2, u"&ograve;"}, {0x00D4, u"&Ocirc;"},  {0x00F4, u"&ocirc;"},  {0x00D6, u"&Ouml;"},
    {0x00F6, u"&ouml;"},   {0x00D5, u"&Otilde;"}, {0x00F5, u"&otilde;"}, {0x00D8, u"&Oslash;"}, {0x00F8, u"&oslash;"},
    {0x00DF, u"&szlig;"},  {0x00DE, u"&THORN;"},  {0x00FE, u"&thorn;"},  {0x00DA, u"&Uacute;"}, {0x00FA, u"&uacute;"},
    {0x00D9, u"&Ugrave;"}, {0x00F9, u"&ugrave;"}, {0x00DB, u"&Ucirc;"},  {0x00FB, u"&ucirc;"},  {0x00DC, u"&Uuml;"},
    {0x00FC, u"&uuml;"},   {0x00DD, u"&Yacute;"}, {0x00FD, u"&yacute;"}, {0x00FF, u"&yuml;"},   {0x20AC, u"&euro;"},
};

// The only ASCII entries are '"', '&', '<' and '>', so the shortcut below rejects exactly the
// ASCII characters the table lacks; an ASCII entry added to the table must also be let through
// there.
std::u16string_view EntityNameOf(char16_t c) {
  // Plain ASCII text other than the four markup characters needs no lookup.
  if (c < 0x80 && c != u'"' && c != u'&' && c != u'<' && c != u'>') return {};
  // A linear scan in table order: the first entry with the character gives the name, and surrogate
  // units and unlisted characters fall through to an empty view.
  for (const EntityEntry& e : kEntityTable) {
    if (e.character == c) return e.name;
  }
  return {};
}

}  // namespace kastrell
