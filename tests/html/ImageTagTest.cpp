// The tag a dropped image becomes: the link path relative to the page, the
// size read from GIF, PNG and JPEG bytes, and the values placed in the text.
#include <gtest/gtest.h>

#include "html/ImageTag.h"

namespace kastrell {
namespace {

TEST(ImageTagTest, LinkPathIsRelativeToThePage) {
  struct Case {
    const char* name;
    const char* page;
    const char* file;
    const char* link;
  };
  for (const Case& c : {Case{"same folder", "/web/a/index.html", "/web/a/logo.png", "logo.png"},
                        Case{"below", "/web/a/index.html", "/web/a/img/logo.png", "img/logo.png"},
                        Case{"beside", "/web/a/index.html", "/web/img/logo.png", "../img/logo.png"},
                        Case{"two up", "/web/a/b/index.html", "/web/img/logo.png", "../../img/logo.png"},
                        Case{"only the root shared", "/home/u/index.html", "/srv/logo.png", "/srv/logo.png"},
                        Case{"prefix is no folder", "/web/ab/index.html", "/web/abc/x.png", "../abc/x.png"},
                        Case{"untitled page", "", "/srv/logo.png", "/srv/logo.png"}})
    EXPECT_EQ(LinkPath(c.page, c.file), c.link) << c.name;
  EXPECT_TRUE(IsImageFileName("/a/b.JPeG"));
  EXPECT_TRUE(IsImageFileName("x.jpe"));
  EXPECT_FALSE(IsImageFileName("x.svg"));
  EXPECT_FALSE(IsImageFileName("png"));
}

TEST(ImageTagTest, SizesFromTheBytes) {
  std::string gif = "GIF89a";
  gif += std::string("\x40\x01\xC8\x00", 4);  // 320 × 200
  EXPECT_EQ(ImageSizeOf("gif", gif), (ImageSize{320, 200}));
  std::string png(24, '\0');
  png[18] = 0x02;
  png[19] = 0x00;  // 512
  png[22] = 0x00;
  png[23] = 0x40;  // 64
  EXPECT_EQ(ImageSizeOf("PNG", png), (ImageSize{512, 64}));
  EXPECT_FALSE(ImageSizeOf("png", png.substr(0, 20)));
  // JPEG: the segments lead to the first start-of-frame marker (FF C4 is
  // another marker); a frame after it (an appended preview) is never reached.
  std::string jpg = std::string("\xFF\xD8\xFF\xC4\x00\x02", 6);
  jpg += std::string("\xFF\xC0\x00\x11\x08\x00\x10\x00\x20", 9);  // 32 × 16
  jpg += std::string("\xFF\xC2\x00\x11\x08\x01\x00\x02\x00", 9);  // 512 × 256
  EXPECT_EQ(ImageSizeOf("jpg", jpg), (ImageSize{32, 16}));
  // Segments that do not chain: the byte scan, where the last marker wins.
  jpg[4] = 0x00;
  jpg[5] = 0x07;
  EXPECT_EQ(ImageSizeOf("jpg", jpg), (ImageSize{512, 256}));
  EXPECT_FALSE(ImageSizeOf("jpeg", std::string("\xFF\xC0\x00\x11\x08\x00\x10\x00\x20", 9)));  // only at offset 0
  EXPECT_FALSE(ImageSizeOf("jpg", "no markers"));
}

TEST(ImageTagTest, ValuesGoInsideTheQuotes) {
  EXPECT_EQ(PlaceAttribute(u"<IMG SRC=\"\" ALT=\"\">", u"src", u"a.png"), u"<IMG SRC=\"a.png\" ALT=\"\">");
  EXPECT_EQ(PlaceAttribute(u"<img datasrc= src=>", u"SRC", u"a.png"), u"<img datasrc= src=a.png>");
  EXPECT_EQ(PlaceAttribute(u"<IMG>", u"src", u"a.png"), u"<IMG>");
  EXPECT_EQ(ImageTag(DefaultImageText(true, false), "/w/p.html", "/w/a \"b\".png", ImageSize{1, 2}),
            u"<img src=\"a%20%22b%22.png\" alt=\"\" width=\"1\" height=\"2\" />");
  EXPECT_EQ(ImageTag(DefaultImageText(false, true), "", "/x.gif", std::nullopt),
            u"<img src=\"/x.gif\" alt=\"\" width=\"\" height=\"\">");
}

}  // namespace
}  // namespace kastrell
