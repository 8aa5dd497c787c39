// A window for tests of the editor view: a fixed client size, and a record of
// what the view asked of it (repaints, pixel moves, scroll bars, the caret,
// timers), so a test can check what a caret move or a scroll invalidated.
#pragma once
#include <map>
#include <vector>

#include "platform/WindowHost.h"

namespace kastrell {

class RecordingWindowHost final : public WindowHost {
 public:
  RecordingWindowHost(std::int32_t width = 400, std::int32_t height = 200) : width_(width), height_(height) {}

  std::int32_t ClientWidth() const override { return width_; }
  std::int32_t ClientHeight() const override { return height_; }
  void Invalidate(const PixelRect& r) override { invalidated.push_back(r); }
  void InvalidateAll() override { invalidated.push_back(PixelRect{0, 0, width_, height_}); }
  void ScrollPixels(std::int32_t dx, std::int32_t dy, const PixelRect& area) override {
    scrolls.push_back(Scroll{dx, dy, area});
  }
  void SetScrollBar(bool vertical, const ScrollBarState& s) override { (vertical ? vbar : hbar) = s; }
  void SetCaret(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, bool visible) override {
    caret = Caret{x, y, w, h, visible};
  }
  bool HasFocus() const override { return focus; }
  void SetCursor(WindowCursor c) override { cursor = c; }
  void StartTimer(std::int32_t id, std::int32_t ms) override { timers[id] = ms; }
  void StopTimer(std::int32_t id) override { timers.erase(id); }

  void Resize(std::int32_t w, std::int32_t h) {
    width_ = w;
    height_ = h;
  }
  void Forget() {
    invalidated.clear();
    scrolls.clear();
  }

  struct Scroll {
    std::int32_t dx, dy;
    PixelRect area;
  };
  struct Caret {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
  };
  std::vector<PixelRect> invalidated;
  std::vector<Scroll> scrolls;
  ScrollBarState vbar, hbar;
  Caret caret;
  bool focus = true;
  WindowCursor cursor = WindowCursor::IBeam;
  std::map<std::int32_t, std::int32_t> timers;  // running timers: id -> ms

 private:
  std::int32_t width_, height_;
};

}  // namespace kastrell
