// The account file of the remote subsystem: the cipher and the scrambled
// login records, the accounts as written and read back, the move from the
// older file, remote names in both forms, permission digits and upload paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/IniStore.h"
#include "platform/Utf.h"
#include "remote/Blowfish.h"
#include "remote/FtpAccountFile.h"
#include "remote/LoginRecord.h"
#include "remote/MaskedRecord.h"
#include "remote/RemoteNames.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Reads two hex digits per byte; a trailing odd digit is dropped.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Parses up to eight hex digits as one 32-bit half of a cipher block.
std::uint32_t Hex32(std::string_view hex) { return std::uint32_t(std::stoul(std::string(hex), nullptr, 16)); }

// Published vectors (8-byte keys) and one taken from OpenSSL's legacy
// provider (a 16-byte key); blocks big-endian.
struct BlockCase {
  const char* key;
  const char* plain;
  const char* cipher;
};
// Each key goes through FromHex, so a 16-digit key is 8 raw bytes and the 32-digit one is 16.
constexpr BlockCase kBlocks[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"0123456789ABCDEFFEDCBA9876543210", "1111111111111111", "AB0ED80A2717B781"},
};

TEST(Blowfish, EncryptsThePublishedBlocksAndDecryptsThemBack) {
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.key);
    Blowfish cipher(FromHex(c.key));
    const std::string plain = c.plain, expected = c.cipher;
    // The 16-digit block is split into its left and right 32-bit words, with the first 8 digits
    // forming left.
    std::uint32_t left = Hex32(plain.substr(0, 8)), right = Hex32(plain.substr(8));
    cipher.Encrypt(left, right);
    EXPECT_EQ(left, Hex32(expected.substr(0, 8)));
    EXPECT_EQ(right, Hex32(expected.substr(8)));
    // Decrypting in place must give back the original halves, so each pair round-trips as well as
    // matching its vector.
    cipher.Decrypt(left, right);
    EXPECT_EQ(left, Hex32(plain.substr(0, 8)));
    EXPECT_EQ(right, Hex32(plain.substr(8)));
  }
}

TEST(MaskedRecord, RoundTripsAndRefusesEveryKindOfDamage) {
  const std::string plain = "\x05\x03" "alicepw!";
  const std::string packed = PackMaskedRecord(plain);
  ASSERT_GE(packed.size(), 9u);
  EXPECT_EQ(UnpackMaskedRecord(packed, 1000), plain);
  // Up to three zero bytes after a record are accepted as padding; four are refused below.
  EXPECT_EQ(UnpackMaskedRecord(packed + std::string(3, '\0'), 1000), plain);  // word padding
  EXPECT_EQ(UnpackMaskedRecord(PackMaskedRecord(""), 1000), "");

  std::string otherSeed = packed;
  otherSeed[0] ^= 1;
  std::string badLength = packed;
  badLength[6] ^= 0x10;
  std::string badData = packed;
  badData[packed.size() - 1] ^= 0x55;
  // Each of these is refused: a cut to 7 bytes, a change to byte 0, byte 6 or the last byte, a
  // trailing non-zero byte, four zero bytes of padding, or a missing last byte.
  const std::string cases[] = {packed.substr(0, 7), otherSeed, badLength, badData, packed + "x",
                               packed + std::string(4, '\0'), packed.substr(0, packed.size() - 1)};
  for (const std::string& damaged : cases) EXPECT_FALSE(UnpackMaskedRecord(damaged, 1000)) << damaged.size();
  // The second argument caps the unpacked length: the plain text is 2 + 8 = 10 bytes, so a limit
  // of 9 refuses it.
  EXPECT_FALSE(UnpackMaskedRecord(packed, plain.size() - 1));  // longer than the caller allows
}

class LoginRecordTest : public test::PlatformTest {};

TEST_F(LoginRecordTest, RoundTripsInBothEncodingsAndCutsLongFields) {
  for (bool utf8 : {true, false}) {
    // The UTF-8 form carries characters beyond Latin-1, including a surrogate pair; the other form
    // is tried only with a Latin-1 password.
    LoginPair pair{u"anonymous", utf8 ? u"p\u00e4ss \u4e2d\U0001F600" : u"p\u00e4ss"};
    const std::string stored = PackLoginRecord(pair, utf8);
    // The stored record is 4 bytes plus whole 8-byte blocks, and the login must not appear in
    // clear.
    EXPECT_EQ((stored.size() - 4) % 8, 0u);
    EXPECT_EQ(stored.find("anonymous"), std::string::npos);
    std::optional<LoginPair> back = UnpackLoginRecord(stored, utf8);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->login, pair.login);
    EXPECT_EQ(back->password, pair.password);
  }
  // 255 bytes at most: longer texts are refused, never cut.
  std::optional<LoginPair> longest = UnpackLoginRecord(
      PackLoginRecord(LoginPair{std::u16string(255, u'a'), std::u16string(85, u'\u4e2d')}, true), true);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->login, std::u16string(255, u'a'));
  EXPECT_EQ(longest->password, std::u16string(85, u'\u4e2d'));
  // In UTF-8, 85 copies of U+4E2D take 3 × 85 = 255 bytes, the most allowed; 86 copies take 258
  // and, like a 256-byte login, give an empty record.
  EXPECT_TRUE(PackLoginRecord(LoginPair{std::u16string(256, u'a'), u""}, true).empty());
  EXPECT_TRUE(PackLoginRecord(LoginPair{u"me", std::u16string(86, u'\u4e2d')}, true).empty());
}

