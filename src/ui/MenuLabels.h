// Menu items show their command's first key after a tab ("text\tCtrl+K"),
// which Qt shows in place of a shortcut of its own.
#pragma once
#include <QString>

#include "app/KeyMap.h"

class QMenu;

namespace kastrell {

// The text with anything after a tab replaced by the command's first key
// (nothing when it has none), so relabelling never adds a second key.
QString MenuLabel(const QString& text, CommandId id, const KeyMap& keys);

}  // namespace kastrell
