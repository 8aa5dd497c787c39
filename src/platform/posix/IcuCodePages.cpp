#include "platform/posix/IcuCodePages.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"
#include "platform/Utf.h"
#include "platform/Utf8Encoder.h"

namespace kastrell {

namespace {

// Code pages whose ICU name does not follow "windows-N" or "cpN".
struct NamedPage {
  int cp;
  const char* name;
};
constexpr NamedPage kNamedPages[] = {
    {1200, "UTF-16LE"},    {1201, "UTF-16BE"},    {12000, "UTF-32LE"}, {12001, "UTF-32BE"},
    {65000, "UTF-7"},      {65001, "UTF-8"},      {20127, "US-ASCII"}, {28591, "ISO-8859-1"},
    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},     {52936, "HZ-GB-2312"}, {54936, "GB18030"},
};

// The Windows numbers offered in encoding lists when ICU can convert them.
constexpr int kKnownPages[] = {
    37,    437,   500,   720,   737,   775,   850,   852,   855,   857,   858,   860,   861,   862,
    863,   864,   865,   866,   869,   870,   874,   875,   932,   936,   949,   950,   1026,  1047,
    1140,  1200,  1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  10000, 10006,
    10007, 10029, 10081, 12000, 12001, 20127, 20866, 21866, 28591, 28592, 28593, 28594, 28595, 28596,
    28597, 28598, 28599, 28603, 28605, 50220, 50225, 51932, 51949, 52936, 54936, 65000, 65001,
};

bool Stateless(UConverter* encoder);
bool KeepsAscii(UConverter* encoder);

UConverter* OpenConverter(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name.c_str(), &err);
  if (U_FAILURE(err) || err == U_USING_DEFAULT_WARNING) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return c;
}

// An encoder that reports every character without an exact mapping: no best
// fit, a character lacking in the table must be reported, not silently
// replaced by a look-alike.
UConverter* OpenEncoder(const std::string& name) {
  UConverter* c = OpenConverter(name);
  if (!c) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFallback(c, false);
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  return c;
}

// Lenient decoding writes U+FFFD for every invalid or unmapped sequence (ICU's
// own substitute is U+001A for some single-byte tables).
void ToUReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Whether units encode back to exactly the given bytes, compared piece by
// piece so that no second copy of a large file is needed.
bool EncodesBackTo(UConverter* encoder, const char16_t* units, std::size_t count, const char* bytes,
                   std::size_t size) {
  ucnv_reset(encoder);
  const UChar* src = reinterpret_cast<const UChar*>(units);
  const UChar* end = src + count;
  char chunk[1 << 16];
  std::size_t at = 0;
  while (true) {
    char* target = chunk;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(encoder, &target, chunk + sizeof chunk, &src, end, nullptr, true, &err);
    std::size_t got = std::size_t(target - chunk);
    if (got > size - at || std::memcmp(chunk, bytes + at, got) != 0) return false;
    at += got;
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(err)) return false;
    break;
  }
  return at == size;
}

}  // namespace

int AnsiCodePageForLocale(const std::string& locale) {
  std::string l = locale.substr(0, locale.find_first_of(".@"));
  auto starts = [&](const char* p) { return l.rfind(p, 0) == 0; };
  if (starts("zh_CN") || starts("zh_SG")) return 936;
  if (starts("zh_TW") || starts("zh_HK") || starts("zh_MO")) return 950;
  if (starts("ja")) return 932;
  if (starts("ko")) return 949;
  if (starts("ru") || starts("uk") || starts("bg") || starts("be") || starts("sr") || starts("mk"))
    return 1251;
  if (starts("cs") || starts("sk") || starts("pl") || starts("hu") || starts("sl") || starts("hr") ||
      starts("ro") || starts("bs") || starts("sq"))
    return 1250;
  if (starts("el")) return 1253;
  if (starts("tr") || starts("az")) return 1254;
  if (starts("he") || starts("iw")) return 1255;
  if (starts("ar") || starts("fa") || starts("ur")) return 1256;
  if (starts("lt") || starts("lv") || starts("et")) return 1257;
  if (starts("vi")) return 1258;
  if (starts("th")) return 874;
  return 1252;
}

