/*
 * Implements the SSH transport's cryptographic primitives on libcrypto. Each library object is
 * wrapped in a unique_ptr whose deleter is that object's own free function, so every early return
 * releases it. Numbers arrive as unsigned big-endian magnitudes: ToBn turns them into BIGNUMs and
 * FromBn turns them back. The Diffie-Hellman functions check their inputs' ranges before and after
 * exponentiation. ParseHostKey reads a host key from its wire blob into an SshHostKey, and
 * VerifyHostSignature rebuilds that key's numbers into a library key of the matching type to check
 * a signature over given data.
 */
#include "remote/SshCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <memory>

#include "remote/SshWire.h"

namespace kastrell {
namespace {

// Frees a library object through its free function.
template <auto Free>
struct Freer {
  // Deduces the pointee type, so one Freer serves any library type its free function accepts.
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using BnFree = Freer<BN_clear_free>;
using BnCtxFree = Freer<BN_CTX_free>;
using PkeyFree = Freer<EVP_PKEY_free>;
using PkeyCtxFree = Freer<EVP_PKEY_CTX_free>;
using MdCtxFree = Freer<EVP_MD_CTX_free>;
using ParamBldFree = Freer<OSSL_PARAM_BLD_free>;
using ParamFree = Freer<OSSL_PARAM_free>;
using DsaSigFree = Freer<DSA_SIG_free>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Maps the hash enum to a library digest; a value outside the four named cases falls through to
// SHA-1.
const EVP_MD* Md(SshHash hash) {
  switch (hash) {
    case SshHash::Md5: return EVP_md5();
    case SshHash::Sha1: return EVP_sha1();
    case SshHash::Sha256: return EVP_sha256();
    case SshHash::Sha512: return EVP_sha512();
  }
  return EVP_sha1();
}

// BN_bin2bn reads the bytes as unsigned big-endian, so leading zero bytes do no harm; a null
// result gives an empty Bn that callers test.
Bn ToBn(std::string_view magnitude) {
  return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(magnitude.data()), int(magnitude.size()), nullptr));
}

// Writes at least `width` bytes, zero-filled on the left. For example, 0x01FF with width 4 gives
// 00 00 01 FF, and with width 0 gives just its two significant bytes; zero with no width gives an
// empty string.
std::string FromBn(const BIGNUM* b, std::size_t width = 0) {
  const std::size_t n = std::max<std::size_t>(std::size_t(BN_num_bytes(b)), width);
  std::string out(n, '\0');
  BN_bn2binpad(b, reinterpret_cast<unsigned char*>(out.data()), int(n));
  return out;
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Called with null, the library getter allocates a new BIGNUM holding the well-known prime; its
// magnitude is returned, or an empty string if allocation failed.
std::string PrimeOf(BIGNUM* (*get)(BIGNUM*)) {
  Bn p(get(nullptr));
  return p ? FromBn(p.get()) : std::string();
}

// An RSA or DSA public key from its numbers.
Pkey KeyFromNumbers(const char* type, const std::vector<std::pair<const char*, std::string_view>>& numbers) {
  // Each number is pushed into a parameter builder. The BIGNUMs stay alive in `held` until
  // OSSL_PARAM_BLD_to_param has turned them into parameters.
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
  if (!bld) return nullptr;
  std::vector<Bn> held;
  for (const auto& [name, value] : numbers) {
    held.push_back(ToBn(value));
    if (!held.back() || !OSSL_PARAM_BLD_push_BN(bld.get(), name, held.back().get())) return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  // Builds a public-only key of the named type; any failing step returns null, which the caller
  // treats as a failed check.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) return nullptr;
  return Pkey(key);
}

// A one-shot verify. A null digest is what Ed25519 takes, since it hashes internally. Only a
// result of exactly 1 counts as valid; 0 and negative results both mean no.
bool VerifyWith(EVP_PKEY* key, const EVP_MD* md, std::string_view signature, std::string_view data) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) <= 0) return false;
  return EVP_DigestVerify(ctx.get(), U(signature), signature.size(), U(data), data.size()) == 1;
}

}  // namespace

std::size_t DigestSize(SshHash hash) { return std::size_t(EVP_MD_get_size(Md(hash))); }

