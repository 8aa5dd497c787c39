// The SFTP client against OpenSSH's own sftp-server on a pipe (the real
// server side of the protocol, without the SSH layer), and against a small
// scripted server for the answers a real one does not give: short DATA,
// wrong ids, oversized packets, versions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "remote/SftpClient.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// The fixture skips every server test when this file is not executable.
constexpr const char* kSftpServer = "/usr/lib/openssh/sftp-server";

// A channel to a child sftp-server through two pipes, in a folder of its own.
class PipeChannel final : public SftpChannel {
 public:
  // The parent writes to toChild[1], which the child reads as stdin, and reads from fromChild[0],
  // which the child writes as stdout. If either pipe fails the descriptors stay -1, so Send and
  // Receive fail. The child changes into the folder so that relative paths and "." start there,
  // and exits with 127 if that or the exec fails, which the parent sees as an end of stream.
  explicit PipeChannel(const std::string& folder) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      if (chdir(folder.c_str()) != 0) _exit(127);
      // The options send sftp-server's log to stderr at its quietest level, so nothing but
      // protocol reaches stdout.
      execl(kSftpServer, kSftpServer, "-e", "-l", "QUIET", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent closes the child's ends so that the child's exit ends the stream here instead of
    // leaving a writer open.
    close(toChild[0]);
    close(fromChild[1]);
    out_ = toChild[1];
    in_ = fromChild[0];
  }
  // Closing the write end first gives sftp-server end of input so it exits; waitpid then reaps it,
  // and it would block if the order were reversed.
  ~PipeChannel() override {
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Send(std::string_view bytes) override {
    // write may take fewer bytes than given, so the loop continues from where it stopped.
    while (!bytes.empty()) {
      ssize_t n = write(out_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(std::size_t(n));
    }
    return true;
  }
  // One read of at most 64 KiB hands back whatever has arrived, which may be part of a packet or
  // several; 0 or an error ends the stream.
  bool Receive(std::string& bytes) override {
    char buffer[65536];
    ssize_t n = read(in_, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytes.assign(buffer, std::size_t(n));
    return true;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};

// The same seed gives the same bytes, so a failing size can be repeated.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

class SftpServerTest : public test::PlatformTest {
 protected:
  // The skip comes before anything is started; Init then has to settle on protocol version 3, the
  // one sftp-server speaks.
  void SetUp() override {
    if (access(kSftpServer, X_OK) != 0) GTEST_SKIP() << "no " << kSftpServer;
    channel = std::make_unique<PipeChannel>(dir.Path());
    client = std::make_unique<SftpClient>(*channel, true);
    std::uint32_t version = 0;
    ASSERT_TRUE(client->Init(version));
    EXPECT_EQ(version, 3u);
  }
  std::u16string Remote(const std::string& name) { return Utf(dir / name); }
  // Each byte becomes one char16_t, which is right only for ASCII paths such as the temporary
  // folder's.
  static std::u16string Utf(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  test::TempDir dir;
  std::unique_ptr<PipeChannel> channel;
  std::unique_ptr<SftpClient> client;
};

TEST_F(SftpServerTest, UploadAndDownloadRoundTripThroughManyRequestsInFlight) {
  // The sizes are many blocks with a partial last one, exactly one block, a single byte and an
  // empty file; seeding with the size gives each its own content.
  for (std::size_t size : {std::size_t(5 * 1048576 + 123), std::size_t(kSftpBlock), std::size_t(1), std::size_t(0)}) {
    SCOPED_TRACE(size);
    const std::string bytes = RandomBytes(size, unsigned(size));
    const std::string local = dir.Write("local.bin", bytes);
    std::int64_t sent = 0, received = 0;
    // The callbacks' amounts must add up to the file size in each direction.
    ASSERT_TRUE(client->Upload(local, Remote("remote.bin"), [&](std::int64_t n) { sent += n; }));
    EXPECT_EQ(test::ReadBytes(dir / "remote.bin"), bytes);
    ASSERT_TRUE(client->Download(Remote("remote.bin"), dir / "back.bin", [&](std::int64_t n) { received += n; }));
    EXPECT_EQ(test::ReadBytes(dir / "back.bin"), bytes);
    EXPECT_EQ(sent, std::int64_t(size));
    EXPECT_EQ(received, std::int64_t(size));
  }
  // An upload replaces a longer file whole.
  dir.Write("short.txt", "ab");
  dir.Write("long.txt", "a much longer text");
  // Uploading the 2-byte file over the 18-byte one must shorten it, not overwrite only its start.
  ASSERT_TRUE(client->Upload(dir / "short.txt", Remote("long.txt")));
  EXPECT_EQ(test::ReadBytes(dir / "long.txt"), "ab");
}

// The expected order is by bytes, so "B" precedes "a". A link to a folder lists as a folder, while
// a link to a file does not.
TEST_F(SftpServerTest, ListingIsSortedWithLinkedDirectoriesMarked) {
  std::filesystem::create_directory(dir / "list");
  dir.Write("list/B", "12345");
  dir.Write("list/a", "");
  std::filesystem::create_directory(dir / "list/sub");
  std::filesystem::create_directory_symlink(dir / "list/sub", dir / "list/to-sub");
  std::filesystem::create_symlink(dir / "list/a", dir / "list/to-a");
  std::vector<RemoteDirEntry> entries;
  ASSERT_TRUE(client->ListDirectory(Remote("list"), entries));
  std::vector<std::u16string> names;
  for (const RemoteDirEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"a", u"sub", u"to-a", u"to-sub"}));
  EXPECT_EQ(entries[0].size, 5);
  EXPECT_EQ(entries[0].permissions.substr(0, 1), u"-");
  EXPECT_TRUE(entries[2].IsDirectory());
  EXPECT_EQ(entries[2].permissions[0], u'd');
  EXPECT_FALSE(entries[3].IsDirectory());
  EXPECT_TRUE(entries[4].IsDirectory());
  // index holds the entry's position after sorting.
  EXPECT_EQ(entries[4].index, 4);

  RemoteDirEntry one;
  ASSERT_TRUE(client->StatFile(Remote("list/B"), one));
  EXPECT_EQ(one.size, 5);
}

TEST_F(SftpServerTest, FolderAndFileOperationsAndTheirFailures) {
  ASSERT_TRUE(client->MakeDirectory(Remote("made")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "made"));
  EXPECT_TRUE(client->OpenDirectoryCheck(Remote("made")));
  dir.Write("made/f.txt", "x");
  ASSERT_TRUE(client->Rename(Remote("made/f.txt"), Remote("made/g.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir / "made/g.txt"));
  // The mode is set directly first, so that the change made by ChangeMode is visible.
  chmod((dir / "made/g.txt").c_str(), 0755);
  ASSERT_TRUE(client->ChangeMode(Remote("made/g.txt"), u"644", 0x81ED));
  struct stat st {};
  ASSERT_EQ(stat((dir / "made/g.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_TRUE(client->ChangeMode(Remote("made/g.txt"), u"4755", 0x81A4));
  ASSERT_EQ(stat((dir / "made/g.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  // Malformed mode texts fail in the client before any request is sent.
  for (const char16_t* bad : {u"9x", u"", u"12345"})
    EXPECT_FALSE(client->ChangeMode(Remote("made/g.txt"), bad, 0x81ED)) << "not sent";
  EXPECT_FALSE(client->RemoveDirectory(Remote("made")));                 // not empty
  ASSERT_TRUE(client->Remove(Remote("made/g.txt")));
  ASSERT_TRUE(client->RemoveDirectory(Remote("made")));

  // A failed request leaves the server's status name in LastReply.
  EXPECT_FALSE(client->Remove(Remote("missing")));
  EXPECT_EQ(client->LastReply(), u"NO_SUCH_FILE");
  // A failed download creates no local file.
  EXPECT_FALSE(client->Download(Remote("missing"), dir / "not-made"));
  EXPECT_FALSE(std::filesystem::exists(dir / "not-made"));
  EXPECT_FALSE(client->OpenDirectoryCheck(Remote("missing")));
  // Status failures leave the session usable; only protocol faults mark it broken.
  EXPECT_FALSE(client->Broken());
  std::u16string canonical;
  // "." resolves against the child's working folder; canonical removes any links in the temporary
  // path so the two texts compare equal.
  ASSERT_TRUE(client->RealPath(u".", canonical));
  EXPECT_EQ(canonical, Utf(std::filesystem::canonical(dir.Path()).string()));
}

// A server in the test: answers OPEN, FSTAT, READ and CLOSE from a text,
// with the faults a test asks for.
class ScriptedServer final : public SftpChannel {
 public:
  std::string content;
  std::size_t shortReads = 0;  // DATA of at most this many bytes (0: as asked)
  bool wrongId = false;
  bool noSize = false;    // FSTAT without the size
  bool hugeLength = false;
  int version = 3;
  bool closed = false;

  // Bytes accumulate until a whole packet (a 4-byte big-endian length, then that many bytes) is
  // present; each whole packet is answered at once, and a partial one waits for the next Send.
  bool Send(std::string_view bytes) override {
    pending_ += bytes;
    while (pending_.size() >= 4) {
      const std::uint32_t length = U32(pending_, 0);
      if (pending_.size() < 4 + length) break;
      Answer(pending_.substr(4, length));
      pending_.erase(0, 4 + length);
    }
    return true;
  }
  // All queued answers are handed over in one piece; nothing queued, or a closed channel, reports
  // the end of the stream.
  bool Receive(std::string& bytes) override {
    if (out_.empty() || closed) return false;
    bytes.swap(out_);
    out_.clear();
    return true;
  }

 private:
  static std::uint32_t U32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
  }
  static void Put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
  }
  // The length covers the type byte, the 4-byte id and the body, hence 5 plus the body. hugeLength
  // claims 0x7FFFFFFF bytes instead, and wrongId answers with the next id.
  void Reply(std::uint8_t type, std::uint32_t id, const std::string& body) {
    std::string packet;
    Put32(packet, hugeLength ? 0x7FFFFFFF : std::uint32_t(5 + body.size()));
    packet.push_back(char(type));
    Put32(packet, wrongId ? id + 1 : id);
    out_ += packet + body;
  }
  void Answer(std::string_view request) {
    const std::uint8_t type = static_cast<std::uint8_t>(request[0]);
    const std::uint32_t id = U32(request, 1);
    std::string body;
    switch (type) {
      case 1:  // INIT: VERSION carries the version where the id stands
        // The reply to INIT replaces anything queued, and it has no id field.
        out_.clear();
        Put32(out_, 5);
        out_.push_back(char(2));
        Put32(out_, std::uint32_t(version));
        return;
      case 3:  // OPEN
        // The handle is the 1-byte string "h", which fixes where READ's later fields sit.
        Put32(body, 1);
        body += "h";
        return Reply(102, id, body);
      case 8:  // FSTAT: the size
        // Attribute flags 0 say that no attributes follow, so the client learns no size.
        if (noSize) {
          Put32(body, 0);
          return Reply(105, id, body);
        }
        // Flags 1 announce a size, sent as a 64-bit value in two words with the high word 0.
        Put32(body, 1);
        Put32(body, 0);
        Put32(body, std::uint32_t(content.size()));
        return Reply(105, id, body);
      case 5: {  // READ handle offset length
        // The offset starts at byte 10: type 1 + id 4 + handle length 4 + "h" 1. Its two words are
        // at 10 and 14, and the requested length is at 18.
        const std::uint64_t offset = (std::uint64_t(U32(request, 10)) << 32) | U32(request, 14);
        std::uint32_t length = U32(request, 18);
        if (offset >= content.size()) {
          // At or past the end the answer is STATUS with code 1, SFTP's end-of-file status.
          Put32(body, 1);
          return Reply(101, id, body);
        }
        // With shortReads 1000, a request for more gets at most 1000 bytes and must be asked again
        // for the rest.
        if (shortReads) length = std::uint32_t(std::min<std::size_t>(length, shortReads));
        const std::string data = content.substr(offset, length);
        Put32(body, std::uint32_t(data.size()));
        return Reply(103, id, body + data);
      }
      default:  // CLOSE and the rest: OK
        Put32(body, 0);
        return Reply(101, id, body);
    }
  }

  // pending_ holds a request not yet complete; out_ holds answers not yet received.
  std::string pending_, out_;
};

class SftpScriptedTest : public test::PlatformTest {
 protected:
  test::TempDir dir;
};

// 3 blocks plus 17 bytes forces a partial last block. Without a size the client must read until
// end of file, and short answers must be followed by requests for the rest, in all four
// combinations.
TEST_F(SftpScriptedTest, AFileIsReadToItsEndWhateverTheSizeSaidAndShortAnswersAreAskedAgain) {
  for (bool noSize : {false, true}) {
    for (std::size_t shortReads : {std::size_t(0), std::size_t(1000)}) {
      SCOPED_TRACE(testing::Message() << "no size " << noSize << ", short " << shortReads);
      ScriptedServer server;
      server.content = RandomBytes(3 * kSftpBlock + 17, 7);
      server.shortReads = shortReads;
      server.noSize = noSize;
      SftpClient client(server, true);
      ASSERT_TRUE(client.Download(u"/f", dir / "f"));
      EXPECT_EQ(test::ReadBytes(dir / "f"), server.content);
    }
  }
}

TEST_F(SftpScriptedTest, AHostileServerBreaksTheSessionInsteadOfHangingOrCrashing) {
  // Fault 0 answers with wrong ids, 1 claims an oversized packet, 2 closes the channel; each must
  // make Download fail and mark the session broken.
  for (int fault = 0; fault < 3; ++fault) {
    SCOPED_TRACE(fault);
    ScriptedServer server;
    server.content = "data";
    server.wrongId = fault == 0;
    server.hugeLength = fault == 1;
    server.closed = fault == 2;
    SftpClient client(server, true);
    EXPECT_FALSE(client.Download(u"/f", dir / "f"));
    EXPECT_TRUE(client.Broken());
  }
  // Versions 4 and 6 are refused with one InitError; a channel closed before any answer gives
  // another.
  for (int version : {4, 6}) {
    ScriptedServer server;
    server.version = version;
    SftpClient client(server, true);
    std::uint32_t got = 0;
    EXPECT_FALSE(client.Init(got));
    EXPECT_EQ(client.InitError(), 21679);
  }
  ScriptedServer silent;
  silent.closed = true;
  SftpClient client(silent, true);
  std::uint32_t got = 0;
  EXPECT_FALSE(client.Init(got));
  EXPECT_EQ(client.InitError(), 21678);
}

}  // namespace
}  // namespace kastrell
