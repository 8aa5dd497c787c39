// What an editor view needs from the window it lives in: its size, repainting,
// moving pixels when it scrolls, the scroll bars, the caret, the focus, the
// cursor shape and one-shot timers. The Qt editor widget implements it; tests
// use a recording fake.
#pragma once
#include <cstdint>

#include "platform/Canvas.h"

namespace kastrell {

struct ScrollBarState {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;  // inclusive
  std::int64_t page = 1;
  std::int64_t position = 0;
  bool visible = true;
  friend bool operator==(const ScrollBarState&, const ScrollBarState&) = default;
};

enum class WindowCursor { Arrow, IBeam, Wait, Cross };

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual std::int32_t ClientWidth() const = 0;
  virtual std::int32_t ClientHeight() const = 0;
  // Asks for r to be painted at the next paint event (never paints now).
  virtual void Invalidate(const PixelRect& r) = 0;
  virtual void InvalidateAll() = 0;
  // Moves the pixels inside area by (dx, dy) and invalidates the band exposed.
  virtual void ScrollPixels(std::int32_t dx, std::int32_t dy, const PixelRect& area) = 0;
  virtual void SetScrollBar(bool vertical, const ScrollBarState& state) = 0;
  // The text caret: a bar at (x, y) of the given size; hidden when !visible.
  virtual void SetCaret(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool visible) = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetCursor(WindowCursor cursor) = 0;
  // One-shot timer: the view's OnTimer(id) is called after ms; starting an
  // id that is pending restarts it.
  virtual void StartTimer(std::int32_t id, std::int32_t ms) = 0;
  virtual void StopTimer(std::int32_t id) = 0;
};

}  // namespace kastrell
