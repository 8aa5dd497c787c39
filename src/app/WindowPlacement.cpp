/*
 * Reads and writes the placement values of the "Install" section through IniStore, and fits stored
 * rectangles onto the screens that exist now. Dialog rectangles are packed as four little-endian
 * 32-bit integers by PutInt and TakeInt. The find and replace positions are pairs of integer keys.
 * The main geometry passes through as an opaque blob. ClampToScreens picks a screen by largest
 * overlap, then shrinks and moves the rectangle onto it; the point overload builds a rectangle
 * from a size and reuses that rule.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

#include "app/IniStore.h"
#include "app/UserValues.h"

namespace kastrell {

namespace {

using user_values::kInstall;

// Kept in PlacedDialog order, so index i names the value of dialog i.
constexpr std::u16string_view kDialogNames[kPlacedDialogCount] = {u"Window List", u"Function List",
                                                                   u"Open Remote", u"Expand", u"Project"};
constexpr std::size_t kRectBytes = 16;

void PutInt(unsigned char* at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Byte i takes bits 8i to 8i+7, least significant first; going through uint32_t keeps the
  // two's-complement bits, so -1 is stored as four 0xFF bytes.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(u >> (8 * i));
}
std::int32_t TakeInt(const unsigned char* at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(at[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

std::optional<PlacementPoint> ReadPoint(const IniBuffer* ini, std::u16string_view xKey, std::u16string_view yKey) {
  // A coordinate may be any integer, so a missing one is told by two defaults.
  const int x = IniStore::GetInt(ini, kInstall, xKey, 0), x2 = IniStore::GetInt(ini, kInstall, xKey, 1);
  const int y = IniStore::GetInt(ini, kInstall, yKey, 0), y2 = IniStore::GetInt(ini, kInstall, yKey, 1);
  // Reading with two defaults tells a missing key apart. If either coordinate is missing, the
  // whole point is treated as absent.
  if (x != x2 || y != y2) return std::nullopt;
  return PlacementPoint{x, y};
}

bool WritePoint(IniBuffer* ini, std::u16string_view xKey, std::u16string_view yKey, const PlacementPoint& p) {
  return IniStore::SetInt(ini, kInstall, xKey, p.x) && IniStore::SetInt(ini, kInstall, yKey, p.y);
}

// The overlap is computed in 64 bits so that extreme coordinates cannot overflow. For a =
// (0,0,10,10) and b = (5,5,20,20), w = 5 and h = 5, giving 25; disjoint rectangles give 0.
std::int64_t Overlap(const PlacementRect& a, const PlacementRect& b) {
  const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

WindowPlacements ReadWindowPlacements(const IniBuffer* ini) {
  WindowPlacements p;
  p.mainGeometry = IniStore::GetBlob(ini, kInstall, u"Placement").value_or(std::string());
  p.fullScreen = IniStore::GetInt(ini, kInstall, u"Full Screen", 0) != 0;
  for (int i = 0; i < kPlacedDialogCount; ++i) {
    unsigned char bytes[kRectBytes];
    // When GetBinary fails, that dialog's entry stays empty.
    if (!IniStore::GetBinary(ini, kInstall, kDialogNames[i], bytes, kRectBytes)) continue;
    PlacementRect r{TakeInt(bytes), TakeInt(bytes + 4), TakeInt(bytes + 8), TakeInt(bytes + 12)};
    // A rectangle with zero or negative width or height is dropped.
    if (r.Width() > 0 && r.Height() > 0) p.dialogs[i] = r;
  }
  p.find = ReadPoint(ini, u"FindX", u"FindY");
  p.replace = ReadPoint(ini, u"ReplaceX", u"ReplaceY");
  return p;
}

bool WriteWindowPlacements(IniBuffer* ini, const WindowPlacements& p) {
  // Each call comes before "&& ok", so the remaining values are still written after one fails.
  bool ok = true;
  // An empty geometry is not written, which leaves any stored one in place.
  if (!p.mainGeometry.empty()) ok = IniStore::SetBlob(ini, kInstall, u"Placement", p.mainGeometry) && ok;
  ok = IniStore::SetInt(ini, kInstall, u"Full Screen", p.fullScreen ? 1 : 0) && ok;
  for (int i = 0; i < kPlacedDialogCount; ++i) {
    if (!p.dialogs[i]) continue;
    const PlacementRect& r = *p.dialogs[i];
    unsigned char bytes[kRectBytes];
    PutInt(bytes, r.left);
    PutInt(bytes + 4, r.top);
    PutInt(bytes + 8, r.right);
    PutInt(bytes + 12, r.bottom);
    ok = IniStore::SetBinary(ini, kInstall, kDialogNames[i], bytes, kRectBytes) && ok;
  }
  if (p.find) ok = WritePoint(ini, u"FindX", u"FindY", *p.find) && ok;
  if (p.replace) ok = WritePoint(ini, u"ReplaceX", u"ReplaceY", *p.replace) && ok;
  return ok;
}

PlacementRect ClampToScreens(const PlacementRect& rect, const std::vector<PlacementRect>& screens) {
  const PlacementRect* best = nullptr;
  // Starting at -1 lets a usable screen with zero overlap still be chosen.
  std::int64_t bestOverlap = -1;
  for (const PlacementRect& s : screens) {
    if (s.Width() <= 0 || s.Height() <= 0) continue;
    const std::int64_t o = Overlap(rect, s);
    if (o > bestOverlap) {
      best = &s;
      bestOverlap = o;
    }
  }
  // Reached when screens is empty or no screen has area.
  if (!best) return rect;
  // With no overlap at all the first usable screen is the primary one.
  if (bestOverlap == 0)
    best = &*std::find_if(screens.begin(), screens.end(), [](const PlacementRect& s) {
      return s.Width() > 0 && s.Height() > 0;
    });
  const PlacementRect& s = *best;
  const std::int64_t w = std::clamp<std::int64_t>(rect.Width(), 0, s.Width());
  const std::int64_t h = std::clamp<std::int64_t>(rect.Height(), 0, s.Height());
  // Because w is at most s.Width(), s.right - w is never below s.left. For example, a rectangle
  // 100..900 on screen 0..640 gets w = 640 and left = 0.
  const std::int64_t left = std::clamp<std::int64_t>(rect.left, s.left, s.right - w);
  const std::int64_t top = std::clamp<std::int64_t>(rect.top, s.top, s.bottom - h);
  return PlacementRect{std::int32_t(left), std::int32_t(top), std::int32_t(left + w), std::int32_t(top + h)};
}

PlacementPoint ClampToScreens(PlacementPoint point, std::int32_t width, std::int32_t height,
                              const std::vector<PlacementRect>& screens) {
  // A negative size counts as 0. The sums are made in 64 bits and capped at INT32_MAX so that
  // right and bottom fit.
  const std::int64_t right = std::int64_t(point.x) + std::max(width, 0);
  const std::int64_t bottom = std::int64_t(point.y) + std::max(height, 0);
  PlacementRect r{point.x, point.y, std::int32_t(std::min<std::int64_t>(right, INT32_MAX)),
                  std::int32_t(std::min<std::int64_t>(bottom, INT32_MAX))};
  r = ClampToScreens(r, screens);
  // Only the moved corner is returned; any shrinking is not passed on.
  return PlacementPoint{r.left, r.top};
}

}  // namespace kastrell
