// The SSH transport's logic without a connection: known answers of the
// primitives (RFC 2202, 4231, 7748, 8032, 2409), the checks of server values,
// the field reader, the packet codec of every cipher and MAC, negotiation,
// and the known-hosts record.
#include <gtest/gtest.h>

#include "app/UserValues.h"
#include "platform/StringIds.h"
#include "remote/SshCrypto.h"
#include "remote/SshHostKeys.h"
#include "remote/SshKex.h"
#include "remote/SshPacket.h"
#include "remote/SshWire.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Checks the SSH transport's logic on fixed inputs, with no connection. Hashes and key agreement
// are compared with known answers. Server values and host key blobs are run through the checks
// that refuse them. The wire reader, packet codec and negotiation are fed hand-built bytes. Inputs
// are built with SshWriter and parsed by the code under test, so each encoding is used in both
// directions. H turns a hex literal into raw bytes, and results are compared back through ToHex.
// The known-hosts part writes to a UserValues file in a temporary directory, then damages a stored
// record and checks that Find treats it as absent.
std::string H(std::string_view hex) { return FromHex(hex); }

// Each case pairs a hash with a key, data and the expected MAC in lowercase hex. The data string
// is printed on failure to name the case. The 131-byte key in the last case is longer than the
// SHA-256 block, so it takes the hash-the-key-first path.
TEST(SshCrypto, HmacKnownAnswers) {
  struct Case {
    SshHash hash;
    std::string key, data, mac;
  } cases[] = {
      // RFC 2202 test cases 1 and 2.
      {SshHash::Sha1, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {SshHash::Sha1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      // RFC 4231 test cases 1 and 2.
      {SshHash::Sha256, std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {SshHash::Sha256, "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {SshHash::Sha512, std::string(20, '\x0b'), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      // RFC 4231 test case 6: a key longer than the block.
      {SshHash::Sha256, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHex(Hmac(c.hash, c.key, c.data)), c.mac) << c.data;
}

// Both public keys are derived from the private scalars. Each side then combines its own private
// scalar with the other's public key, and both must reach the same published secret.
TEST(SshCrypto, X25519KnownAnswersAndZeroSecret) {
  // RFC 7748 section 6.1.
  const std::string alice = H("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const std::string bob = H("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  std::string alicePublic, bobPublic, k1, k2;
  ASSERT_TRUE(X25519Public(alice, alicePublic));
  ASSERT_TRUE(X25519Public(bob, bobPublic));
  EXPECT_EQ(ToHex(alicePublic), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(ToHex(bobPublic), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  ASSERT_TRUE(X25519Shared(alice, bobPublic, k1));
  ASSERT_TRUE(X25519Shared(bob, alicePublic, k2));
  EXPECT_EQ(ToHex(k1), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  EXPECT_EQ(k1, k2);
  // Low-order points give an all-zero secret, refused; so is a short key.
  std::string k;
  EXPECT_FALSE(X25519Shared(alice, std::string(32, '\0'), k));
  EXPECT_FALSE(X25519Shared(alice, H("0100000000000000000000000000000000000000000000000000000000000000"), k));
  EXPECT_FALSE(X25519Shared(alice, std::string(31, '\x09'), k));
}

TEST(SshCrypto, Ed25519KnownAnswers) {
  // RFC 8032 section 7.1, tests 1 and 2.
  const std::string pk1 = H("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string sig1 = H(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
      "4655141438e7a100b");
  const std::string pk2 = H("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
  const std::string sig2 = H(
      "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
      "eb00d291612bb0c00");
  EXPECT_TRUE(VerifyEd25519(pk1, sig1, ""));
  EXPECT_TRUE(VerifyEd25519(pk2, sig2, H("72")));
  // Changing the one-byte message from 0x72 to 0x73 must fail verification.
  EXPECT_FALSE(VerifyEd25519(pk2, sig2, H("73")));
  // A valid signature checked against the wrong public key must also fail.
  EXPECT_FALSE(VerifyEd25519(pk1, sig2, H("72")));

  // Through the host key blob: the signature must name the negotiated algorithm.
  SshWriter blob;
  // A host key blob is the algorithm name as a string, followed by the raw key as a string.
  blob.String("ssh-ed25519").String(pk2);
  SshHostKey key;
  ASSERT_TRUE(ParseHostKey(blob.Bytes(), key));
  // An Ed25519 key always reports 256 bits, whatever its bytes.
  EXPECT_EQ(key.bits, 256);
  SshWriter sig;
  sig.String("ssh-ed25519").String(sig2);
  // The signature blob has the same shape as the key blob (name, then raw signature).
  // VerifyHostSignature also takes the negotiated algorithm name to compare against it.
  EXPECT_TRUE(VerifyHostSignature(key, "ssh-ed25519", sig.Bytes(), H("72")));
  SshWriter misnamed;
  misnamed.String("ssh-rsa").String(sig2);
  // The signature bytes are valid, but the blob names ssh-rsa while ssh-ed25519 was negotiated, so
  // it is refused.
  EXPECT_FALSE(VerifyHostSignature(key, "ssh-ed25519", misnamed.Bytes(), H("72")));
  // An Ed25519 key is described as 0x followed by the hex of its 32 bytes. DescriptionKeyType
  // recovers the type from that text alone.
  EXPECT_EQ(KeyDescription(key), "0x" + ToHex(pk2));
  EXPECT_EQ(DescriptionKeyType(KeyDescription(key)), "ssh-ed25519");
}

TEST(SshCrypto, Rfc2409PrimeAndServerValueChecks) {
  const std::string oakley2 =
      "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b22514a08798e3404ddef9519b3cd3a43"
      "1b302b0a6df25f14374fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b0bff5cb6f406b7edee386bfb5a899fa5ae9f24117c4b"
      "1fe649286651ece65381ffffffffffffffff";
  EXPECT_EQ(ToHex(Rfc2409Group2Prime()), oakley2);
  // BitLength counts significant bits, so the group 14 prime measures exactly 2048.
  EXPECT_EQ(BitLength(Rfc3526Group14Prime()), 2048u);

  const std::string p(Rfc2409Group2Prime());
  std::string x, e, k1, k2, y, f;
  // The generator is passed as one big-endian byte with value 2. DhGenerate returns the private
  // exponent in x and the public value in e.
  ASSERT_TRUE(DhGenerate(p, "\x02", x, e));
  ASSERT_TRUE(DhGenerate(p, "\x02", y, f));
  // Each side combines its own private value with the other's public value, and the two results
  // must agree.
  ASSERT_TRUE(DhShared(p, x, f, k1));
  ASSERT_TRUE(DhShared(p, y, e, k2));
  EXPECT_EQ(k1, k2);
  // A value given with leading zero bytes is the same number.
  ASSERT_TRUE(DhShared(p, x, std::string(3, '\0') + f, k2));
  EXPECT_EQ(k1, k2);
  // f must lie strictly between 1 and p - 1.
  std::string pMinus1 = p;
  // The prime ends in 0xff, so lowering the last byte to 0xfe gives p - 1 with no borrow.
  pMinus1.back() = char(pMinus1.back() - 1);
  // Empty, a single zero byte, 1, p - 1 and p all lie outside the open range (1, p - 1).
  for (const std::string& bad : {std::string(), std::string("\x00", 1), std::string("\x01"), pMinus1, p})
    EXPECT_FALSE(DhShared(p, x, bad, k1)) << ToHex(bad);
  // An unfit group: g of 1 or p - 1, an even or small p.
  EXPECT_FALSE(DhGenerate(p, "\x01", x, e));
  EXPECT_FALSE(DhGenerate(p, pMinus1, x, e));
  // The first 64 bytes of p form a far smaller number, which is refused as a group modulus.
  EXPECT_FALSE(DhGenerate(p.substr(0, 64), "\x02", x, e));
  std::string even = p;
  // Clearing the lowest bit of the last byte makes p even.
  even.back() = char(even.back() & 0xFE);
  EXPECT_FALSE(DhGenerate(even, "\x02", x, e));
}

TEST(SshCrypto, HostKeyBlobsAreChecked) {
  // Builds an ssh-rsa blob: a three-byte exponent mpint, then a modulus of the given byte length
  // filled with 0xc5.
  const auto rsa = [](std::size_t modulusBytes) {
    SshWriter w;
    w.String("ssh-rsa").Mpint(std::string("\x01\x00\x01", 3)).Mpint(std::string(modulusBytes, '\xc5'));
    return w.Bytes();
  };
  SshHostKey key;
  EXPECT_TRUE(ParseHostKey(rsa(128), key));
  // 128 modulus bytes give 128 × 8 = 1024 bits.
  EXPECT_EQ(key.bits, 1024);
  EXPECT_EQ(DescriptionKeyType(KeyDescription(key)), "ssh-rsa");
  // 127 bytes give 1016 bits, which is under the limit.
  EXPECT_FALSE(ParseHostKey(rsa(127), key)) << "RSA keys under 1024 bits are refused";
  EXPECT_FALSE(ParseHostKey(rsa(128) + "x", key)) << "trailing bytes";
  // 40 bytes cut the blob off inside a field, so a length runs past the end.
  EXPECT_FALSE(ParseHostKey(rsa(128).substr(0, 40), key)) << "cut short";
  SshWriter unknown;
  unknown.String("ssh-foo").String(std::string(32, 'a'));
  // An unknown algorithm name is refused even though the blob is well formed.
  EXPECT_FALSE(ParseHostKey(unknown.Bytes(), key));
  // A DSS signature that is not 40 bytes is refused before any check.
  SshWriter dss;
  // The DSS blob holds four mpints in order: a 128-byte value, a 20-byte value, then 2 and 3.
  dss.String("ssh-dss").Mpint(std::string(128, '\xc5')).Mpint(std::string(20, '\xc5')).Mpint("\x02").Mpint("\x03");
  ASSERT_TRUE(ParseHostKey(dss.Bytes(), key));
  EXPECT_EQ(DescriptionKeyType(KeyDescription(key)), "ssh-dss");
  SshWriter sig;
  sig.String("ssh-dss").String(std::string(41, '\x01'));
  // The signature field holds 41 bytes, one more than the required 40.
  EXPECT_FALSE(VerifyHostSignature(key, "ssh-dss", sig.Bytes(), "data"));
}

TEST(SshWire, ReaderChecksEveryLength) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"string longer than the rest", std::string("\x00\x00\x00\x05" "abc", 7)},
      {"huge string length", std::string("\xff\xff\xff\xff" "abc", 7)},
      {"cut uint32", std::string("\x00\x00", 2)},
      {"negative mpint", std::string("\x00\x00\x00\x01\x80", 5)},
  };
  // Each case is read as an mpint. Every kind of damage must leave the reader failed, with Left()
  // reporting zero bytes remaining.
  for (const Case& c : cases) {
    SshReader r(c.bytes);
    r.Mpint();
    EXPECT_FALSE(r.Ok()) << c.name;
    EXPECT_EQ(r.Left(), 0u) << c.name;
  }
  const std::string negativeBytes("\x00\x00\x00\x01\x80", 5);
  SshReader negative(negativeBytes);
  // Reading the mpint 0x80 fails, but Negative() still reports that the rejected value had its
  // sign bit set.
  negative.Mpint();
  EXPECT_TRUE(negative.Negative());
  SshWriter w;
  // Worked encoding: the leading zeros of 00 00 80 01 are dropped, then one zero is put back
  // because 0x80 has its top bit set, giving length 3 and bytes 00 80 01. The empty mpint is
  // length 0. The name list joins "a" and "b,c" with a comma into the 5 bytes "a,b,c", with no
  // escaping.
  w.Mpint(std::string("\x00\x00\x80\x01", 4)).Mpint("").NameList({"a", "b,c"});
  EXPECT_EQ(ToHex(w.Bytes()), "00000003008001" "00000000" "00000005612c622c63");
}

// Seals the payload with a codec that has no keys, at sequence number 0, giving an unencrypted
// packet. EXPECT rather than ASSERT is used because the helper returns a value.
std::string PacketOf(std::string_view payload) {
  SshPacketCodec plain;
  std::string out;
  EXPECT_TRUE(plain.Seal(payload, 0, out));
  return out;
}

// A hand-made unencrypted packet: length, padding length, payload, padding.
std::string RawPacket(std::uint32_t length, std::uint8_t padding, std::string_view rest) {
  SshWriter w;
  // Writes the fields verbatim with no checks, so the tests can describe headers the codec must
  // refuse.
  w.Uint32(length).Byte(padding).Raw(rest);
  return w.Bytes();
}

TEST(SshPacket, UnencryptedLengthsAreChecked) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length 0", RawPacket(0, 4, std::string(11, 'x'))},
      {"length above 34996", RawPacket(34997 + 7, 4, std::string(64, 'x'))},
      {"length not block-aligned", RawPacket(13, 4, std::string(20, 'x'))},
      {"padding under 4", RawPacket(12, 3, std::string(20, 'x'))},
      {"padding leaves no payload", RawPacket(12, 11, std::string(20, 'x'))},
      {"padding past the packet", RawPacket(12, 200, std::string(20, 'x'))},
  };
  for (const Case& c : cases) {
    SshPacketCodec codec;
    std::size_t used = 0;
    std::string payload;
    int error = 0;
    // Every malformed header, whichever rule it breaks, fails with the single kSshBadPacketSize
    // error.
    EXPECT_EQ(codec.Open(c.bytes, 0, used, payload, error), OpenStatus::Failed) << c.name;
    EXPECT_EQ(error, int(ids::kSshBadPacketSize)) << c.name;
  }
  // A whole packet, fed a byte at a time.
  const std::string packet = PacketOf("\x05hello");
  SshPacketCodec codec;
  std::size_t used = 0;
  std::string payload;
  int error = 0;
  // Every proper prefix, from the empty view to one byte short, must report NeedMore rather than
  // Failed.
  for (std::size_t n = 0; n < packet.size(); ++n)
    ASSERT_EQ(codec.Open(std::string_view(packet).substr(0, n), 0, used, payload, error), OpenStatus::NeedMore) << n;
  // The trailing "next" bytes stay unread: used covers the packet alone, so a caller can slice the
  // following packet from the same buffer.
  ASSERT_EQ(codec.Open(packet + "next", 0, used, payload, error), OpenStatus::Packet);
  EXPECT_EQ(payload, "\x05hello");
  EXPECT_EQ(used, packet.size());
}

// Fills the cipher key, IV and MAC key with fixed bytes, sized for the chosen algorithms. A sealer
// and an opener built from the same arguments therefore share keys.
SshDirectionKeys KeysFor(SshCipher cipher, SshMac mac) {
  SshDirectionKeys k;
  k.cipher = cipher;
  k.mac = mac;
  k.key = std::string(CipherKeySize(cipher), '\x11');
  k.iv = std::string(CipherIvSize(cipher), '\x22');
  k.macKey = std::string(MacKeySize(mac), '\x33');
  return k;
}

TEST(SshPacket, EveryCipherAndMacRoundTripsAndRefusesTampering) {
  struct Case {
    SshCipher cipher;
    SshMac mac;
  } cases[] = {{SshCipher::Aes128Gcm, SshMac::None},     {SshCipher::Aes256Gcm, SshMac::None},
               {SshCipher::Aes128Ctr, SshMac::HmacSha256}, {SshCipher::Aes256Ctr, SshMac::HmacSha512},
               {SshCipher::TripleDesCbc, SshMac::HmacSha1}};
  // The payloads are 1 byte, 1000 bytes, and 32768 + 9 = 32777 bytes.
  const std::string payloads[] = {"\x5e", std::string(1000, 'a'), std::string(32768 + 9, '\x5e')};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cipher));
    SshPacketCodec sealer, opener;
    // The second argument picks the direction: true for the sealing side, false for the opening
    // side.
    ASSERT_TRUE(sealer.SetKeys(KeysFor(c.cipher, c.mac), true));
    ASSERT_TRUE(opener.SetKeys(KeysFor(c.cipher, c.mac), false));
    std::string stream;
    // Sealing numbers the packets from 7 upward. Opening restarts at 7 so each packet is checked
    // under the same number it was sealed with.
    std::uint32_t seq = 7;
    for (const std::string& p : payloads) ASSERT_TRUE(sealer.Seal(p, seq++, stream));
    seq = 7;
    std::size_t at = 0;
    for (const std::string& p : payloads) {
      std::size_t used = 0;
      std::string payload;
      int error = 0;
      ASSERT_EQ(opener.Open(std::string_view(stream).substr(at), seq++, used, payload, error), OpenStatus::Packet);
      EXPECT_EQ(payload, p);
      // Advancing by used starts the next Open at the next packet. The final check confirms that
      // nothing was left over or skipped.
      at += used;
    }
    EXPECT_EQ(at, stream.size());

    // One flipped bit in the last byte (MAC or tag), or a wrong sequence number.
    for (int variant = 0; variant < 2; ++variant) {
      SshPacketCodec s, o;
      ASSERT_TRUE(s.SetKeys(KeysFor(c.cipher, c.mac), true));
      ASSERT_TRUE(o.SetKeys(KeysFor(c.cipher, c.mac), false));
      std::string packet;
      ASSERT_TRUE(s.Seal("\x5ehello", 1, packet));
      if (variant == 0) packet.back() = char(packet.back() ^ 1);
      std::size_t used = 0;
      std::string payload;
      int error = 0;
      const OpenStatus status = o.Open(packet, variant == 0 ? 1 : 2, used, payload, error);
      if (CipherIsAead(c.cipher) && variant == 1) {
        // The sequence number is not part of the GCM nonce; the counter is.
        EXPECT_EQ(status, OpenStatus::Packet);
      } else {
        EXPECT_EQ(status, OpenStatus::Failed);
        EXPECT_EQ(error, int(ids::kSshBadMac));
      }
    }
  }
}

TEST(SshKex, NegotiationPicksTheClientsFirstCommonName) {
  SshProposal server;
  server.lists[SshProposal::Kex] = {"diffie-hellman-group1-sha1", "diffie-hellman-group-exchange-sha1"};
  server.lists[SshProposal::HostKey] = {"ssh-rsa", "ssh-dss"};
  server.lists[SshProposal::CipherCs] = server.lists[SshProposal::CipherSc] = {"3des-cbc"};
  server.lists[SshProposal::MacCs] = server.lists[SshProposal::MacSc] = {"hmac-md5", "hmac-sha1"};
  server.lists[SshProposal::CompCs] = server.lists[SshProposal::CompSc] = {"none", "zlib"};
  SshAlgorithms chosen;
  std::string list;
  // Negotiate returns 0 on success. On failure it returns an error id.
  ASSERT_EQ(Negotiate(ClientProposal(), server, chosen, list), 0);
  EXPECT_EQ(chosen.kex, "diffie-hellman-group1-sha1");
  // The server lists ssh-rsa first, yet ssh-dss wins, so only the client's order decides.
  EXPECT_EQ(chosen.hostKey, "ssh-dss");
  EXPECT_EQ(chosen.cipher[0], "3des-cbc");
  EXPECT_EQ(chosen.mac[1], "hmac-sha1");
  // A stored RSA key puts the RSA algorithms first.
  ASSERT_EQ(Negotiate(ClientProposal("ssh-rsa"), server, chosen, list), 0);
  EXPECT_EQ(chosen.hostKey, "ssh-rsa");

  struct Case {
    SshProposal::Slot slot;
    int failure;
  } cases[] = {{SshProposal::Kex, int(ids::kSshNoKexAlgorithm)},
               {SshProposal::HostKey, int(ids::kSshNoHostKeyAlgorithm)},
               {SshProposal::CipherSc, int(ids::kSshNoCipher)},
               {SshProposal::MacCs, int(ids::kSshNoMac)},
               {SshProposal::CompSc, int(ids::kSshNoCompression)}};
  // Each case replaces one slot with names the client lacks. The failure id must match that slot,
  // and list must receive the server's list for that slot joined by commas.
  for (const Case& c : cases) {
    SshProposal s = server;
    s.lists[c.slot] = {"foo", "bar"};
    EXPECT_EQ(Negotiate(ClientProposal(), s, chosen, list), c.failure) << c.slot;
    EXPECT_EQ(list, "foo,bar");
  }
  // AES-GCM needs no MAC, whatever the MAC lists say.
  SshProposal gcm = server;
  gcm.lists[SshProposal::CipherCs] = gcm.lists[SshProposal::CipherSc] = {"aes256-gcm@openssh.com"};
  gcm.lists[SshProposal::MacCs] = gcm.lists[SshProposal::MacSc] = {"umac-64@openssh.com"};
  // The server offers only a MAC the client does not know. Negotiation still succeeds, with an
  // empty MAC name, because a GCM cipher was chosen.
  ASSERT_EQ(Negotiate(ClientProposal(), gcm, chosen, list), 0);
  EXPECT_EQ(chosen.mac[0], "");
  // The KEXINIT round trip, and a cut KEXINIT.
  SshProposal parsed;
  const std::string init = BuildKexInit(ClientProposal());
  // Building and parsing a KEXINIT must give back the same lists. Dropping 3 bytes must make
  // parsing fail.
  ASSERT_TRUE(ParseKexInit(init, parsed));
  EXPECT_EQ(parsed.lists, ClientProposal().lists);
  EXPECT_FALSE(ParseKexInit(init.substr(0, init.size() - 3), parsed));
}

TEST(SshKex, KeysAreExtendedByHashingWhatCameBefore) {
  const std::string k = "\x00\x00\x00\x01\x05", h(32, 'h'), sid(32, 's');
  // Asks for 48 bytes. Each SHA-1 block is 20 bytes, so three blocks (60 bytes) are needed and the
  // result is cut to 48. The shared secret here is the mpint encoding of 5.
  const std::string key = DeriveKey(SshHash::Sha1, k, h, 'C', sid, 48);
  const std::string k1 = Digest(SshHash::Sha1, k + h + "C" + sid);
  const std::string k2 = Digest(SshHash::Sha1, k + h + k1);
  const std::string k3 = Digest(SshHash::Sha1, k + h + k1 + k2);
  EXPECT_EQ(key, (k1 + k2 + k3).substr(0, 48));
}

// Runs on PlatformTest, so UserValues and the known-hosts store have their platform setup.
class SshHostKeys : public test::PlatformTest {};

TEST_F(SshHostKeys, RecordRoundTripAndDamage) {
  // Two comma-separated hex numbers, the second 768 digits long.
  const std::string description = "0x010001,0x" + std::string(768, 'c');
  const std::string record = EncodeHostKeyRecord(description);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(DecodeHostKeyRecord(record), description);
  std::string flipped = record;
  flipped[10] = char(flipped[10] ^ 0x40);
  std::string seed = record;
  seed[0] = char(seed[0] ^ 1);
  std::string length = record;
  length[4] = char(length[4] + 1);
  // Each damaged form must fail to decode: a bit flipped at byte 10, the low bit flipped at byte
  // 0, byte 4 incremented, the last byte dropped, or a short unrelated string.
  for (const std::string& bad : {flipped, seed, length, record.substr(0, record.size() - 1), std::string("abc")})
    EXPECT_FALSE(DecodeHostKeyRecord(bad).has_value());
  // A description one character over kMaxKeyDescription encodes to an empty record, which is how
  // encoding reports refusal.
  EXPECT_TRUE(EncodeHostKeyRecord(std::string(kMaxKeyDescription + 1, 'a')).empty());

  // Port 22 is left out of the name. Any other port is appended after a colon.
  EXPECT_EQ(HostKeyName(u"example.org", 22), u"example.org");
  EXPECT_EQ(HostKeyName(u"example.org", 2222), u"example.org:2222");

  test::TempDir dir;
  UserValues values(dir.Path() + "/registry_u.ini");
  SshKnownHosts hosts(values);
  // An empty store finds nothing for any name.
  EXPECT_FALSE(hosts.Find(u"a:2222").has_value());
  ASSERT_TRUE(hosts.Store(u"a:2222", description));
  ASSERT_TRUE(hosts.Store(u"a", "0x1234"));
  EXPECT_EQ(hosts.Find(u"a:2222"), description);
  EXPECT_EQ(hosts.Find(u"a"), "0x1234");
  // A damaged stored record counts as no record: the host asks as new.
  ASSERT_TRUE(values.SetBinary(kSshHostKeysSection, u"a", flipped.data(), flipped.size()));
  ASSERT_TRUE(values.SetInt(kSshHostKeysSection, u"a Length", int(flipped.size())));
  EXPECT_FALSE(hosts.Find(u"a").has_value());
  // Damage to one record leaves the other host's record readable.
  EXPECT_EQ(hosts.Find(u"a:2222"), description);
}

}  // namespace
}  // namespace kastrell
