/*
 * Builds the platform table from pointers to this object's own services.
 */
#include "platform/qt/QtPlatform.h"

namespace kastrell {

QtPlatform::QtPlatform() : platform{&files, &codePages, &clock, &boxes, &diagnostics, &system, &colours, &clipboard, &loop, &processes} {}

}  // namespace kastrell
