#include "platform/Busy.h"

#include "platform/Platform.h"

namespace kastrell {

namespace {
// Only operations on the interface thread count: they hold up its timers
// with their modal questions. The same operation on a worker thread is not
// modal, and the count is the interface thread's alone.
int g_depth = 0;
}  // namespace

bool ModalOperationInProgress() { return g_depth > 0; }
ScopedModalOperation::ScopedModalOperation() : counted_(OnPlatformThread()) {
  if (counted_) ++g_depth;
}
ScopedModalOperation::~ScopedModalOperation() {
  if (counted_) --g_depth;
}

}  // namespace kastrell
