#include "html/ImageTag.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Utf.h"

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
    return ImageSize{std::int32_t(Byte(b, 18) << 8 | Byte(b, 19)), std::int32_t(Byte(b, 22) << 8 | Byte(b, 23))};
  }
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") {
    std::optional<std::size_t> marker;
    for (std::size_t i = 0; i + 2 < b.size(); ++i) {
      if (Byte(b, i) != 0xFF) continue;
      const std::uint32_t kind = Byte(b, i + 1);
      if (kind >= 0xC0 && kind <= 0xC2 && Byte(b, i + 2) == 0) marker = i;
      ++i;  // the byte after FF is consumed either way
    }
    if (!marker || *marker == 0 || *marker + 9 > b.size()) return std::nullopt;
    const std::size_t o = *marker + 5;
    return ImageSize{std::int32_t(Byte(b, o + 2) << 8 | Byte(b, o + 3)), std::int32_t(Byte(b, o) << 8 | Byte(b, o + 1))};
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
  std::string link = LinkPath(documentPath, file);
  // A quotation mark would end the value early.
  for (std::size_t i = link.find('"'); i != std::string::npos; i = link.find('"', i + 3)) link.replace(i, 1, "%22");
  std::u16string tag = PlaceAttribute(std::u16string(imageText), u"src", Utf8ToUtf16(link));
  if (size) {
    tag = PlaceAttribute(std::move(tag), u"width", Utf8ToUtf16(std::to_string(size->width)));
    tag = PlaceAttribute(std::move(tag), u"height", Utf8ToUtf16(std::to_string(size->height)));
  }
  return tag;
}

}  // namespace kastrell
