/*
 * Masks listed words in a text. Text is decoded from UTF-8 to code points, so that one character
 * is one element, and compared in a folded form that ignores case and full-width letters.
 * BadWordList compares whole runs of word characters. BadWordFilter fills one list from two files
 * and, for text with Japanese in it, also tries the substrings, because Japanese puts no spaces
 * between words.
 */
#include "services/BadWordFilter.h"

#include <fstream>

#include "engine/Debug.h"
#include "services/ServiceConfig.h"

namespace {

std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The first byte tells the length of the sequence; 0 marks a byte that cannot start one.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the data bits of the first byte, and each later byte adds six. For E3 81 82,
    // 0xE3 & 0x0f is 3, then 0xC1, then 0x3042.
    char32_t cp = n == 1 ? c : c & (0x7f >> n);
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // A broken sequence costs one replacement character and one byte, so decoding picks up again
    // at the next valid start.
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += n;
  }
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// Maps one character to one character, so folded text keeps the positions of the original.
// Full-width Ｂ and ｂ both become b.
char32_t Fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
  if (c >= U'Ａ' && c <= U'Ｚ') return c - U'Ａ' + U'a';
  if (c >= U'ａ' && c <= U'ｚ') return c - U'ａ' + U'a';
  return c;
}

bool IsJapaneseChar(char32_t c) {
  return (c >= 0x3040 && c <= 0x309F) ||  // hiragana
         (c >= 0x30A0 && c <= 0x30FF) ||  // katakana
         (c >= 0x4E00 && c <= 0x9FFF);    // CJK unified ideographs
}

// Letters, digits and the Japanese scripts make words; everything else
// (spaces, punctuation, symbols) separates them.
bool IsWordChar(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  // The two code points left out are the multiplication and division signs, which sit among the
  // accented letters.
  if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return true;
  if (IsJapaneseChar(c) || (c >= 0xFF10 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFF9F)) return true;
  return c == 0x30FC;
}

}  // namespace

void BadWordList::Add(const std::string& word) {
  std::u32string w = Decode(word);
  for (auto& c : w) c = Fold(c);
  if (w.empty()) return;
  // The length is read before the word is moved away; FilterText uses it as the limit for its
  // substrings.
  longest_ = std::max(longest_, w.size());
  words_.push_back(std::move(w));
}

bool BadWordList::LoadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    // Blank lines and lines starting with # hold no word.
    if (start == std::string::npos || line[start] == '#') continue;
    Add(line.substr(start));
  }
  return true;
}

std::string BadWordList::ReplaceBadWords(const std::string& text) const {
  std::u32string s = Decode(text);
  std::u32string folded = s;
  for (auto& c : folded) c = Fold(c);
  bool changed = false;
  for (std::size_t i = 0; i < s.size();) {
    if (!IsWordChar(s[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && IsWordChar(s[end])) ++end;
    // The whole run is compared, so the entry "bad" masks "BAD" in "a BAD day" but leaves "badge"
    // alone. Matching reads the folded copy while masks go into the original, which keeps the case
    // of the other words.
    std::u32string_view word(folded.data() + i, end - i);
    for (const auto& bad : words_) {
      if (word == bad) {
        for (std::size_t k = i; k < end; ++k) s[k] = ReplacementCharacter;
        changed = true;
        break;
      }
    }
    i = end;
  }
  // Unchanged text is returned as it came, without a trip through Decode and Encode.
  return changed ? Encode(s) : text;
}

BadWordFilter* BadWordFilter::I = nullptr;

std::string BadWordFilter::WordListFolder() {
  const std::string& configured = ServiceConfig::Values().assetsDir;
  return (configured.empty() ? std::string(BF_ASSET_DIR) : configured) + "/badwords";
}

void BadWordFilter::Awake() {
  if (!CheckInstance()) return;
  I = this;
  for (const char* name : {"ja.txt", "en.txt"}) {
    std::string path = WordListFolder() + "/" + name;
    // A missing list only logs a warning; the words of the other file still work.
    if (!manager.LoadFile(path)) Debug::LogWarning("bad-word list missing: " + path);
  }
}

void BadWordFilter::OnDestroy() {
  // Only the registered instance clears the pointer, so destroying another one leaves it in place.
  if (I == this) I = nullptr;
}

bool BadWordFilter::ContainsJapanese(const std::string& text) {
  for (char32_t c : Decode(text))
    if (IsJapaneseChar(c)) return true;
  return false;
}

std::string BadWordFilter::FilterText(const BadWordList& list, const std::string& text) {
  if (!ContainsJapanese(text)) return list.ReplaceBadWords(text);
  std::u32string s = Decode(text);
  // Substrings longer than the longest word hold any bad word only as a
  // shorter substring, which is checked on its own.
  std::size_t maxLength = list.LongestWord();
  for (std::size_t start = 0; start < s.size(); ++start) {
    // With a longest word of 3 and a text of 5 characters, position 0 tries lengths 1 to 3 and
    // position 4 only length 1.
    for (std::size_t length = 1; length <= s.size() - start && length <= maxLength; ++length) {
      std::u32string part = s.substr(start, length);
      std::u32string replaced = Decode(list.ReplaceBadWords(Encode(part)));
      // Masking puts one character for each one replaced. The size check keeps the positions of
      // both loops valid, and later substrings see the masks already set.
      if (replaced.size() == part.size()) s.replace(start, length, replaced);
    }
  }
  return Encode(s);
}