TEST_F(LoginRecordTest, ADamagedRecordGivesNothing) {
  const std::string stored = PackLoginRecord(LoginPair{u"me", u"secret"}, true);
  // Dropping one byte, an empty input, or flipping bit 0x20 at byte 0, byte 8 or the last byte
  // must each give nothing.
  EXPECT_FALSE(UnpackLoginRecord(stored.substr(0, stored.size() - 1), true));
  EXPECT_FALSE(UnpackLoginRecord("", true));
  for (std::size_t at : {std::size_t(0), std::size_t(8), stored.size() - 1}) {
    std::string damaged = stored;
    damaged[at] ^= 0x20;
    EXPECT_FALSE(UnpackLoginRecord(damaged, true)) << at;
  }
  // The older form is the masked record alone.
  const std::string old = PackMaskedRecord(std::string("\x02\x06") + "mesecret");
  // The current reader refuses the older form, and the older reader takes its two leading bytes as
  // the login and password lengths: 2 gives "me" and 6 gives "secret".
  EXPECT_FALSE(UnpackLoginRecord(old, true));
  std::optional<LoginPair> fromOld = UnpackOldLoginRecord(old, true);
  ASSERT_TRUE(fromOld);
  EXPECT_EQ(fromOld->login, u"me");
  EXPECT_EQ(fromOld->password, u"secret");
}

FtpAccountEntry Entry(std::u16string description, std::u16string host, std::u16string login) {
  FtpAccountEntry e;
  e.description = std::move(description);
  e.account.host = std::move(host);
  e.account.login = std::move(login);
  // Each password is derived from its login, so the saved file can be searched for it to show it
  // is not written in clear.
  e.account.password = u"pw-" + e.account.login;
  return e;
}

class AccountFileTest : public test::PlatformTest {
 protected:
  test::TempDir dir;
};

TEST_F(AccountFileTest, AccountsAndDialogSettingsRoundTripAndLeftoverSectionsGo) {
  FtpAccountList list;
  list.entries = {Entry(u"Work", u"ftp.example.org", u"alice"), Entry(u"\u5bb6", u"10.0.0.2", u"bob"),
                  Entry(u"Third", u"h3", u"carol")};
  FtpAccount& second = list.entries[1].account;
  // Only the second entry leaves the defaults, so each of these values read back shows that the
  // field was really saved.
  second.port = 2121;
  second.sftp = true;
  second.utf8 = true;
  second.passive = false;
  second.serverType = 3;
  second.firewall = FirewallStyle::UserAfterLogon;
  second.firewallHost = u"gate";
  second.firewallLogin = u"\u7f51\u5173";
  second.firewallPassword = u"gpw";
  list.entries[1].subdir = u"/var/www";
  list.index = 1;
  list.sort = 2;
  // A -1 among the column widths must survive the round trip as written.
  list.columns = {100, -1, 80, 60};
  list.closeAfterTransfer = false;
  const std::string path = dir / "ftp2_u.ini";
  ASSERT_TRUE(SaveFtpAccountFile(path, list));

  FtpAccountsLoad load = LoadFtpAccountFile(path, dir / "ftp_u.ini");
  ASSERT_FALSE(load.readFailed);
  EXPECT_FALSE(load.movedFrom);
  const FtpAccountList& got = load.list;
  ASSERT_EQ(got.entries.size(), 3u);
  EXPECT_EQ(got.index, 1);
  EXPECT_EQ(got.sort, 2);
  EXPECT_EQ(got.columns, list.columns);
  EXPECT_FALSE(got.closeAfterTransfer);
  const FtpAccountEntry& e = got.entries[1];
  EXPECT_EQ(e.description, u"\u5bb6");
  EXPECT_EQ(e.subdir, u"/var/www");
  EXPECT_EQ(e.account.host, u"10.0.0.2");
  EXPECT_EQ(e.account.port, 2121);
  EXPECT_TRUE(e.account.sftp && e.account.utf8 && !e.account.passive);
  EXPECT_EQ(e.account.serverType, 3);
  EXPECT_EQ(e.account.firewall, FirewallStyle::UserAfterLogon);
  EXPECT_EQ(e.account.login, u"bob");
  EXPECT_EQ(e.account.password, u"pw-bob");
  EXPECT_EQ(e.account.firewallLogin, u"\u7f51\u5173");
  EXPECT_EQ(e.account.firewallPassword, u"gpw");
  EXPECT_EQ(test::ReadBytes(path).find("pw-bob"), std::string::npos);
  // The file must be readable and writable by its owner only, 0600.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Saving two entries over three must drop the third section: Count becomes 2 and FTP\2 has no
  // Server left.
  list.entries.pop_back();
  ASSERT_TRUE(SaveFtpAccountFile(path, list));
  auto ini = IniStore::Open(path);
  EXPECT_EQ(IniStore::GetInt(ini.get(), u"FTP", u"Count", 0), 2);
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"FTP\\2", u"Server"));
  IniStore::Close(std::move(ini));
}

