#pragma once
// Pointer event data and the handler interfaces components implement to
// receive routed pointer events. A press goes to the topmost raycast target
// under the pointer; each event is then delivered to the nearest node, from
// the hit node upward, that has an enabled component implementing it.

#include <string>

#include "engine/Math.h"
#include "engine/Ref.h"

class Node;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position;       // canvas coordinates
  Vec2 delta;          // movement since the previous event of this pointer
  Vec2 pressPosition;  // where the press began
  Ref<Node> hitNode;   // topmost raycast target under the pointer now
  Ref<Node> pointerPress;  // node that received the press (or the click handler)
  Ref<Node> pointerClick;  // click handler found at press time
  Ref<Node> pointerDrag;   // drag handler found at press time
  bool dragging = false;
  bool eligibleForClick = false;
  bool used = false;
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};
// Selection: the pressed element that implements ISelectHandler becomes the
// selected one (input fields); pressing elsewhere deselects it.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect(PointerEventData& e) = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
// The selected element receives keys and text entry.
class ITextEntryHandler {
 public:
  virtual ~ITextEntryHandler() = default;
  virtual void OnTextInput(const std::string& utf8) = 0;
  virtual void OnTextEditing(const std::string& composition) = 0;
  virtual void OnKeyDown(int key) = 0;  // a Key value
};
// A component on a raycast target or any ancestor may veto hits.
class IRaycastFilter {
 public:
  virtual ~IRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vec2 canvasPoint) const = 0;
};