// The buffer is sized by DigestSize and trimmed to the length the library reports; an empty string
// means the digest failed.
std::string Digest(SshHash hash, std::string_view data) {
  std::string out(DigestSize(hash), '\0');
  unsigned len = 0;
  if (!EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &len, Md(hash), nullptr))
    return {};
  out.resize(len);
  return out;
}

// Sized for the largest digest the library supports, then cut to the reported length, for example
// 32 bytes for SHA-256.
std::string Hmac(SshHash hash, std::string_view key, std::string_view data) {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned len = 0;
  if (!HMAC(Md(hash), key.data(), int(key.size()), U(data), data.size(), reinterpret_cast<unsigned char*>(out.data()),
            &len))
    return {};
  out.resize(len);
  return out;
}

bool RandomBytes(void* to, std::size_t size) {
  return RAND_bytes(static_cast<unsigned char*>(to), int(size)) == 1;
}

// Differing sizes return at once, so only the content comparison takes constant time; lengths are
// not treated as secret.
bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The library's cleanse keeps the zeroing from being optimised away; the string is then cleared.
void Wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

// Computed once on first use and kept for the program's life, so the returned view stays valid.
std::string_view Rfc2409Group2Prime() {
  static const std::string p = PrimeOf(BN_get_rfc2409_prime_1024);
  return p;
}

std::string_view Rfc3526Group14Prime() {
  static const std::string p = PrimeOf(BN_get_rfc3526_prime_2048);
  return p;
}

// Counts 8 bits for each byte after the first, then the significant bits of the first byte. For
// example, the magnitude 01 00 gives 8 + 1 = 9 bits; an empty magnitude has 0 bits.
std::size_t BitLength(std::string_view magnitude) {
  magnitude = MpintMagnitude(magnitude);
  if (magnitude.empty()) return 0;
  std::size_t bits = (magnitude.size() - 1) * 8;
  for (unsigned top = static_cast<unsigned char>(magnitude[0]); top; top >>= 1) ++bits;
  return bits;
}

// Length decides first, since a longer magnitude with no leading zeros is the larger number; equal
// lengths compare bytewise, which is numeric order for big-endian bytes.
int CompareMagnitudes(std::string_view a, std::string_view b) {
  a = MpintMagnitude(a);
  b = MpintMagnitude(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// The private exponent lives in secure-heap BIGNUMs. The group is refused unless p is odd with at
// least 1024 bits and 1 < g < p - 1.
bool DhGenerate(std::string_view p, std::string_view g, std::string& x, std::string& e) {
  Bn bp = ToBn(p), bg = ToBn(g), bx(BN_secure_new()), be(BN_new()), pm1(BN_new());
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  if (!bp || !bg || !bx || !be || !pm1 || !ctx) return false;
  if (!BN_is_odd(bp.get()) || BN_num_bits(bp.get()) < 1024) return false;
  if (!BN_sub(pm1.get(), bp.get(), BN_value_one())) return false;
  if (BN_cmp(bg.get(), BN_value_one()) <= 0 || BN_cmp(bg.get(), pm1.get()) >= 0) return false;
  // A 512-bit exponent gives every group here well over its strength in
  // bits; it stays below p - 1 because p has at least 1024 bits.
  for (int tries = 0; tries < 8; ++tries) {
    // BN_RAND_TOP_ONE sets the top bit, so x has exactly 512 bits.
    if (!BN_priv_rand(bx.get(), 512, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY)) return false;
    if (!BN_mod_exp(be.get(), bg.get(), bx.get(), bp.get(), ctx.get())) return false;
    // e must lie in 1 < e < p - 1, the same range DhShared demands of the peer's value. A draw
    // outside it is retried, at most 8 draws in all.
    if (BN_cmp(be.get(), BN_value_one()) > 0 && BN_cmp(be.get(), pm1.get()) < 0) {
      x = FromBn(bx.get());
      e = FromBn(be.get());
      return true;
    }
  }
  return false;
}

// Checks the peer's f against the same open range as DhGenerate, then returns K = f^x mod p as an
// unpadded magnitude.
bool DhShared(std::string_view p, std::string_view x, std::string_view f, std::string& k) {
  Bn bp = ToBn(p), bx = ToBn(x), bf = ToBn(f), bk(BN_secure_new()), pm1(BN_new());
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  if (!bp || !bx || !bf || !bk || !pm1 || !ctx) return false;
  if (!BN_sub(pm1.get(), bp.get(), BN_value_one())) return false;
  if (BN_cmp(bf.get(), BN_value_one()) <= 0 || BN_cmp(bf.get(), pm1.get()) >= 0) return false;
  if (!BN_mod_exp(bk.get(), bf.get(), bx.get(), bp.get(), ctx.get())) return false;
  k = FromBn(bk.get());
  return true;
}

// The private key must be exactly 32 raw bytes, and the result counts only if the library reports
// 32 public bytes back.
bool X25519Public(std::string_view privateKey, std::string& publicKey) {
  if (privateKey.size() != 32) return false;
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, U(privateKey), 32));
  std::size_t len = 32;
  publicKey.assign(32, '\0');
  return key && EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &len) == 1 &&
         len == 32;
}