TEST_F(AccountFileTest, DamagedValuesAreClampedAndABadLoginLeavesItEmpty) {
  const std::string path = dir / "ftp2_u.ini";
  ASSERT_TRUE(IniStore::Edit(path, [](IniBuffer* ini) {
    IniStore::SetInt(ini, u"FTP", u"Count", 2);
    // With Count 2, Index 99 is clamped to the last entry, 1.
    IniStore::SetInt(ini, u"FTP", u"Index", 99);
    // Out-of-range values do not fail the load: Server Type 42 reads back as 4 and Firewall -5 as
    // None.
    IniStore::SetInt(ini, u"FTP\\0", u"Server Type", 42);
    IniStore::SetInt(ini, u"FTP\\0", u"Firewall", -5);
    // A 12-byte blob of 'x' cannot unpack, and a Login Length of 4000 disagrees with a 4-byte
    // blob; entry 0's login and entry 1's password come back empty, and both entries are kept.
    IniStore::SetBlob(ini, u"FTP\\0", u"Login", std::string(12, 'x'));
    IniStore::SetInt(ini, u"FTP\\0", u"Login Length", 12);
    IniStore::SetBlob(ini, u"FTP\\1", u"Login", std::string(4, 'x'));
    IniStore::SetInt(ini, u"FTP\\1", u"Login Length", 4000);
    return true;
  }));
  FtpAccountList list = LoadFtpAccountFile(path, "").list;
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.index, 1);
  EXPECT_EQ(list.entries[0].account.serverType, 4);
  EXPECT_EQ(list.entries[0].account.firewall, FirewallStyle::None);
  EXPECT_TRUE(list.entries[0].account.login.empty());
  EXPECT_TRUE(list.entries[1].account.password.empty());
}

TEST_F(AccountFileTest, CountStopsAtTheFirstMissingSection) {
  const std::string path = dir / "ftp2_u.ini";
  ASSERT_TRUE(IniStore::Edit(path, [](IniBuffer* ini) {
    // Count says 5, but section FTP\2 is missing, so loading stops after two entries and FTP\3 is
    // never read.
    IniStore::SetInt(ini, u"FTP", u"Count", 5);
    IniStore::SetString(ini, u"FTP\\0", u"Server", u"a.example");
    IniStore::SetString(ini, u"FTP\\1", u"Server", u"b.example");
    IniStore::SetString(ini, u"FTP\\3", u"Server", u"after a gap");
    return true;
  }));
  FtpAccountList list = LoadFtpAccountFile(path, "").list;
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[1].account.host, u"b.example");
}

TEST_F(AccountFileTest, TheOlderFileIsMovedOnceWithItsLoginsRewritten) {
  const std::string oldPath = dir / "ftp_u.ini", newPath = dir / "ftp2_u.ini";
  // The older login form has two length bytes, 4 for "dave" and 3 for "pwd", followed by both
  // texts, masked.
  const std::string oldLogin = PackMaskedRecord(std::string("\x04\x03") + "dave" + "pwd");
  ASSERT_TRUE(IniStore::Edit(oldPath, [&](IniBuffer* ini) {
    IniStore::SetInt(ini, u"FTP", u"Count", 1);
    IniStore::SetString(ini, u"FTP\\0", u"Server", u"old.example");
    IniStore::SetBlob(ini, u"FTP\\0", u"Login", oldLogin);
    IniStore::SetInt(ini, u"FTP\\0", u"Login Length", int(oldLogin.size()));
    // FTP\1 lies beyond Count 1, a leftover that must not reach the new file.
    IniStore::SetString(ini, u"FTP\\1", u"Server", u"leftover");
    return true;
  }));
  // The older file starts as 0644; after the move both files must be 0600.
  std::filesystem::permissions(oldPath, std::filesystem::perms(0644));
  FtpAccountsLoad first = LoadFtpAccountFile(newPath, oldPath);
  for (const std::string& p : {oldPath, newPath})
    EXPECT_EQ(std::filesystem::status(p).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600)) << p;
  ASSERT_TRUE(first.movedFrom);
  EXPECT_EQ(*first.movedFrom, oldPath);
  ASSERT_EQ(first.list.entries.size(), 1u);
  EXPECT_EQ(first.list.entries[0].account.login, u"dave");
  EXPECT_EQ(first.list.entries[0].account.password, u"pwd");

  // The second load finds the new file and moves nothing, while the password still reads back from
  // the new file.
  FtpAccountsLoad second = LoadFtpAccountFile(newPath, oldPath);
  EXPECT_FALSE(second.movedFrom);
  ASSERT_EQ(second.list.entries.size(), 1u);
  EXPECT_EQ(second.list.entries[0].account.password, u"pwd");
  auto ini = IniStore::Open(newPath);
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"FTP\\1", u"Server"));
  IniStore::Close(std::move(ini));
}

