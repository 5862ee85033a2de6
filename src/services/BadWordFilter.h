#pragma once
// Masks bad words in texts players type. The word lists (Japanese and
// English, assets/badwords/*.txt) match whole words; a word found is
// replaced by one '*' per character, so the length stays the same.

#include <string>
#include <vector>

#include "engine/SingletonComponent.h"

// The matcher: whole-word matches, case-insensitive for Latin letters.
class BadWordList {
 public:
  static constexpr char32_t ReplacementCharacter = U'*';

  void Add(const std::string& word);
  // Reads one word per line; '#' starts a comment line. False when the file
  // cannot be read.
  bool LoadFile(const std::string& path);
  std::size_t Size() const { return words_.size(); }
  std::size_t LongestWord() const { return longest_; }

  // Every listed word that stands as a word of its own is masked.
  std::string ReplaceBadWords(const std::string& text) const;

 private:
  std::vector<std::u32string> words_;
  std::size_t longest_ = 0;
};

// One per scene: a second one removes itself when it wakes, without loading
// the lists again.
class BadWordFilter : public SingletonComponent<BadWordFilter> {
 public:
  // The one instance (null before it wakes and after it is gone).
  static BadWordFilter* I;
  BadWordList manager;

  void Awake() override;
  void OnDestroy() override;

  std::string ReplaceBadWords(const std::string& text) const { return manager.ReplaceBadWords(text); }
  // The filtering of a typed text: Japanese text (hiragana, katakana or CJK
  // ideographs) has no spaces between words, so every substring is checked;
  // any other text is filtered once as a whole.
  std::string FilterText(const std::string& text) const { return FilterText(manager, text); }
  static std::string FilterText(const BadWordList& list, const std::string& text);

  // The folder of the word lists: the configured assets folder, else the
  // source tree's.
  static std::string WordListFolder();
  static bool ContainsJapanese(const std::string& text);
};