std::string CodePageRefusal(long cp) {
  if (cp == 1200 || cp == 1201) return {};
  if (cp <= 0 || cp > 99999 || !IcuCodePages(1252).IsValidCodePage(int(cp))) return "no converter knows this code page";
  return {};
}

std::string AnsiCodePageRefusal(const std::string& value) {
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || end == value.c_str() || *end != 0) return "not a code page number";
  if (v == 1200 || v == 1201) return "UTF-16 cannot be the ANSI code page (it has no single-byte form)";
  if (v == 0) return "0 stands for the ANSI code page itself; give its number";
  return CodePageRefusal(v);
}

int AnsiCodePageFromEnvironment(SystemInfo& system) {
  if (auto acp = system.GetEnv("KASTRELL_ACP"); acp && !acp->empty()) {
    std::string why = AnsiCodePageRefusal(*acp);
    if (why.empty()) return int(std::strtol(acp->c_str(), nullptr, 10));
    std::fprintf(stderr, "kastrell: KASTRELL_ACP=%s is ignored: %s\n", acp->c_str(), why.c_str());
  }
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto v = system.GetEnv(name);
    if (v && !v->empty()) return AnsiCodePageForLocale(*v);
  }
  return 1252;
}

namespace {

// Converters lent to one call at a time, kept for the next calls.
struct ConverterPool {
  explicit ConverterPool(UConverter* (*opener)(const std::string& name)) : open(opener) {}
  ConverterPool(const ConverterPool&) = delete;
  ConverterPool& operator=(const ConverterPool&) = delete;
  UConverter* (*open)(const std::string& name);
  std::vector<UConverter*> spare;
  std::size_t count = 0;  // spare or lent
  ~ConverterPool() {
    for (UConverter* c : spare) ucnv_close(c);
  }
};

// A converter of one call's own, taken from a pool under the lock and given
// back under it when the call ends; the call converts outside the lock.
class LentConverter {
 public:
  LentConverter(std::unique_lock<std::mutex>& lock, ConverterPool& pool, const std::string& name)
      : lock_(lock), pool_(pool) {
    if (pool.spare.empty()) {
      // Room for every converter there is, so that giving one back cannot fail.
      pool.spare.reserve(pool.count + 1);
      converter_ = pool.open(name);
      if (converter_) ++pool.count;
    } else {
      converter_ = pool.spare.back();
      pool.spare.pop_back();
    }
  }
  ~LentConverter() {
    if (!converter_) return;
    if (!lock_.owns_lock()) lock_.lock();
    pool_.spare.push_back(converter_);
  }
  LentConverter(const LentConverter&) = delete;
  LentConverter& operator=(const LentConverter&) = delete;
  UConverter* get() const { return converter_; }

 private:
  std::unique_lock<std::mutex>& lock_;
  ConverterPool& pool_;
  UConverter* converter_ = nullptr;
};

// Whether a 0x0A byte always stands for itself in a stateless table of at
// most two bytes a character: it decodes alone, and no byte before it makes
// a two-byte character with it. Cutting after it then never cuts a
// character.
bool LineFeedStandsAlone(UConverter* decoder) {
  if (!Stateless(decoder) || ucnv_getMaxCharSize(decoder) > 2) return false;
  auto decodes = [&](const char* in, int32_t n, UChar* out) {
    UErrorCode e = U_ZERO_ERROR;
    ucnv_reset(decoder);
    ucnv_setToUCallBack(decoder, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    int32_t got = ucnv_toUChars(decoder, out, 4, in, n, &e);
    ucnv_reset(decoder);
    return U_SUCCESS(e) ? got : -1;
  };
  UChar u[4];
  const char lf = '\n';
  if (decodes(&lf, 1, u) != 1 || u[0] != u'\n') return false;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    const char pair[2] = {char(lead), '\n'};
    // One character from both bytes: 0x0A is a second byte there.
    if (decodes(pair, 2, u) == 1) return false;
  }
  return true;
}

}  // namespace

