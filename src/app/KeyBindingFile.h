// Key-binding files (".key", and "default.key" in the INI folder): a title,
// a magic number, the count, the six-byte bindings, the magic again; all
// little-endian. A binding is a platform accelerator entry: flags, a padding
// byte, the key and the command.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/Commands.h"

namespace kastrell {

struct StoredBinding {
  // Flag bits: the key is a virtual-key code (else a typed character), no
  // menu highlight, and the modifiers of KeyChord.
  static constexpr std::uint8_t kVirtualKey = 1, kNoInvert = 2;
  static constexpr std::uint8_t kModifierMask = KeyChord::kShift | KeyChord::kCtrl | KeyChord::kAlt;
  std::uint8_t flags = 0;
  std::uint16_t key = 0;
  std::uint16_t command = 0;

  bool IsVirtualKey() const { return (flags & kVirtualKey) != 0; }
  KeyChord Chord() const { return KeyChord{key, std::uint8_t(flags & kModifierMask)}; }
  // What the dialog makes of a key press.
  static StoredBinding FromChord(KeyChord chord, CommandId id) {
    return StoredBinding{std::uint8_t(kVirtualKey | kNoInvert | (chord.modifiers & kModifierMask)), chord.key,
                         std::uint16_t(RawId(id))};
  }
  // Two bindings stand for the same key when key, kind and modifiers agree.
  bool SameKey(const StoredBinding& o) const {
    return key == o.key && (flags & (kVirtualKey | kModifierMask)) == (o.flags & (kVirtualKey | kModifierMask));
  }
  friend bool operator==(const StoredBinding&, const StoredBinding&) = default;
};

inline constexpr std::uint32_t kKeyFileMagic = 25978;
inline constexpr std::uint32_t kKeyFileMaxBindings = 65536;

std::string EncodeKeyBindingFile(std::span<const StoredBinding> bindings);
// Nothing when the bytes are no binding file: a wrong magic, a count above
// kKeyFileMaxBindings, or a length other than the count gives.
std::optional<std::vector<StoredBinding>> DecodeKeyBindingFile(std::string_view bytes);

}  // namespace kastrell
