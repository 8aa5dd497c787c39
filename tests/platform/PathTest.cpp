/*
 * Checks the path helpers, which work on text alone. They split a path into directory, name,
 * extension and stem; join, normalize, compare and make paths absolute; and match wildcard
 * patterns against file names. Tables of rows drive most checks.
 */
#include <gtest/gtest.h>

#include "platform/Path.h"

namespace kastrell {
namespace {

TEST(Path, Parts) {
  struct Row {
    const char* p;
    const char* dir;
    const char* name;
    const char* ext;
    const char* stem;
  } rows[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", "txt", "c"},
      {"c.tar.gz", "", "c.tar.gz", "gz", "c.tar"},
      {"/x", "/", "x", "", "x"},
      {"dir/.bashrc", "dir", ".bashrc", "", ".bashrc"},
      {"dir/", "dir", "", "", ""},
  };
  for (const Row& r : rows) {
    // Tags any failure in this iteration with the row's path.
    SCOPED_TRACE(r.p);
    EXPECT_EQ(path::DirName(r.p), r.dir);
    EXPECT_EQ(path::FileName(r.p), r.name);
    // In "dir/.bashrc" a leading dot starts no extension, so the stem keeps the whole name.
    EXPECT_EQ(path::Extension(r.p), r.ext);
    EXPECT_EQ(path::Stem(r.p), r.stem);
  }
}

TEST(Path, JoinAndNormalize) {
  EXPECT_EQ(path::Join("/a", "b"), "/a/b");
  EXPECT_EQ(path::Join("/a/", "b"), "/a/b");
  // An absolute second argument replaces the first instead of being appended.
  EXPECT_EQ(path::Join("/a", "/b"), "/b");
  EXPECT_EQ(path::Normalize("/a//b/./c/../d"), "/a/b/d");
  EXPECT_EQ(path::Normalize("/../a"), "/a");
  // A leading ".." that cannot be climbed stays in a relative path, while "/.." above collapses to
  // "/".
  EXPECT_EQ(path::Normalize("../a/.."), "..");
  EXPECT_EQ(path::Normalize(""), ".");
}

TEST(Path, ComparisonIsCaseSensitive) {
  EXPECT_FALSE(path::Same("/a/File.txt", "/a/file.txt"));
  EXPECT_TRUE(path::Same("/a/./file.txt", "/a//file.txt"));
  // 'B' is below 'a' in byte value, so uppercase sorts first.
  EXPECT_LT(path::Compare("/a/B", "/a/a"), 0);
}

TEST(Path, AbsoluteByText) {
  EXPECT_EQ(path::Absolute("a/./b//c", "/w"), "/w/a/b/c");
  EXPECT_EQ(path::Absolute("../x", "/w/"), "/w/../x");  // ".." stays: links make it ambiguous
  EXPECT_EQ(path::Absolute("/abs", "/w"), "/abs");
  EXPECT_EQ(path::Absolute(".", "/"), "/");
}

TEST(Path, Wildcards) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*", ".hidden", false},
      {".*", ".hidden", true},
      {"a?c", "abc", true},
      {"a?c", "a\xc3\xa9" "c", true},  // one character, two bytes
      {"a?c", "a\xff" "c", true},       // a byte that is not UTF-8 counts as one
      {"a?c", "ac", false},
      {"f[12].c", "f2.c", true},
      {"f[12].c", "f3.c", false},
      {"f[!12].c", "f3.c", true},
      {"f[^12].c", "f1.c", false},
      {"f[a-c]", "fb", true},
      {"f[a-c]", "fd", false},
      {"f[]]", "f]", true},
      {"f[", "f[", true},  // no closing bracket: an ordinary '['
      {"*a*b*", "xxaybzz", true},
      {"*a*b", "xxaybzz", false},
      {"**", "", true},
      {"[\xc3\xa9]", "\xc3\xa9", true},
  };
  // A leading dot must be matched literally: "*" rejects ".hidden" but ".*" accepts it.
  for (const Row& r : rows) EXPECT_EQ(path::MatchWildcard(r.pattern, r.name), r.match) << r.pattern << " " << r.name;
  EXPECT_TRUE(path::HasWildcard("a[1]"));
  // Brackets count as wildcards, parentheses do not.
  EXPECT_FALSE(path::HasWildcard("plain (1).txt"));
}

}  // namespace
}  // namespace kastrell