// Any 32 random bytes serve as an X25519 private key; the library applies the curve's clamping
// itself.
bool X25519KeyPair(std::string& privateKey, std::string& publicKey) {
  privateKey.assign(32, '\0');
  return RandomBytes(privateKey.data(), 32) && X25519Public(privateKey, publicKey);
}

bool X25519Shared(std::string_view privateKey, std::string_view peerPublic, std::string& secret) {
  if (privateKey.size() != 32 || peerPublic.size() != 32) return false;
  Pkey mine(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, U(privateKey), 32));
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, U(peerPublic), 32));
  if (!mine || !peer) return false;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(mine.get(), nullptr));
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0)
    return false;
  std::size_t len = 32;
  secret.assign(32, '\0');
  // OpenSSL itself refuses an all-zero result; the check below keeps that
  // promise whatever the library does.
  if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &len) <= 0 || len != 32) {
    Wipe(secret);
    return false;
  }
  // OR-ing all the bytes tells whether any byte is non-zero without a branch on each byte.
  unsigned char any = 0;
  for (char c : secret) any |= static_cast<unsigned char>(c);
  if (!any) {
    Wipe(secret);
    return false;
  }
  return true;
}

// Reads the type string first, then the numbers that type carries. Every branch requires the blob
// to end right after them. `key` is reset first, so nothing from an earlier key remains.
bool ParseHostKey(std::string_view blob, SshHostKey& key) {
  SshReader r(blob);
  key = {};
  key.type = std::string(r.String());
  if (key.type == "ssh-ed25519") {
    const std::string_view pk = r.String();
    if (!r.Ok() || pk.size() != 32) return false;
    key.numbers.emplace_back(pk);
    key.bits = 256;
  } else if (key.type == "ssh-rsa") {
    // An ssh-rsa blob holds e before n. The bit size comes from n, and e must have at least 2
    // bits, which means e is 2 or more.
    const std::string_view e = r.Mpint(), n = r.Mpint();
    if (!r.Ok()) return false;
    key.numbers = {std::string(MpintMagnitude(e)), std::string(MpintMagnitude(n))};
    key.bits = int(BitLength(n));
    if (key.bits < 1024 || key.bits > 16384 || BitLength(e) < 2) return false;
  } else if (key.type == "ssh-dss") {
    // DSS numbers are p, q, g, y in blob order. The key size is p's bit count, and q must be
    // exactly 160 bits.
    for (int i = 0; i < 4; ++i) key.numbers.emplace_back(MpintMagnitude(r.Mpint()));
    if (!r.Ok()) return false;
    key.bits = int(BitLength(key.numbers[0]));
    if (BitLength(key.numbers[1]) != 160 || key.bits < 512 || key.bits > 16384) return false;
  } else {
    return false;
  }
  return r.Ok() && r.AtEnd();
}

bool VerifyEd25519(std::string_view publicKey, std::string_view signature, std::string_view data) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, U(publicKey), 32));
  return key && VerifyWith(key.get(), nullptr, signature, data);
}