struct IcuCodePages::Table {
  std::string name;
  UConverter* decoder = nullptr;  // converters keep state, so one per direction
  UConverter* encoder = nullptr;
  // Converters for ToUtf16 and FromUtf16, which run on several threads at
  // once (a large load decodes and a large save encodes pieces in
  // parallel): each call takes ones of its own.
  ConverterPool decoders{OpenConverter};
  ConverterPool encoders{OpenEncoder};
  // Pieces of a text cut after 0x0A bytes decode as the whole does.
  bool decodesInPieces = false;
  // Every byte sequence that decodes strictly encodes back to itself, so
  // strict decoding needs no round-trip check (proven for single-byte tables).
  bool roundTripSafe = false;
  bool utf8 = false;
  bool keepsAscii = false;  // see KeepsAscii
  ~Table() {
    if (decoder) ucnv_close(decoder);
    if (encoder) ucnv_close(encoder);
  }
};

IcuCodePages::IcuCodePages(int ansiCodePage) : ansi_(ansiCodePage) {}
IcuCodePages::~IcuCodePages() = default;

std::string IcuCodePages::ConverterName(int codePage) {
  for (const NamedPage& p : kNamedPages)
    if (p.cp == codePage) return p.name;
  for (const char* prefix : {"windows-", "cp"}) {
    std::string name = prefix + std::to_string(codePage);
    if (UConverter* c = OpenConverter(name)) {
      ucnv_close(c);
      return name;
    }
  }
  return {};
}

IcuCodePages::Table* IcuCodePages::Find(int codePage) const {
  if (codePage <= 0) return nullptr;
  auto it = tables_.find(codePage);
  if (it != tables_.end()) return it->second.get();
  std::unique_ptr<Table> t;
  std::string name = ConverterName(codePage);
  if (!name.empty()) {
    t = std::make_unique<Table>();
    t->name = name;
    t->decoder = OpenConverter(name);
    t->encoder = OpenEncoder(name);
    t->utf8 = codePage == 65001;
    if (!t->decoder || !t->encoder) {
      t.reset();
    } else {
      t->keepsAscii = !t->utf8 && KeepsAscii(t->encoder);
      t->decodesInPieces = t->utf8 || LineFeedStandsAlone(t->decoder);
      bool unicode = codePage == 65001 || codePage == 1200 || codePage == 1201 || codePage == 12000 ||
                     codePage == 12001;
      if (unicode) {
        t->roundTripSafe = codePage != 65000;
      } else if (ucnv_getMaxCharSize(t->decoder) == 1) {
        // Try every byte: a table is safe when each byte it defines comes back.
        bool safe = true;
        for (int b = 0; b < 256 && safe; ++b) {
          char in = char(b);
          UChar u[4];
          UErrorCode e = U_ZERO_ERROR;
          ucnv_reset(t->decoder);
          ucnv_setToUCallBack(t->decoder, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
          int32_t n = ucnv_toUChars(t->decoder, u, 4, &in, 1, &e);
          if (U_FAILURE(e)) continue;  // undefined byte: strict decoding reports it
          char back[8];
          e = U_ZERO_ERROR;
          ucnv_reset(t->encoder);
          int32_t m = ucnv_fromUChars(t->encoder, back, 8, u, n, &e);
          safe = U_SUCCESS(e) && m == 1 && back[0] == in;
        }
        t->roundTripSafe = safe;
      }
    }
  }
  Table* raw = t.get();
  tables_[codePage] = std::move(t);
  return raw;
}

bool IcuCodePages::IsValidCodePage(int codePage) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Find(Resolve(codePage)) != nullptr;
}

std::vector<int> IcuCodePages::AvailableCodePages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> out;
  for (int cp : kKnownPages)
    if (Find(cp)) out.push_back(cp);
  return out;
}

bool IcuCodePages::EncodesInPieces(int codePage) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Table* t = Find(Resolve(codePage));
  return t && Stateless(t->encoder);
}

