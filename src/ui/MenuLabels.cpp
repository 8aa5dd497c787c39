/*
 * Joins a menu text, cut at its first tab, with a tab and the command's first key.
 */
#include "ui/MenuLabels.h"

namespace kastrell {

QString MenuLabel(const QString& text, CommandId id, const KeyMap& keys) {
  QString label = text.section(QLatin1Char('\t'), 0, 0);
  if (const std::optional<KeyChord> key = keys.MenuKeyOf(id))
    label += QLatin1Char('\t') + QString::fromStdString(KeyChordText(*key));
  return label;
}

}  // namespace kastrell
