#include "view/RowChunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kastrell {
namespace {

TEST(RowChunksTest, Cuts) {
  std::u16string noBlanks(10000, u'x');
  std::vector<std::int32_t> sizes;
  for (std::int32_t at = 0; at < std::int32_t(noBlanks.size());) {
    const std::int32_t n = ChunkLength(noBlanks.data() + at, std::int32_t(noBlanks.size()) - at);
    sizes.push_back(n);
    at += n;
  }
  // The last chunk takes the rest once no more than 4096 units are left.
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{2048, 2048, 2048, 3856}));

  std::u16string blanks(5000, u'x');
  blanks[100] = u' ';    // before unit 2049: does not count
  blanks[3000] = u'\t';
  blanks[3500] = u' ';   // the last blank among 2049..4096
  blanks[4096] = u' ';   // unit 4097: too far
  EXPECT_EQ(ChunkLength(blanks.data(), 5000), 3501);
  blanks[2047] = u' ';   // unit 2048 alone does not count either
  blanks[3000] = blanks[3500] = u'x';
  EXPECT_EQ(ChunkLength(blanks.data(), 5000), 2048);
  blanks[4095] = u' ';   // unit 4096 does
  EXPECT_EQ(ChunkLength(blanks.data(), 5000), 4096);
  EXPECT_EQ(ChunkLength(blanks.data(), 4096), 4096);

  std::u16string pair(5000, u'x');
  pair[2047] = 0xD83D;
  pair[2048] = 0xDE00;
  EXPECT_EQ(ChunkLength(pair.data(), 5000), 2049);
  pair[2047] = 0xDE00;  // a lone low surrogate before the cut: nothing to keep together
  EXPECT_EQ(ChunkLength(pair.data(), 5000), 2048);
}

}  // namespace
}  // namespace kastrell