class RemoteNamesTest : public test::PlatformTest {};

TEST_F(RemoteNamesTest, ParseAndTranslateInBothForms) {
  FtpAccountList list;
  // The first two accounts differ only in the case of host and login.
  list.entries = {Entry(u"a", u"Host.example", u"Me"), Entry(u"b", u"host.example", u"me"),
                  Entry(u"c", u"other", u"you")};
  struct Case {
    const char* name;
    bool ftpV2;
    const char* translated;  // "" when the name is not a remote name of these accounts
  };
  const Case cases[] = {
      {"ftp(0):/a.txt", false, "Me@Host.example:/a.txt"},
      {"ftp(2):/x/y z.c", false, "you@other:/x/y z.c"},
      {"me@HOST.example:/a.txt", true, "ftp(0):/a.txt"},  // shared login and server: the first account
      {"you@other:~/b", true, "ftp(2):~/b"},
      {"ftp(3):/a", false, ""},            // no such account
      {"ftp(00000000001):/a", true, ""},   // more than ten digits
      {"ftp(1x):/a", true, ""},
      {"nobody@other:/a", false, ""},
      {"/home/me/a@b:c.txt", false, ""},  // a local path
      {"plain.txt", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ParsedRemoteName> parsed = ParseRemoteName(c.name, list);
    // A name that does not parse must come back from TranslateRemoteName unchanged; one that
    // parses switches form: with the flag false, ftp(n) becomes login@host, and with it true,
    // login@host becomes ftp(n) using the first matching account.
    EXPECT_EQ(parsed.has_value(), *c.translated != '\0');
    EXPECT_EQ(TranslateRemoteName(c.name, list, c.ftpV2), *c.translated ? c.translated : c.name);
  }
  // A path starting with a slash is not taken as remote, even with an @ and a colon, while
  // login@host:path is.
  EXPECT_FALSE(LooksRemote("/srv/x@y:z"));
  EXPECT_TRUE(LooksRemote("u@h:/p"));
}

TEST_F(RemoteNamesTest, PermissionDigitsAndUploadTargets) {
  // The values are written in hex so each digit reads as an octal mode digit: in "-rwSr-Sr-T",
  // setuid 4, setgid 2 and sticky 1 make 7, then rw- gives 6 and r-- gives 4 twice, since capital
  // letters add no execute bit; "-rw" is too short and gives 0.
  const std::pair<const char*, std::uint32_t> modes[] = {
      {"-rwsr-xr-x", 0x4755}, {"drwxr-xr-x", 0x755}, {"-rw-r--r--", 0x644},
      {"-rwSr-Sr-T", 0x7644}, {"-rwxrwsrwt", 0x3777}, {"-rw", 0x0}};
  for (const auto& [text, value] : modes) EXPECT_EQ(PermissionDigits(text), value) << text;

  // The local file's path below the base folder is kept under the remote folder, with backslashes
  // turned into slashes.
  EXPECT_EQ(UploadTargetPath("/www", "C:\\site\\css\\a.css", "C:\\site"), "/www/css/a.css");
  EXPECT_EQ(UploadTargetPath("/www/", "/home/me/site/css/a.css", "/home/me/site/"), "/www/css/a.css");
  // Names differing in case are different folders here.
  EXPECT_EQ(UploadTargetPath("/www/", "/home/me/Site/css/a.css", "/home/me/site/"), "/www/a.css");
  // "/home/me/sites" is not inside "/home/me/site", so only the file name is kept; an empty base
  // does the same.
  EXPECT_EQ(UploadTargetPath("/www", "/home/me/sites/a.css", "/home/me/site"), "/www/a.css");
  EXPECT_EQ(UploadTargetPath("/www", "/tmp/b.txt", ""), "/www/b.txt");
}

}  // namespace
}  // namespace kastrell
