// The dialogs' own texts, wrapped in their own boxes, in both languages: no
// Japanese line starts with a closing bracket, a full stop or comma, a small
// kana or "ー", none ends with an opening bracket, and English lines end at
// word ends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/TextLineBreak.h"
#include "engine/TextMeasurer.h"
#include "shell/ModalTemplates.h"

namespace {

char32_t First(const std::string& s) {
  std::size_t i = 0;
  return s.empty() ? 0 : NextCodePoint(s, i);
}
char32_t Last(const std::string& s) {
  char32_t c = 0;
  for (std::size_t i = 0; i < s.size();) c = NextCodePoint(s, i);
  return c;
}
bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

void ForEachText(Node* node, const std::function<void(const Text&, const std::string&)>& f, const std::string& path) {
  std::string here = path + "/" + node->Name();
  if (const Text* t = node->GetComponent<Text>()) f(*t, here);
  for (int i = 0; i < node->ChildCount(); ++i) ForEachText(node->Child(i), f, here);
}

struct DialogTexts : ::testing::TestWithParam<SystemLanguage> {
  void SetUp() override { DeviceInfo::systemLanguage = GetParam(); }
  void TearDown() override { DeviceInfo::ResetForTests(); }
};

TEST_P(DialogTexts, WrapByTheLineBreakingRules) {
  int wrapped = 0;
  // Laid out as on screen: the boxes come from the layout of each dialog.
  HeadlessBackend backend;
  Engine engine(backend);
  for (const NodeTemplate& t : ModalTemplates::All()) {
    std::unique_ptr<Node> built = t.Instantiate();
    ASSERT_TRUE(built) << t.Name();
    Node* dialog = engine.Root()->AddChild(std::move(built));
    backend.RunFrames(engine, 1);
    ForEachText(
        dialog,
        [&](const Text& text, const std::string& path) {
          const std::vector<std::string> lines = text.Lines();
          for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l.empty()) continue;  // an empty line between paragraphs
            const bool continued = i > 0 && !lines[i - 1].empty() &&
                                   text.text.find(lines[i - 1] + "\n" + l) == std::string::npos;
            if (continued) {
              ++wrapped;
              EXPECT_FALSE(TextLineBreak::IsNoLineStart(First(l))) << path << " line starts with a mark: " << l;
              EXPECT_FALSE(TextLineBreak::IsNoLineEnd(Last(lines[i - 1]))) << path << " line ends open: " << lines[i - 1];
              // Latin words are not cut: such a break was a space.
              if (IsLatinLetter(Last(lines[i - 1])) && IsLatinLetter(First(l))) {
                EXPECT_NE(text.text.find(lines[i - 1] + " " + l), std::string::npos)
                    << path << " cuts a word: " << lines[i - 1] << " | " << l;
              }
            }
          }
        },
        "");
  }
  EXPECT_GT(wrapped, 20) << "the pages' texts are long enough to wrap";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DialogTexts,
                         ::testing::Values(SystemLanguage::Japanese, SystemLanguage::English));

// The two places where a stray mark used to start a line.
TEST(DialogTextsJapanese, RulesAndPrivacyPageKeepTheirMarksWithTheText) {
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  auto linesOf = [](const char* templateName, const char* path) {
    for (const NodeTemplate& t : ModalTemplates::All()) {
      if (t.Name() != templateName) continue;
      std::unique_ptr<Node> dialog = t.Instantiate();
      Node* n = dialog->Find(path);
      return n && n->GetComponent<Text>() ? n->GetComponent<Text>()->Lines() : std::vector<std::string>{};
    }
    return std::vector<std::string>{};
  };
  std::vector<std::string> all;
  for (int page = 1; page <= 5; ++page) {
    auto lines = linesOf("RuleModal", ("Body/Pages/Page" + std::to_string(page) + "/Text").c_str());
    ASSERT_FALSE(lines.empty()) << page;
    all.insert(all.end(), lines.begin(), lines.end());
  }
  auto privacy = linesOf("PrivacyModal", "Body/BodyText");
  ASSERT_FALSE(privacy.empty());
  all.insert(all.end(), privacy.begin(), privacy.end());
  for (const std::string& l : all) {
    EXPECT_NE(l, "。");
    EXPECT_NE(First(l), U'）') << l;
    EXPECT_NE(First(l), U'、') << l;
  }
  DeviceInfo::ResetForTests();
}

}  // namespace
