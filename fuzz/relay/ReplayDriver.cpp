// A plain driver for fuzzing targets where libFuzzer is not at hand (the
// ordinary g++ build): every corpus file goes through the target, then
// corpus entries are mutated at random for a given time. It follows no
// coverage; it keeps the target building and its seeds passing, and catches
// crashes near the seeds.
//
//   <target> [--seconds S] [--seed N] [--max-len BYTES] CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzzing target linked with this driver; the C linkage has to match the definition
// or the link fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Directories are read one level deep. A path that cannot be opened is not reported: it adds an
// empty string, which then runs as an empty input.
std::vector<std::string> ReadCorpus(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  auto add = [&](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const auto& path : paths) {
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(path)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      // Directory iteration has no fixed order; sorting keeps each file at the same index, so that
      // one seed picks the same entries again.
      std::sort(files.begin(), files.end());
      for (const auto& f : files) add(f);
    } else {
      add(path);
    }
  }
  return out;
}

// Tokens that steer mutations towards the relay's own syntax.
const char* kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "\\u0000", "\\ud800", "null", "true", "-0", "1e999",
                         "18446744073709551616", "-9223372036854775809", "\"op\"", "\"event\"", "\"create\"",
                         "\"props\"", "\"expect\"", "\"setProps\"", "\"joinRandom\"", "\"data\"", "\"code\"",
                         "\xff", "\xc0\x80"};

// Applies one to four random edits in place. The corpus must not be empty, because its size is
// used as a divisor.
void Mutate(std::string& s, std::mt19937_64& rng, const std::vector<std::string>& corpus, std::size_t maxLen) {
  int rounds = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < rounds; ++i) {
    // The position may equal the size, so that insertions can append; edits of existing bytes wrap
    // it with another modulo, turning position 5 of a 5-byte string into 0.
    std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[at % s.size()] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:
        if (!s.empty()) s.erase(at % s.size(), 1 + rng() % 8);
        break;
      case 2:
        s.insert(at, 1, static_cast<char>(rng() % 256));
        break;
      case 3:
        s.insert(at, kTokens[rng() % (sizeof kTokens / sizeof *kTokens)]);
        break;
      case 4: {
        const std::string& other = corpus[rng() % corpus.size()];
        if (!other.empty()) {
          std::size_t from = rng() % other.size();
          // Since from is below the size, the divisor is at least 1: with 10 bytes and from at 7,
          // the piece is 1 to 3 bytes long.
          s.insert(at, other.substr(from, 1 + rng() % (other.size() - from)));
        }
        break;
      }
      default:
        if (!s.empty()) {
          // Repeats up to 64 bytes of the input itself; len may use from because declarators are
          // initialized left to right.
          std::size_t from = rng() % s.size(), len = 1 + rng() % std::min<std::size_t>(s.size() - from, 64);
          s.insert(at, s.substr(from, len));
        }
    }
  }
  // Cutting once after all rounds lets the string exceed the limit in between. Corpus files run
  // unmutated are not cut.
  if (s.size() > maxLen) s.resize(maxLen);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  std::uint64_t seed = 1;
  std::size_t maxLen = 4096;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without its value fails this test and ends up among the paths.
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--max-len" && i + 1 < argc)
      maxLen = std::strtoull(argv[++i], nullptr, 10);
    else
      paths.push_back(a);
  }
  std::vector<std::string> corpus = ReadCorpus(paths);
  // One empty entry keeps the modulo by the corpus size valid and gives mutations something to
  // grow from.
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& input : corpus)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::mt19937_64 rng(seed);
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    // The clock is read once per 256 inputs, so slow targets overrun the given time; with zero
    // seconds only the corpus runs.
    for (int k = 0; k < 256; ++k, ++runs) {
      // Works on a copy, so mutations do not build up across runs.
      std::string s = corpus[rng() % corpus.size()];
      Mutate(s, rng, corpus, maxLen);
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
  }
  std::printf("%zu seeds, %llu mutated inputs, no crash\n", corpus.size(), static_cast<unsigned long long>(runs));
  return 0;
}
