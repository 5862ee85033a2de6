#pragma once
// The characters a text shown to another player may hold: no C0 or C1
// controls, no DEL, no line or paragraph separators and no bidirectional
// embeddings, overrides or isolates (they would turn the text around them).
// The service refuses records that break the rule, and a client applies the
// same rule to whatever another device shows it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TextRules {

bool IsForbidden(std::uint32_t codePoint);

// Code points of well-formed UTF-8 `text`, or nullopt when it is not
// well-formed UTF-8 or holds a forbidden character.
std::optional<std::size_t> CountShownCharacters(std::string_view text);

}  // namespace TextRules