bool IcuCodePages::DecodesInPieces(int codePage) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Table* t = Find(Resolve(codePage));
  return t && t->decodesInPieces;
}

namespace {

bool Stateless(UConverter* encoder) {
  // Table-driven and Unicode encoders keep no state between characters; the
  // ISO-2022 family, HZ, UTF-7, SCSU, BOCU-1 and the EBCDIC code pages with
  // shift bytes do.
  switch (ucnv_getType(encoder)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
    case UCNV_UTF8:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_CESU8:
      return true;
    default:
      return false;
  }
}

// Whether a stateless encoder writes each ASCII unit as that one byte, so
// that runs of ASCII can be copied without the converter.
bool KeepsAscii(UConverter* encoder) {
  if (!Stateless(encoder)) return false;
  UChar ascii[128];
  for (int i = 0; i < 128; ++i) ascii[i] = UChar(i);
  char bytes[512];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(encoder);
  int32_t n = ucnv_fromUChars(encoder, bytes, sizeof bytes, ascii, 128, &err);
  ucnv_reset(encoder);
  if (U_FAILURE(err) || n != 128) return false;
  for (int i = 0; i < 128; ++i)
    if (bytes[i] != char(i)) return false;
  return true;
}

}  // namespace

ConvertResult IcuCodePages::ToUtf16(int codePage, const char* bytes, std::size_t size, DecodeMode mode,
                                    char16_t* dest, std::size_t destCapacity) {
  std::unique_lock<std::mutex> lock(mutex_);
  Table* t = Find(Resolve(codePage));
  ConvertResult r;
  if (!t) return r;
  if (size > std::size_t(INT32_MAX) || destCapacity > std::size_t(INT32_MAX)) return r;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  if (t->utf8) {
    lock.unlock();  // keeps no state
    // UTF-8 has its own fast path; it never needs more units than bytes.
    std::size_t written = 0;
    if (dest && destCapacity >= size) {
      r.ok = Utf8ToUtf16(bytes, size, dest, mode == DecodeMode::Strict, written);
      r.length = r.ok ? written : 0;
      return r;
    }
    std::u16string scratch(size, u'\0');
    bool ok = Utf8ToUtf16(bytes, size, scratch.data(), mode == DecodeMode::Strict, written);
    if (!ok) return r;
    r.length = written;
    if (!dest) {
      r.ok = true;
    } else if (written <= destCapacity) {
      std::copy_n(scratch.data(), written, dest);
      r.ok = true;
    } else {
      r.overflow = true;
    }
    return r;
  }
  // Converters of this call's own, converting outside the lock; the encoder
  // checks that a strict decoding encodes back to the very same bytes.
  const bool checkBack = mode == DecodeMode::Strict && !t->roundTripSafe && dest;
  LentConverter decoder(lock, t->decoders, t->name);
  std::optional<LentConverter> encoder;
  if (checkBack) encoder.emplace(lock, t->encoders, t->name);
  if (!decoder.get() || (encoder && !encoder->get())) return r;
  lock.unlock();
  ucnv_reset(decoder.get());
  if (mode == DecodeMode::Strict)
    ucnv_setToUCallBack(decoder.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  else
    ucnv_setToUCallBack(decoder.get(), ToUReplacement, nullptr, nullptr, nullptr, &err);
  n = ucnv_toUChars(decoder.get(), reinterpret_cast<UChar*>(dest), int32_t(destCapacity), bytes, int32_t(size), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    r.length = std::size_t(n);
    r.overflow = true;
    r.ok = dest == nullptr;  // a length query
    return r;
  }
  if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
  if (U_FAILURE(err)) return r;
  r.length = std::size_t(n);
  if (checkBack && !EncodesBackTo(encoder->get(), dest, r.length, bytes, size)) return {};
  r.ok = true;
  return r;
}

ConvertResult IcuCodePages::FromUtf16(int codePage, const char16_t* units, std::size_t count, char* dest,
                                      std::size_t destCapacity) {
  std::unique_lock<std::mutex> lock(mutex_);
  Table* t = Find(Resolve(codePage));
  ConvertResult r;
  if (!t) return r;
  if (count > std::size_t(INT32_MAX) || destCapacity > std::size_t(INT32_MAX)) return r;
  if (t->utf8) {
    lock.unlock();  // keeps no state
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    int32_t subs = 0;
    u_strToUTF8WithSub(dest, int32_t(destCapacity), &n, reinterpret_cast<const UChar*>(units), int32_t(count),
                       0xFFFD, &subs, &err);
    r.length = std::size_t(n);
    r.usedDefault = subs > 0;  // lone surrogates cannot be written as UTF-8
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      r.overflow = true;
      r.ok = dest == nullptr;
      return r;
    }
    r.ok = U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING;
    return r;
  }
  // An encoder of this call's own, converting outside the lock.
  LentConverter lent(lock, t->encoders, t->name);
  if (!lent.get()) return r;
  lock.unlock();
  UConverter* encoder = lent.get();
  // Convert piece by piece so that an unmappable unit can be replaced by the
  // default character '?' (in the code page's own bytes) and reported,
  // without ICU's best fit.
  ucnv_reset(encoder);
  char sub[8];
  int32_t subLen = 0;
  {
    static const UChar kQuestion = u'?';
    UErrorCode e = U_ZERO_ERROR;
    subLen = ucnv_fromUChars(encoder, sub, sizeof sub, &kQuestion, 1, &e);
    if (U_FAILURE(e) || subLen <= 0) {
      sub[0] = '?';
      subLen = 1;
    }
    ucnv_reset(encoder);
  }
  const UChar* src = reinterpret_cast<const UChar*>(units);
  const UChar* srcEnd = src + count;
  char scratch[4096];
  std::size_t written = 0;
  bool overflow = false;
  auto emit = [&](const char* p, std::size_t n) {
    if (dest) {
      if (written + n > destCapacity) {
        overflow = true;
      } else {
        std::memcpy(dest + written, p, n);
      }
    }
    written += n;
  };
  // Converts [from, to), writing the substitute for every unit without a
  // mapping; false when the converter fails otherwise.
  auto convert = [&](const UChar* from, const UChar* to) {
    while (true) {
      char* target = scratch;
      UErrorCode err = U_ZERO_ERROR;
      ucnv_fromUnicode(encoder, &target, scratch + sizeof scratch, &from, to, nullptr, true, &err);
      emit(scratch, std::size_t(target - scratch));
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      if (err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND || err == U_TRUNCATED_CHAR_FOUND) {
        // The offending units were consumed; write the substitute and go on.
        r.usedDefault = true;
        emit(sub, std::size_t(subLen));
        continue;
      }
      if (U_FAILURE(err)) return false;
      if (from >= to) return true;
    }
  };
  if (!t->keepsAscii || !copiesAscii_) {
    if (!convert(src, srcEnd)) return {};
  } else {
    // Runs of ASCII long enough to be worth it are copied, the rest is
    // converted: the encoder keeps no state, so the bytes are the same.
    constexpr std::size_t kWorthCopying = 16;
    std::size_t i = 0;
    while (i < count) {
      const std::size_t ascii = AsciiUnitPrefix(units + i, count - i);
      if (ascii >= kWorthCopying || i + ascii == count) {
        if (dest && written + ascii <= destCapacity) {
          for (std::size_t k = 0; k < ascii; ++k) dest[written + k] = char(units[i + k]);
        } else if (dest) {
          overflow = true;
        }
        written += ascii;
        i += ascii;
        continue;
      }
      std::size_t j = i + ascii;  // a short run of ASCII goes with the converted units
      while (j < count) {
        if (units[j] >= 0x80) {
          ++j;
          continue;
        }
        const std::size_t run = AsciiUnitPrefix(units + j, count - j);
        if (run >= kWorthCopying) break;
        j += run;
      }
      if (!convert(src + i, src + j)) return {};
      i = j;
    }
  }
  r.length = written;
  if (overflow) {
    r.overflow = true;
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace kastrell
