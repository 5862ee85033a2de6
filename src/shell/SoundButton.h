#pragma once
// The speaker button: each tap moves to the next volume level; the icon
// shows the level with its three bars (translucent when off).

#include "engine/Button.h"
#include "engine/Graphic.h"

class SoundButton : public Component {
 public:
  static constexpr float TRANSLUCENT = 0.4f;
  AlphaGroup* bodyImage = nullptr;
  AlphaGroup* image1 = nullptr;
  AlphaGroup* image2 = nullptr;
  AlphaGroup* image3 = nullptr;
  Button* self = nullptr;  // the button on this node when not set

  void UpdateImage();
  void OnEnable() override;

 private:
  bool wired_ = false;
};
