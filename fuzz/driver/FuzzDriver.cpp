// A plain driver for the fuzzing targets where libFuzzer is not at hand (the
// ordinary g++ build): it runs every corpus file through the target, then
// mutates corpus entries at random for a given time. It finds no coverage
// by itself; it keeps the targets building and their seeds passing, and
// catches crashes near the seeds.
//
//   <target> [--seconds S] [--seed N] [--max-len BYTES] CORPUS_DIR_OR_FILE...

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzzing target that is linked with this driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional for a target: as a weak symbol its address is null when nothing defines it, which main
// tests before the call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Loads each file whole, as raw bytes. A folder contributes the regular files directly inside it,
// without descending further. A path that does not exist ends the program with code 2.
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
      // Directory order is unspecified. Sorting gives the entries the same indexes in each run,
      // which a repeatable seed depends on.
      std::sort(files.begin(), files.end());
      for (const auto& f : files) add(f);
    } else if (std::filesystem::exists(path)) {
      add(path);
    } else {
      std::fprintf(stderr, "fuzz driver: no such corpus %s\n", path.c_str());
      std::exit(2);
    }
  }
  return out;
}

// Works on its own copy of the entry and applies one to four random edits. All choices come from
// rng, so the same seed, corpus and length limit give the same series of inputs.
std::string Mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937_64& rng, std::size_t maxLen) {
  static const char* kTokens[] = {"\r\n", "\r\n\r\n", ":", " ", "0", "-1", "1e999", "\"", "{", "}", "[", "]", ",",
                                  "null", "%ff", "%00", "\xc2\x9b", "\xe2\x80\xae", "Transfer-Encoding: chunked\r\n",
                                  "Content-Length: 5\r\n", "?id=", "&", "=", "HTTP/1.1", "9223372036854775808"};
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    // May equal the size, which lets insertions append. The edits that need an existing byte use
    // at % size, so in a string of 5 bytes position 5 wraps to 0. The empty checks there prevent a
    // modulo by zero.
    std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!s.empty()) s[at % s.size()] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // random byte
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(rng() % 256));
        break;
      case 2:  // cut a piece
        // Cuts at most 16 bytes and not past the end: at position 15 of 20 bytes it removes 1 to
        // 5.
        if (!s.empty()) s.erase(at % s.size(), 1 + rng() % std::min<std::size_t>(s.size() - at % s.size(), 16));
        break;
      case 3: {  // a known token
        const char* t = kTokens[rng() % (sizeof kTokens / sizeof *kTokens)];
        s.insert(at, t);
        break;
      }
      case 4:  // repeat a piece
        if (!s.empty()) {
          std::size_t from = rng() % s.size();
          std::size_t len = 1 + rng() % std::min<std::size_t>(s.size() - from, 64);
          std::string piece = s.substr(from, len);
          // Counts down to and including 0, so the piece goes in one to eight times. It is a copy,
          // which the insertions cannot change.
          for (int k = static_cast<int>(rng() % 8); k >= 0; --k) s.insert(at, piece);
        }
        break;
      case 5:  // splice with another entry
        if (!corpus.empty()) {
          const std::string& other = corpus[rng() % corpus.size()];
          std::size_t from = other.empty() ? 0 : rng() % other.size();
          // Keeps the bytes before the chosen position and appends the tail of the other entry; an
          // empty entry leaves just the head.
          s = s.substr(0, at) + other.substr(from);
        }
        break;
      default:  // a digit changed
        if (!s.empty()) s[at % s.size()] = static_cast<char>('0' + rng() % 10);
        break;
    }
  }
  // Applied after the last edit, so the string may exceed the limit in between, but the target
  // never gets more than maxLen bytes from here.
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Gets pointers to argc and argv and may change them, so it has to run before the options are
  // read.
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  double seconds = 3;
  std::uint64_t seed = 1;
  std::size_t maxLen = 64 * 1024;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--seconds" || arg == "--seed" || arg == "--max-len") && i + 1 < argc) {
      std::string v = argv[++i];
      if (arg == "--seconds") seconds = std::atof(v.c_str());
      if (arg == "--seed") seed = std::strtoull(v.c_str(), nullptr, 10);
      if (arg == "--max-len") maxLen = std::strtoull(v.c_str(), nullptr, 10);
    } else if (arg == "--help") {
      std::printf("usage: %s [--seconds S] [--seed N] [--max-len BYTES] CORPUS...\n", argv[0]);
      return 0;
    } else {
      paths.push_back(arg);
    }
  }
  auto corpus = ReadCorpus(paths);
  // Without any corpus, one empty entry stands in; otherwise the modulo by corpus.size() below
  // would divide by zero.
  if (corpus.empty()) corpus.emplace_back();
  std::size_t runs = 0;
  // The seeds run first and unchanged, whatever the time limit or --max-len says.
  for (const auto& input : corpus) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++runs;
  }
  std::mt19937_64 rng(seed);
  // The cast is needed because the seconds may be fractional, while the clock counts in whole
  // ticks.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::chrono::duration<double>(seconds));
  // The time is checked between runs, so a slow input can overrun the limit; with --seconds 0 only
  // the seeds run.
  while (std::chrono::steady_clock::now() < end) {
    std::string input = Mutate(corpus[rng() % corpus.size()], corpus, rng, maxLen);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++runs;
  }
  // Reached only when no input ended the process, which is what the "no crash" in the text rests
  // on.
  std::printf("fuzz driver: %zu corpus entries, %zu runs in %.1f s, no crash\n", corpus.size(), runs, seconds);
  return 0;
}
