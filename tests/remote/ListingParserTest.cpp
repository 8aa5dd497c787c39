// The LIST parser as tables: lines of every dialect (many captured from real
// servers), the lines that are no entries, the year of a date that shows a
// time, whole listings and the hostile names they may carry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "remote/FieldReader.h"
#include "remote/ListingParser.h"

namespace kastrell {
namespace {

// Short names keep the table rows readable.
constexpr ListingDialect U = ListingDialect::Unix, W = ListingDialect::Windows, V = ListingDialect::Vms,
                         D = ListingDialect::Dos;
// The fixed "now", 10 May 2026 at noon, supplies the year for dates that show a time. "Dec 31
// 23:59" becomes 2025, since December lies seven months ahead of May. "Jan 1 00:00" stays in 2026.
const ListingDate kNow{2026, 5, 10, 12, 0};

// One row per line. `entry` says whether the parser should accept it, and the fields after it,
// which default for rejected rows, are the expected result.
struct LineCase {
  const char* label;
  ListingDialect dialect;
  const char* line;
  bool entry;
  const char* name = "";
  std::uint32_t type = 0;
  std::int64_t size = 0;
  ListingDate date{};
  const char* permissions = "";
};

// The table shows these rules. A permission token of only one character is rejected, but three are
// enough, and the trailing slash of "sub/" is dropped. When permissions run into the link count,
// one digit stays with them. Two-digit years 99 and 08 become 1999 and 2008. 12AM is hour 0. VMS
// sizes are blocks times 512, so 2 blocks give 1024. A size beyond 64 bits rejects the line.
// "total", "." and ".." are no entries.
const std::vector<LineCase> kLines = {
    {"unix_month_time", U, "-rw-r--r--   1 joe  staff  4096 Mar  3 14:05 notes.txt", true, "notes.txt", 0, 4096,
     {2026, 3, 3, 14, 5}, "-rw-r--r--"},
    {"unix_iso_date", U, "drwxr-xr-x 2 joe staff 512 2008-01-15 dir", true, "dir", kEntryDirectory, 512,
     {2008, 1, 15, 0, 0}, "drwxr-xr-x"},
    {"unix_dotted_date", U, "-rw-r--r-- 1 joe staff 7 2008.01.15 d.txt", true, "d.txt", 0, 7, {2008, 1, 15, 0, 0},
     "-rw-r--r--"},
    {"unix_no_group", U, "-rw-r--r-- 1 joe 1234 Jan  5 2007 a.txt", true, "a.txt", 0, 1234, {2007, 1, 5, 0, 0},
     "-rw-r--r--"},
    {"unix_no_owner_no_group", U, "-rw-r--r-- 1 1234 Jan 5 2007 b.txt", true, "b.txt", 0, 1234,
     {2007, 1, 5, 0, 0}, "-rw-r--r--"},
    {"unix_link", U, "lrwxrwxrwx 1 root root 7 Jan 5 2007 bin -> usr/bin", true, "bin", kEntryLink, 7,
     {2007, 1, 5, 0, 0}, "lrwxrwxrwx"},
    {"unix_name_with_blanks", U, "-rw-r--r-- 1 joe staff 3 Feb 28 2020 two  blanks.txt", true, "two  blanks.txt",
     0, 3, {2020, 2, 28, 0, 0}, "-rw-r--r--"},
    {"unix_acl_plus", U, "-rw-r--r--+ 1 joe staff 9 Dec 31 1999 acl", true, "acl", 0, 9, {1999, 12, 31, 0, 0},
     "-rw-r--r--+"},
    {"unix_perms_run_into_links", U, "-rw-r--r--12 joe staff 10 Jan 1 2001 x", true, "x", 0, 10,
     {2001, 1, 1, 0, 0}, "-rw-r--r--1"},
    {"unix_short_token_dir_slash", U, "d 1 Jan 1 2001 sub/", false},
    {"unix_three_char_token", U, "drw 512 Jan 1 2001 sub/", true, "sub", kEntryDirectory, 512, {2001, 1, 1, 0, 0},
     "drw"},
    {"unix_day_month_year", U, "-rw-r--r-- 1 joe staff 5 15-01 2008 e.txt", true, "e.txt", 0, 5,
     {2008, 1, 15, 0, 0}, "-rw-r--r--"},
    {"unix_numeric_month", U, "-rw-r--r-- 1 joe staff 5 3 7 2008 f.txt", true, "f.txt", 0, 5, {2008, 3, 7, 0, 0},
     "-rw-r--r--"},
    {"unix_vsftpd_big_file", U, "-rw-------    1 1000     1000     5368709120 Jan 02  2024 big.bin", true,
     "big.bin", 0, 5368709120LL, {2024, 1, 2, 0, 0}, "-rw-------"},
    {"proftpd_year", U, "drwxr-xr-x   2 ftp      ftp          4096 Nov 24  2020 pub", true, "pub", kEntryDirectory,
     4096, {2020, 11, 24, 0, 0}, "drwxr-xr-x"},
    {"pureftpd_time_last_year", U, "-rw-r--r--    1 1000       users             17 Dec 31 23:59 new year.txt",
     true, "new year.txt", 0, 17, {2025, 12, 31, 23, 59}, "-rw-r--r--"},
    {"busybox_numeric_owner", U, "-rw-r--r--    1 0        0            1234 Jan  1 00:00 file", true, "file", 0,
     1234, {2026, 1, 1, 0, 0}, "-rw-r--r--"},
    {"sticky_and_setuid_bits", U, "drwxrwxrwt   9 root root 4096 Feb  2  2022 tmp", true, "tmp", kEntryDirectory,
     4096, {2022, 2, 2, 0, 0}, "drwxrwxrwt"},
    {"unix_size_beyond_64_bits", U, "-rw-r--r-- 1 joe staff 99999999999999999999 Jan 1 2001 x", false},
    {"unix_total", U, "total 48", false},
    {"unix_dot", U, "drwxr-xr-x 2 joe staff 512 Jan 1 2001 .", false},
    {"unix_dotdot", U, "drwxr-xr-x 2 joe staff 512 Jan 1 2001 ..", false},
    {"unix_empty", U, "", false},
    {"unix_garbage", U, "Hello there", false},
    {"unix_year_two_digits", U, "-rw-r--r-- 1 joe staff 1 Jan 1 99 old", true, "old", 0, 1, {1999, 1, 1, 0, 0},
     "-rw-r--r--"},
    {"windows_dir_pm", W, "01-15-08  02:30PM       <DIR>          Folder", true, "Folder", kEntryDirectory, 0,
     {2008, 1, 15, 14, 30}},
    {"windows_size_comma_thousands", W, "01-15-08  02:30AM                1,024 a b.txt", true, "a b.txt", 0, 1024,
     {2008, 1, 15, 2, 30}},
    {"windows_twelve_am_is_midnight", W, "01-15-08  12:05AM                   10 m.txt", true, "m.txt", 0, 10,
     {2008, 1, 15, 0, 5}},
    {"windows_twelve_pm_is_noon", W, "01-15-08  12:05PM                   10 n.txt", true, "n.txt", 0, 10,
     {2008, 1, 15, 12, 5}},
    {"windows_four_digit_year", W, "01-15-2008  02:30PM       <DIR>          Folder", true, "Folder",
     kEntryDirectory, 0, {2008, 1, 15, 14, 30}},
    {"windows_year_1999", W, "12-31-99  11:59PM                  100 y.txt", true, "y.txt", 0, 100,
     {1999, 12, 31, 23, 59}},
    {"windows_falls_back_to_unix", W, "-rw-r--r-- 1 joe staff 4 Jan 1 2001 u.txt", true, "u.txt", 0, 4,
     {2001, 1, 1, 0, 0}, "-rw-r--r--"},
    {"vms_one_line", V, "README.TXT;3          2  15-JAN-2008 10:20 [USER] (RWED,RWED,RE,)", true, "README.TXT", 0,
     1024, {2008, 1, 15, 10, 20}},
    {"vms_directory", V, "SUB.DIR;1   1  2-FEB-2009 09:05 [USER] (RWE,RWE,RE,E)", true, "SUB", kEntryDirectory,
     512, {2009, 2, 2, 9, 5}},
    {"vms_short_dir_name_kept", V, ".DIR;1   1  2-FEB-2009 09:05", true, ".DIR", 0, 512, {2009, 2, 2, 9, 5}},
    {"vms_no_version", V, "Total of 3 files, 12 blocks.", false},
    {"dos_83_layout", D, "FILE     TXT     1,234  01-15-08   2:30p", true, "FILE.TXT", 0, 1234,
     {2008, 1, 15, 14, 30}},
    {"dos_directory", D, "SUBDIR        <DIR>          01-15-08  10:00a", true, "SUBDIR", kEntryDirectory, 0,
     {2008, 1, 15, 10, 0}},
    {"dos_long_name", D, "readme.md  512 03-04-21 11:00a", true, "readme.md", 0, 512, {2021, 3, 4, 11, 0}},
    {"dos_leading_blank", D, " FILE TXT 1 01-01-01 1:00a", false},
    {"dos_size_beyond_64_bits", D, "big.bin 99,999,999,999,999,999,999 03-04-21 11:00a", false},
};

// Formats a date as zero-padded text, so a failed comparison prints both dates readably.
std::string Show(const ListingDate& d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
  return buf;
}

TEST(ListingParser, Lines) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.label);
    // A fresh state for each row keeps a VMS name waiting from one row out of the next.
    ListingState state;
    RemoteDirEntry e;
    const bool got = ParseListingLine(Utf8ToUtf16(c.line), c.dialect, kNow, state, e);
    // `ASSERT` inside the loop ends the whole test at the first wrong accept or reject. Later rows
    // then go unchecked.
    ASSERT_EQ(got, c.entry);
    if (!got) continue;
    EXPECT_EQ(Utf16ToUtf8(e.name), c.name);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.size, c.size);
    EXPECT_EQ(Show(e.date), Show(c.date));
    EXPECT_EQ(Utf16ToUtf8(e.permissions), c.permissions);
  }
}

