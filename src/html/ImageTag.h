// The tag an image file becomes when it is dropped on a page (and that the
// image command of the HTML toolbar builds): an IMG text with the file's path,
// relative to the page, after SRC= and the picture's size after WIDTH= and
// HEIGHT=.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

class FileSystem;

// GIF, JPEG and PNG files, by extension in any letter case.
bool IsImageFileName(std::string_view path);

// The path of `file` as a page at `documentPath` refers to it: the rest of
// the path when the file lies inside the page's folder, else one "../" per
// folder level of the page below the last folder they share. A page without
// a folder (untitled), or one that shares only the root with the file, gets
// the full path.
std::string LinkPath(std::string_view documentPath, std::string_view file);

struct ImageSize {
  std::int32_t width = 0, height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};
// The size stored in an image's bytes, by the kind its extension names: GIF
// (16-bit little-endian values at 6 and 8), PNG (the 32-bit header fields at
// 16 and 20), JPEG (the first start-of-frame marker the segments lead to, or,
// when they do not chain, the last FF C0..C2 00 past the file's first byte:
// height and width big-endian at its offset + 5).
std::optional<ImageSize> ImageSizeOf(std::string_view extension, std::string_view bytes);
// The same for a file on disk; none when it cannot be read.
std::optional<ImageSize> ReadImageSize(FileSystem& files, const std::string& path);

// The IMG text the tag starts from when no HTML table gives one.
std::u16string DefaultImageText(bool xhtml, bool lowerTags);
// Puts value after the first `attribute=` of text (ignoring case): inside the
// quotes when the value is quoted. Unchanged when the attribute is missing.
std::u16string PlaceAttribute(std::u16string text, std::u16string_view attribute, std::u16string_view value);
// The finished tag, as template text, for a file linked from the page at
// documentPath: an image's path goes after SRC= of imageText (its size after
// WIDTH= and HEIGHT=), any other file's after HREF= (imageText is then the
// anchor text). The path is percent-encoded where markup would misread it
// (space, '"', '#', '%', '?', '<', '>', '&') and its "^" escaped.
std::u16string ImageTag(std::u16string_view imageText, std::string_view documentPath, std::string_view file,
                        std::optional<ImageSize> size);

}  // namespace kastrell
