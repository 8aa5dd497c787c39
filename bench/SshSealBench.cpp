// Sealing speed of the SSH packet layer: 16 KiB payloads (and 32 KiB, the
// largest channel data packet) through each cipher suite, in bytes per
// second of payload. bench/ssh_seal_bench.sh prints it beside openssl speed.
#include <benchmark/benchmark.h>

#include <string>

#include "remote/SshPacket.h"

namespace kastrell {
namespace {

void Seal(benchmark::State& state, SshCipher cipher, SshMac mac) {
  SshDirectionKeys keys;
  keys.cipher = cipher;
  keys.mac = mac;
  keys.key.assign(CipherKeySize(cipher), '\x11');
  keys.iv.assign(CipherIvSize(cipher), '\x22');
  keys.macKey.assign(MacKeySize(mac), '\x33');
  SshPacketCodec codec;
  if (!codec.SetKeys(keys, true)) {
    state.SkipWithError("keys refused");
    return;
  }
  const std::string payload(std::size_t(state.range(0)), '\x5e');
  std::string out;
  out.reserve(payload.size() + 256);
  std::uint32_t seq = 0;
  for (auto _ : state) {
    out.clear();
    if (!codec.Seal(payload, seq++, out)) state.SkipWithError("seal failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_SealAes128Gcm(benchmark::State& s) { Seal(s, SshCipher::Aes128Gcm, SshMac::None); }
void BM_SealAes256Gcm(benchmark::State& s) { Seal(s, SshCipher::Aes256Gcm, SshMac::None); }
void BM_SealAes128CtrHmacSha256(benchmark::State& s) { Seal(s, SshCipher::Aes128Ctr, SshMac::HmacSha256); }
void BM_SealAes256CtrHmacSha512(benchmark::State& s) { Seal(s, SshCipher::Aes256Ctr, SshMac::HmacSha512); }
void BM_Seal3DesCbcHmacSha1(benchmark::State& s) { Seal(s, SshCipher::TripleDesCbc, SshMac::HmacSha1); }

BENCHMARK(BM_SealAes128Gcm)->Arg(16384)->Arg(32768);
BENCHMARK(BM_SealAes256Gcm)->Arg(16384)->Arg(32768);
BENCHMARK(BM_SealAes128CtrHmacSha256)->Arg(16384);
BENCHMARK(BM_SealAes256CtrHmacSha512)->Arg(16384);
BENCHMARK(BM_Seal3DesCbcHmacSha1)->Arg(16384);

}  // namespace
}  // namespace kastrell

BENCHMARK_MAIN();
