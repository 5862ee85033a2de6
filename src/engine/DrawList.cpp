/*
 * Tells whether a frame differs from the remembered one by comparing canvas, clear colour and
 * commands pairwise, then the identity of each sprite. Weak references to the sprites' backend
 * tokens are kept beside the copied list, at the same indices as its commands. An unchanged frame
 * leaves the remembered one in place.
 */
#include "engine/DrawList.h"

#include "engine/Sprite.h"

// Floats are compared exactly, so the smallest movement counts as a change. The clip rectangle
// matters only when clipping is on.
bool SameDrawCommand(const DrawCommand& a, const DrawCommand& b) {
  const Matrix2D &s = a.transform, &t = b.transform;
  return a.kind == b.kind && s.a == t.a && s.b == t.b && s.c == t.c && s.d == t.d && s.tx == t.tx && s.ty == t.ty &&
         a.rect == b.rect && a.color == b.color && a.sprite == b.sprite && a.sliced == b.sliced &&
         a.filled == b.filled && a.fillMethod == b.fillMethod && a.fillAmount == b.fillAmount &&
         a.fillOrigin == b.fillOrigin && a.fillClockwise == b.fillClockwise && a.text == b.text &&
         a.fontSize == b.fontSize && a.hasClip == b.hasClip && (!a.hasClip || a.clip == b.clip) && a.node == b.node;
}

bool DrawListChangeTracker::Changed(const DrawList& list) {
  bool same = valid_ && list.canvasSize == last_.canvasSize && list.clearColor == last_.clearColor &&
              list.commands.size() == last_.commands.size();
  // Runs only when the sizes matched, so the index fits both lists and sprites_.
  for (std::size_t i = 0; same && i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    same = SameDrawCommand(c, last_.commands[i]);
    // The pointer alone cannot tell a live sprite from a new one at a freed
    // one's address; the sprite's backend token can (backends use the same
    // token for their uploads).
    if (same && c.sprite) same = c.sprite->backendCache && sprites_[i].lock() == c.sprite->backendCache;
  }
  if (same) return false;
  last_ = list;
  sprites_.assign(list.commands.size(), {});
  for (std::size_t i = 0; i < list.commands.size(); ++i)
    if (const Sprite* s = list.commands[i].sprite) {
      // A sprite without a token gets a placeholder, so the next comparison has something to
      // match; if a backend replaces it later, that counts as a change.
      if (!s->backendCache) s->backendCache = std::make_shared<char>(0);
      sprites_[i] = s->backendCache;
    }
  valid_ = true;
  return true;
}
