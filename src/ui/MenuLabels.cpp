#include "ui/MenuLabels.h"

namespace kastrell {

QString MenuLabel(const QString& text, CommandId id, const KeyMap& keys) {
  QString label = text.section(QLatin1Char('\t'), 0, 0);
  const std::vector<KeyChord> first = keys.KeysOf(id);
  if (!first.empty()) label += QLatin1Char('\t') + QString::fromStdString(KeyChordText(first.front()));
  return label;
}

}  // namespace kastrell