bool VerifyHostSignature(const SshHostKey& key, std::string_view algorithm, std::string_view signatureBlob,
                         std::string_view data) {
  // The blob must be exactly two strings, the algorithm name and the raw signature, with nothing
  // after them.
  SshReader r(signatureBlob);
  const std::string_view name = r.String();
  const std::string_view signature = r.String();
  if (!r.Ok() || !r.AtEnd()) return false;
  // The signature names the negotiated algorithm.
  if (name != algorithm) return false;
  // key.numbers follows ParseHostKey's layout: ed25519 holds [key], RSA holds [e, n], DSS holds
  // [p, q, g, y].
  if (key.type == "ssh-ed25519") {
    return algorithm == "ssh-ed25519" && VerifyEd25519(key.numbers[0], signature, data);
  }
  if (key.type == "ssh-rsa") {
    // The signing algorithm picks the RSA digest; any name other than these three is refused.
    const EVP_MD* md = algorithm == "rsa-sha2-512"   ? EVP_sha512()
                       : algorithm == "rsa-sha2-256" ? EVP_sha256()
                       : algorithm == "ssh-rsa"      ? EVP_sha1()
                                                     : nullptr;
    // Width is the modulus length in bytes. For example, a 2047-bit key gives (2047 + 7) / 8 =
    // 256, so a 255-byte signature gets one leading zero.
    const std::size_t width = (std::size_t(key.bits) + 7) / 8;
    if (!md || signature.size() > width) return false;
    Pkey pkey = KeyFromNumbers("RSA", {{OSSL_PKEY_PARAM_RSA_N, key.numbers[1]}, {OSSL_PKEY_PARAM_RSA_E, key.numbers[0]}});
    // A signature may come without its leading zero bytes.
    const std::string padded = std::string(width - signature.size(), '\0') + std::string(signature);
    return pkey && VerifyWith(pkey.get(), md, padded, data);
  }
  if (key.type == "ssh-dss") {
    // An SSH DSS signature is r and s as two 20-byte numbers back to back. The library wants a DER
    // DSA_SIG, so the signature is rebuilt below.
    if (algorithm != "ssh-dss" || signature.size() != 40) return false;
    Pkey pkey = KeyFromNumbers("DSA", {{OSSL_PKEY_PARAM_FFC_P, key.numbers[0]},
                                       {OSSL_PKEY_PARAM_FFC_Q, key.numbers[1]},
                                       {OSSL_PKEY_PARAM_FFC_G, key.numbers[2]},
                                       {OSSL_PKEY_PARAM_PUB_KEY, key.numbers[3]}});
    std::unique_ptr<DSA_SIG, DsaSigFree> sig(DSA_SIG_new());
    BIGNUM* rr = BN_bin2bn(U(signature), 20, nullptr);
    BIGNUM* ss = BN_bin2bn(U(signature.substr(20)), 20, nullptr);
    // DSA_SIG_set0 takes ownership of rr and ss only when it succeeds, so they are freed here on
    // every failing path.
    if (!pkey || !sig || !rr || !ss || !DSA_SIG_set0(sig.get(), rr, ss)) {
      BN_free(rr);
      BN_free(ss);
      return false;
    }
    unsigned char* der = nullptr;
    // Given a null output pointer, i2d allocates the DER buffer; it is released with OPENSSL_free
    // once copied.
    const int len = i2d_DSA_SIG(sig.get(), &der);
    if (len <= 0) return false;
    const std::string derSig(reinterpret_cast<char*>(der), std::size_t(len));
    OPENSSL_free(der);
    return VerifyWith(pkey.get(), EVP_sha1(), derSig, data);
  }
  return false;
}

// Lowercase hex, two digits per byte, high nibble first.
std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Characters that are not hex digits are skipped, and a trailing odd digit is dropped. For
// example, "0A:ff:1" gives the bytes 0A FF.
std::string FromHex(std::string_view hex) {
  const auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  int high = -1;
  for (char c : hex) {
    const int v = value(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += char(high << 4 | v);
      high = -1;
    }
  }
  return out;
}

// EVP_EncodeBlock writes 4 characters per 3 input bytes plus a terminating NUL, hence the +1. For
// example, 32 bytes give 44 characters, or 43 once the padding is stripped.
std::string Base64(std::string_view bytes, bool pad) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(bytes), int(bytes.size()));
  out.resize(std::size_t(n));
  if (!pad)
    while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace kastrell
