/*
 * Holds the single process-wide search settings, created on first use.
 */
#include "search/SearchSettings.h"

namespace kastrell {

SearchSettings& AppSearchSettings() {
  static SearchSettings settings;
  return settings;
}

}  // namespace kastrell