// The rule in the rows: a month more than six months ahead of now belongs to last year, and one
// more than six months behind belongs to next year. Exactly six months apart, day and time decide.
// From 10 Jan 12:00, 10 Jul 12:01 gives 2025 but 11:59 gives 2026. From 10 Dec 12:00, 10 Jun 11:00
// gives 2027 but 13:00 gives 2026.
TEST(ListingParser, YearOfADateWithATime) {
  struct Row {
    const char* label;
    ListingDate now, file;
    int year;
  };
  const std::vector<Row> rows = {
      {"same_month", {2026, 5, 10, 12, 0}, {0, 5, 1, 0, 0}, 2026},
      {"seven_months_ahead_is_last_year", {2026, 1, 10, 12, 0}, {0, 8, 1, 0, 0}, 2025},
      {"six_ahead_later_in_month_is_last_year", {2026, 1, 10, 12, 0}, {0, 7, 10, 12, 1}, 2025},
      {"six_ahead_earlier_in_month_is_this_year", {2026, 1, 10, 12, 0}, {0, 7, 10, 11, 59}, 2026},
      {"seven_back_is_next_year", {2026, 12, 10, 12, 0}, {0, 5, 1, 0, 0}, 2027},
      {"six_back_earlier_is_next_year", {2026, 12, 10, 12, 0}, {0, 6, 10, 11, 0}, 2027},
      {"six_back_later_is_this_year", {2026, 12, 10, 12, 0}, {0, 6, 10, 13, 0}, 2026},
      {"both_in_second_half", {2026, 9, 1, 0, 0}, {0, 12, 31, 0, 0}, 2026},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(InferListingYear(r.file, r.now), r.year);
  }
}

