#include "ui/GuardedApplication.h"

#include <exception>
#include <new>
#include <string>

#include "app/FatalEnd.h"
#include "platform/PlatformInteraction.h"
#include "text/FileErrors.h"

namespace kastrell {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // The memory of the failed step is free again once it has unwound, so
    // the message can be shown.
    ReportOutOfMemory(UserInteraction());
    return false;
  } catch (const std::exception& e) {
    EndAfterFatalError(std::string("unhandled exception in an event handler: ") + e.what());
  } catch (...) {
    EndAfterFatalError("unhandled exception of an unknown type in an event handler");
  }
}

}  // namespace kastrell
