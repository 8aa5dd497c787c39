#include "html/ImageTag.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Utf.h"
#include "html/Template.h"

namespace kastrell {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char16_t LowerAscii16(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

std::uint32_t Byte(std::string_view b, std::size_t i) { return std::uint8_t(b[i]); }

constexpr std::uint64_t kMaxImageBytes = 64ull << 20;

// Start-of-frame markers: C0 to CF but C4 (Huffman tables), C8 (reserved)
// and CC (arithmetic coding conditions).
bool IsFrameMarker(std::uint32_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The first start-of-frame marker, reached by walking the segments from the
// start-of-image marker: an EXIF thumbnail inside APP1 and a preview image
// appended after the end are never reached. None when the segments do not
// chain (or end before a frame).
std::optional<std::size_t> JpegFrameBySegments(std::string_view b) {
  if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8) return std::nullopt;
  std::size_t p = 2;
  while (p + 1 < b.size()) {
    if (Byte(b, p) != 0xFF) return std::nullopt;
    const std::uint32_t m = Byte(b, p + 1);
    if (m == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (IsFrameMarker(m)) return p;
    if (m == 0xD9 || m == 0xDA) return std::nullopt;  // end of image, or entropy-coded data follows
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {      // markers without a length
      p += 2;
      continue;
    }
    if (p + 3 >= b.size()) return std::nullopt;
    const std::size_t length = Byte(b, p + 2) << 8 | Byte(b, p + 3);
    if (length < 2) return std::nullopt;
    p += 2 + length;
  }
  return std::nullopt;
}

// The last FF C0..C2 00 of a byte scan (the byte after an FF is consumed),
// for files whose segments do not chain; 0 when there is none.
std::size_t JpegFrameByScan(std::string_view b) {
  std::size_t marker = 0;
  for (std::size_t i = 0; i + 2 < b.size(); ++i) {
    if (Byte(b, i) != 0xFF) continue;
    const std::uint32_t kind = Byte(b, i + 1);
    if (kind >= 0xC0 && kind <= 0xC2 && Byte(b, i + 2) == 0) marker = i;
    ++i;
  }
  return marker;
}

// Height and width, big-endian, at the frame marker's offset + 5.
std::optional<ImageSize> JpegSizeAt(std::string_view b, std::size_t marker) {
  if (marker == 0 || marker + 9 > b.size()) return std::nullopt;
  const std::size_t o = marker + 5;
  return ImageSize{std::int32_t(Byte(b, o + 2) << 8 | Byte(b, o + 3)), std::int32_t(Byte(b, o) << 8 | Byte(b, o + 1))};
}

// A link path as an attribute value of markup: the characters that would end
// the value, start a fragment or query, or read as an escape or entity are
// percent-encoded.
std::string EncodeLink(std::string_view link) {
  static constexpr std::string_view kEncoded = " \"#%?<>&";
  std::string out;
  for (char c : link) {
    if (kEncoded.find(c) == std::string_view::npos) {
      out.push_back(c);
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[std::uint8_t(c) >> 4]);
    out.push_back(kHex[std::uint8_t(c) & 15]);
  }
  return out;
}

}  // namespace

bool IsImageFileName(std::string_view file) {
  static constexpr std::array<std::string_view, 5> kKinds{"gif", "jpg", "jpeg", "jpe", "png"};
  const std::string ext = Lower(path::Extension(file));
  return std::find(kKinds.begin(), kKinds.end(), ext) != kKinds.end();
}

std::string LinkPath(std::string_view documentPath, std::string_view file) {
  const std::string folder = path::DirName(documentPath);
  if (folder.empty() || !path::IsAbsolute(file)) return std::string(file);
  const std::string prefix = folder == "/" ? folder : folder + "/";
  if (file.starts_with(prefix)) return std::string(file.substr(prefix.size()));
  // The folders both paths share, up to a separator.
  std::size_t common = 0;
  for (std::size_t i = 0; i < prefix.size() && i < file.size() && prefix[i] == file[i]; ++i)
    if (prefix[i] == '/') common = i + 1;
  if (common <= 1) return std::string(file);  // only the root in common
  std::string out;
  for (std::size_t i = common; i < prefix.size(); ++i)
    if (prefix[i] == '/') out += "../";
  out += file.substr(common);
  return out;
}

std::optional<ImageSize> ImageSizeOf(std::string_view extension, std::string_view b) {
  const std::string ext = Lower(extension);
  if (ext == "gif") {
    if (b.size() < 10) return std::nullopt;
    return ImageSize{std::int32_t(Byte(b, 6) | Byte(b, 7) << 8), std::int32_t(Byte(b, 8) | Byte(b, 9) << 8)};
  }
  if (ext == "png") {
    if (b.size() < 24) return std::nullopt;
    const std::uint32_t w = Byte(b, 16) << 24 | Byte(b, 17) << 16 | Byte(b, 18) << 8 | Byte(b, 19);
    const std::uint32_t h = Byte(b, 20) << 24 | Byte(b, 21) << 16 | Byte(b, 22) << 8 | Byte(b, 23);
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
    return ImageSize{std::int32_t(w), std::int32_t(h)};
  }
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") {
    if (std::optional<std::size_t> frame = JpegFrameBySegments(b)) return JpegSizeAt(b, *frame);
    return JpegSizeAt(b, JpegFrameByScan(b));
  }
  return std::nullopt;
}

std::optional<ImageSize> ReadImageSize(FileSystem& files, const std::string& file) {
  FileInfo info;
  if (files.Stat(file, info) || info.kind != FileKind::Regular || info.size > kMaxImageBytes) return std::nullopt;
  std::unique_ptr<File> f;
  if (files.OpenRead(file, f)) return std::nullopt;
  std::string bytes(std::size_t(info.size), '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    std::size_t got = 0;
    if (f->Read(bytes.data() + have, bytes.size() - have, got) || got == 0) break;
    have += got;
  }
  f->Close();
  bytes.resize(have);
  return ImageSizeOf(path::Extension(file), bytes);
}

std::u16string DefaultImageText(bool xhtml, bool lowerTags) {
  if (xhtml) return u"<img src=\"\" alt=\"\" width=\"\" height=\"\" />";
  if (lowerTags) return u"<img src=\"\" alt=\"\" width=\"\" height=\"\">";
  return u"<IMG SRC=\"\" ALT=\"\" WIDTH=\"\" HEIGHT=\"\">";
}

std::u16string PlaceAttribute(std::u16string text, std::u16string_view attribute, std::u16string_view value) {
  std::u16string key(attribute);
  key.push_back(u'=');
  std::transform(key.begin(), key.end(), key.begin(), LowerAscii16);
  std::u16string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii16);
  std::size_t at = lower.find(key);
  // A whole attribute name: "SRC=" must not be found inside "DATASRC=".
  while (at != std::u16string::npos && at > 0 && lower[at - 1] != u' ' && lower[at - 1] != u'\t' &&
         lower[at - 1] != u'\r' && lower[at - 1] != u'\n')
    at = lower.find(key, at + 1);
  if (at == std::u16string::npos) return text;
  std::size_t pos = at + key.size();
  if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'')) ++pos;
  text.insert(pos, value);
  return text;
}

std::u16string ImageTag(std::u16string_view imageText, std::string_view documentPath, std::string_view file,
                        std::optional<ImageSize> size) {
  // The path is template text now: a "^" in it must not read as markup.
  const std::u16string link = EscapeTemplateText(Utf8ToUtf16(EncodeLink(LinkPath(documentPath, file))));
  std::u16string tag = PlaceAttribute(std::u16string(imageText), IsImageFileName(file) ? u"src" : u"href", link);
  if (size) {
    tag = PlaceAttribute(std::move(tag), u"width", Utf8ToUtf16(std::to_string(size->width)));
    tag = PlaceAttribute(std::move(tag), u"height", Utf8ToUtf16(std::to_string(size->height)));
  }
  return tag;
}

}  // namespace kastrell
