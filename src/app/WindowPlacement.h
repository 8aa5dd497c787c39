// The main window's placement and the dialogs' last positions, kept in the
// per-user values (section "Install"), and the rule that puts a stored
// rectangle back on the screens that exist now.
//
// The main window's placement is the byte block the front end's toolkit
// saves for a window (its normal geometry and its maximized or full-screen
// state); the core stores it as given and never looks inside. A minimized
// window is saved with its normal state, since the toolkit does not record
// minimization.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kastrell {

struct IniBuffer;

// A rectangle in screen pixels; right and bottom are exclusive. On disk a
// dialog rectangle is 16 bytes: left, top, right, bottom as little-endian
// 32-bit integers.
struct PlacementRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int64_t Width() const { return std::int64_t(right) - left; }
  std::int64_t Height() const { return std::int64_t(bottom) - top; }
  friend bool operator==(const PlacementRect&, const PlacementRect&) = default;
};

struct PlacementPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const PlacementPoint&, const PlacementPoint&) = default;
};

// The dialogs whose last rectangle is kept, in the order of their values.
enum class PlacedDialog { WindowList, FunctionList, OpenRemote, Expand, Project };
inline constexpr int kPlacedDialogCount = 5;

struct WindowPlacements {
  std::string mainGeometry;  // "Placement"; empty: none kept, the window opens maximized
  bool fullScreen = false;   // "Full Screen"
  std::array<std::optional<PlacementRect>, kPlacedDialogCount> dialogs;  // "Window List" ... "Project"
  std::optional<PlacementPoint> find;     // "FindX", "FindY"
  std::optional<PlacementPoint> replace;  // "ReplaceX", "ReplaceY"

  std::optional<PlacementRect>& Dialog(PlacedDialog d) { return dialogs[static_cast<int>(d)]; }
  friend bool operator==(const WindowPlacements&, const WindowPlacements&) = default;
};

// Reads the "Install" values of the per-user file. A dialog rectangle of the
// wrong length or without area, and a position with only one coordinate, are
// ignored.
WindowPlacements ReadWindowPlacements(const IniBuffer* userValues);
// Writes every value that is known; unknown ones are left as they are.
bool WriteWindowPlacements(IniBuffer* userValues, const WindowPlacements& placements);

// Moves (and if need be shrinks) a rectangle so that it lies on one of the
// screens: the one it overlaps most, else the first (the primary screen).
// Screens without area are ignored; with none left the rectangle is returned
// as it is. A rectangle without area keeps its size.
PlacementRect ClampToScreens(const PlacementRect& rect, const std::vector<PlacementRect>& screens);
// A dialog position: the dialog's rectangle of the given size at the point,
// clamped.
PlacementPoint ClampToScreens(PlacementPoint point, std::int32_t width, std::int32_t height,
                              const std::vector<PlacementRect>& screens);

}  // namespace kastrell