// Keeps only the names, so a whole listing can be compared in one assertion.
std::vector<std::string> Names(const std::vector<RemoteDirEntry>& entries) {
  std::vector<std::string> out;
  for (const RemoteDirEntry& e : entries) out.push_back(Utf16ToUtf8(e.name));
  return out;
}

TEST(ListingParser, WholeListings) {
  struct Row {
    const char* label;
    ListingDialect dialect;
    const char* text;
    std::vector<std::string> names;
    // `directory` is true for a directory listing. With false, a listing of a single file keeps
    // its path as the name.
    bool directory = true;
  };
  // CRLF and LF both end a line. A lone CR does not, so "x\ry" becomes one bad line and yields
  // nothing. In a directory listing, names holding ".." or a leading slash are dropped, and so is
  // a link with an empty name. A VMS name alone on its line waits for the details on the next
  // line.
  const std::vector<Row> rows = {
      {"crlf", U,
       "total 8\r\ndrwxr-xr-x 2 a b 512 Jan 1 2001 .\r\n-rw-r--r-- 1 a b 1 Jan 1 2001 x\r\n"
       "-rw-r--r-- 1 a b 1 Jan 1 2001 y",
       {"x", "y"}},
      {"lf_only_is_one_entry_per_line", U, "-rw-r--r-- 1 a b 1 Jan 1 2001 x\n-rw-r--r-- 1 a b 1 Jan 1 2001 y\n",
       {"x", "y"}},
      {"lone_cr_stays_in_line", U, "-rw-r--r-- 1 a b 1 Jan 1 2001 x\ry\n", {}},
      {"hostile_names_dropped", U,
       "drwxr-xr-x 2 a b 1 Jan 1 2001 ../up\r\n-rw-r--r-- 1 a b 1 Jan 1 2001 /etc/passwd\r\n"
       "lrwxrwxrwx 1 a b 1 Jan 1 2001  -> /\r\n-rw-r--r-- 1 a b 1 Jan 1 2001 ok\r\n",
       {"ok"}},
      {"single_file_keeps_a_path", U, "-rw-r--r-- 1 a b 1 Jan 1 2001 /pub/a.txt\r\n", {"/pub/a.txt"}, false},
      {"vms_pending_name_joins_details", V,
       "Directory DISK$USER:[JOE]\r\n\r\nLONGFILENAME.TXT;1\r\n        12  15-JAN-2008 10:20 [JOE] (RWED,RWED,RE,)\r\n"
       "SHORT.TXT;1  1  15-JAN-2008 10:20 [JOE] (RWED,RWED,RE,)\r\n",
       {"LONGFILENAME.TXT", "SHORT.TXT"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(Names(ParseListing(Utf8ToUtf16(r.text), r.dialect, kNow, r.directory)), r.names);
  }
}

// A waiting VMS name lives only within one `ParseListing` call. The name and the details give an
// entry only when they arrive together. Their 12 blocks make 12*512 = 6144 bytes, and the entry's
// index is 0.
TEST(ListingParser, VmsPendingLineBelongsToOneListing) {
  const auto first = ParseListing(u"LONGFILENAME.TXT;1\r\n", V, kNow);
  EXPECT_TRUE(first.empty());
  const auto second = ParseListing(u"        12  15-JAN-2008 10:20\r\n", V, kNow);
  EXPECT_TRUE(second.empty());
  const auto joined = ParseListing(u"LONGFILENAME.TXT;1\r\n        12  15-JAN-2008 10:20\r\n", V, kNow);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].size, 6144);
  EXPECT_EQ(joined[0].index, 0);
}

