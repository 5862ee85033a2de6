/*
 * Connects a button to the audio volume and redraws its icon from the level AudioManager reports,
 * on enabling and after each tap.
 */
#include "shell/SoundButton.h"

#include "engine/Node.h"
#include "shell/AudioManager.h"

void SoundButton::OnEnable() {
  // OnEnable can run again after the node was disabled; without the flag a second handler would
  // change the volume twice per tap.
  if (!wired_) {
    wired_ = true;
    if (!self) self = GetComponent<Button>();
    if (self) {
      self->onClick += [this] {
        AudioManager::UpdateVolume();
        UpdateImage();
      };
    }
  }
  UpdateImage();
}

void SoundButton::UpdateImage() {
  // Everything is dimmed first and then lit up to the level: level 2 lights the body and two bars
  // and leaves the third at 0.4.
  for (AlphaGroup* g : {bodyImage, image1, image2, image3})
    if (g) g->alpha = TRANSLUCENT;
  int level = AudioManager::Volume();
  if (level >= 1) {
    if (bodyImage) bodyImage->alpha = 1;
    if (image1) image1->alpha = 1;
  }
  if (level >= 2 && image2) image2->alpha = 1;
  if (level >= 3 && image3) image3->alpha = 1;
}
