// Desktop colours chosen by the test: a fixed table that a test may change to
// stand for a palette change.
#pragma once
#include <array>

#include "platform/SystemColours.h"

namespace kastrell {

class FakeSystemColours final : public SystemColours {
 public:
  // Distinct values, none of them equal to a classic desktop colour, so a test
  // can tell which desktop colour a slot took.
  FakeSystemColours() : table_{0x101010, 0xF0F0F0, 0xFEFEFE, 0xA05020, 0x707070, 0xD0D0D0} {}
  Colour Get(SystemColour which) const override { return table_[std::size_t(which)]; }
  void Set(SystemColour which, Colour c) { table_[std::size_t(which)] = c; }

 private:
  std::array<Colour, 6> table_;
};

}  // namespace kastrell
