// Base64 of an 8 MiB body (an attachment or a search photo as the client sends it): ours against
// libsodium's constant-time codec, encoding and decoding.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <string>

#include "core/base64.h"

namespace {

// Filled on the first call and then shared, so all four benchmarks work on the same 8,388,608
// random bytes.
const std::string& body() {
  static const std::string bytes = [] {
    if (sodium_init() < 0) std::abort();
    std::string b(8u << 20, '\0');
    randombytes_buf(b.data(), b.size());
    return b;
  }();
  return bytes;
}

// Each pass includes making the returned string, while the libsodium runs write into a buffer
// allocated before the loop.
void Ours_Encode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(talvero::base64_encode(body()));
  state.SetBytesProcessed(int64_t(state.iterations() * body().size()));
}

void Sodium_Encode(benchmark::State& state) {
  // The length counts a terminating zero: 11,184,812 characters of text plus one.
  std::string out(sodium_base64_encoded_len(body().size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  for (auto _ : state)
    benchmark::DoNotOptimize(sodium_bin2base64(
        out.data(), out.size(), reinterpret_cast<const unsigned char*>(body().data()),
        body().size(), sodium_base64_VARIANT_ORIGINAL));
  state.SetBytesProcessed(int64_t(state.iterations() * body().size()));
}

void Ours_Decode(benchmark::State& state) {
  auto text = talvero::base64_encode(body());
  for (auto _ : state) benchmark::DoNotOptimize(talvero::base64_decode(text));
  state.SetBytesProcessed(int64_t(state.iterations() * body().size()));
}

void Sodium_Decode(benchmark::State& state) {
  // Encoded before the loop, so only decoding is timed, and on the same text as Ours_Decode.
  auto text = talvero::base64_encode(body());
  // Exactly the decoded size, the least that libsodium needs to succeed.
  std::string out(body().size(), '\0');
  size_t length = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()),
                                               out.size(), text.data(), text.size(), nullptr,
                                               &length, nullptr, sodium_base64_VARIANT_ORIGINAL));
  // The rate counts decoded bytes, not the text, which is a third longer, so it compares directly
  // with the encoding figures.
  state.SetBytesProcessed(int64_t(state.iterations() * body().size()));
}

BENCHMARK(Ours_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Sodium_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Sodium_Decode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