// The prefix before the name is 30 characters long. After a line is cut to `kMaxListingLine`, the
// 700-character name keeps only `kMaxListingLine` - 30 of them.
TEST(ListingParser, LongLinesAreCut) {
  const std::string name(700, 'n');
  const auto entries = ParseListing(Utf8ToUtf16("-rw-r--r-- 1 a b 1 Jan 1 2001 " + name), U, kNow);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name.size(), kMaxListingLine - 30);
}

// `ScanFields` follows scanf: `%d` skips leading blanks, and a width limits digits. So "  12-345"
// gives 12 and 34 and stops at index 7, after the '4'. `%3s` cuts "Sept" to "Sep".
TEST(FieldReader, ScanfRules) {
  std::int64_t a = -1, b = -1;
  std::u16string s;
  auto r = ScanFields(u"  12-345", "%d-%2d", {&a, &b});
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(r.end, 7u);
  r = ScanFields(u"Mar  3", "%3s %2d", {&s, &a});
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(s, u"Mar");
  EXPECT_EQ(a, 3);
  r = ScanFields(u"Sept", "%3s", {&s});
  EXPECT_EQ(s, u"Sep");
  r = ScanFields(u"x", "%d", {&a});
  EXPECT_EQ(r.count, 0);
  r = ScanFields(u"9223372036854775807", "%d", {&a});
  EXPECT_EQ(a, LLONG_MAX);
  // `LLONG_MAX` + 1 sets `overflow` and counts no field.
  r = ScanFields(u"9223372036854775808", "%d", {&a});
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.count, 0);
  // Month names match regardless of case. An unknown name gives 0.
  EXPECT_EQ(MonthNumber(u"dEc"), 12);
  EXPECT_EQ(MonthNumber(u"Dex"), 0);
}

}  // namespace
}  // namespace kastrell
