#pragma once
// Small builders for the shell's screens and dialogs: panels, labels and
// buttons in one flat style. They only create nodes and components; layout
// values are the caller's.

#include <functional>
#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Text.h"

namespace Widgets {

inline constexpr Color Ink = Color::FromRgb(0x2B2F3A);
inline constexpr Color Paper = Color::FromRgb(0xFAF7F0);
inline constexpr Color Accent = Color::FromRgb(0x3C8DDE);
inline constexpr Color Muted = Color::FromRgb(0x9AA3B2);
inline constexpr Color Dim{0, 0, 0, 0.55f};

// A child filling its parent, with an image of `color`.
Image* Panel(Node* parent, const std::string& name, Color color);
// A child of `size` at `position` (centre anchors), with an image.
Image* Box(Node* parent, const std::string& name, Vec2 size, Vec2 position, Color color);
// A label filling `parent`'s child of that size and position.
Text* Label(Node* parent, const std::string& name, const std::string& text, float fontSize, Vec2 size,
            Vec2 position, Color color = Ink, TextAnchor alignment = TextAnchor::MiddleCenter);
// A button with a caption child named "Label".
Button* MakeButton(Node* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 position,
                   Color color = Accent, Color textColor = Color::White(), float fontSize = 44);

}  // namespace Widgets
