// Image sizes read from real JPEG files made by ImageMagick, against what
// `identify` reports: baseline and progressive frames, an EXIF-style
// thumbnail inside APP1, a preview appended after the image, and a file cut
// short after its frame header. And the 32-bit PNG header fields.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

#include "html/ImageTag.h"
#include "platform/Path.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class ImageSizeTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string Make(const std::string& name, const std::string& size, const std::string& options = "") {
    const std::string path = dir.Path() + "/" + name;
    RunCommand("/usr/bin/convert -size " + size + " xc:teal " + options + " '" + path + "' 2>&1");
    return path;
  }
  std::optional<ImageSize> Identify(const std::string& path) {
    int w = 0, h = 0;
    if (std::sscanf(RunCommand("/usr/bin/identify -format '%w %h' '" + path + "' 2>/dev/null").c_str(), "%d %d", &w, &h) != 2)
      return std::nullopt;
    return ImageSize{w, h};
  }
  std::optional<ImageSize> Read(const std::string& bytes) { return ImageSizeOf("jpg", bytes); }
};

TEST_F(ImageSizeTest, JpegFilesAsIdentifySeesThem) {
  if (std::system("test -x /usr/bin/convert -a -x /usr/bin/identify") != 0) GTEST_SKIP() << "no ImageMagick";
  const std::string base = Make("base.jpg", "64x48");
  const std::string progressive = Make("progressive.jpg", "80x60", "-interlace JPEG");
  const std::string big = Make("big.jpg", "200x100");
  const std::string thumb = test::ReadBytes(Make("thumb.jpg", "16x8"));
  ASSERT_EQ(Identify(base), (ImageSize{64, 48}));
  EXPECT_EQ(Read(test::ReadBytes(base)), Identify(base));
  EXPECT_EQ(Read(test::ReadBytes(progressive)), Identify(progressive));

  // A thumbnail JPEG inside an APP1 segment right after the start of image.
  const std::string bigBytes = test::ReadBytes(big);
  std::string app1 = "Exif";
  app1 += std::string(2, '\0') + thumb;
  const std::size_t length = app1.size() + 2;
  const std::string withThumb = bigBytes.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + app1 +
                                bigBytes.substr(2);
  test::WriteBytes(dir.Path() + "/exif.jpg", withThumb);
  EXPECT_EQ(Identify(dir.Path() + "/exif.jpg"), (ImageSize{200, 100}));
  EXPECT_EQ(Read(withThumb), (ImageSize{200, 100}));

  // A camera's preview appended after the end of the image.
  test::WriteBytes(dir.Path() + "/appended.jpg", bigBytes + thumb);
  EXPECT_EQ(Identify(dir.Path() + "/appended.jpg"), (ImageSize{200, 100}));
  EXPECT_EQ(Read(bigBytes + thumb), (ImageSize{200, 100}));

  // Cut short in the middle of the scan data: the header still holds the size.
  EXPECT_EQ(Read(bigBytes.substr(0, bigBytes.size() * 2 / 3)), (ImageSize{200, 100}));
  EXPECT_FALSE(Read(bigBytes.substr(0, 12)));
}

TEST(PngSizeTest, FullHeaderFields) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR", 8);
  png += std::string("\x00\x01\x11\x70\x00\x00\x00\x05", 8);  // 70000 × 5
  EXPECT_EQ(ImageSizeOf("png", png), (ImageSize{70000, 5}));
  png[16] = '\x80';  // beyond any int: no size
  EXPECT_FALSE(ImageSizeOf("png", png));
}

TEST(LinkTagTest, PathsBecomeSafeTemplateText) {
  const std::u16string img = u"<IMG SRC=\"^!\" WIDTH=\"\" HEIGHT=\"\">";
  EXPECT_EQ(ImageTag(img, "/w/p.html", "/w/a^!b.png", std::nullopt), u"<IMG SRC=\"a^^!b.png^!\" WIDTH=\"\" HEIGHT=\"\">");
  EXPECT_EQ(ImageTag(img, "/w/p.html", "/w/x/#1 a?b%c<d>&e.gif", ImageSize{3, 4}),
            u"<IMG SRC=\"x/%231%20a%3Fb%25c%3Cd%3E%26e.gif^!\" WIDTH=\"3\" HEIGHT=\"4\">");
  // Any other file is linked from the anchor text.
  EXPECT_EQ(ImageTag(u"<A HREF=\"\">^!</A>", "/w/p.html", "/w/doc s.pdf", std::nullopt),
            u"<A HREF=\"doc%20s.pdf\">^!</A>");
}

}  // namespace
}  // namespace kastrell
