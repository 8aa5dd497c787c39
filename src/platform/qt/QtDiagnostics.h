// The "Unexpected Error" guards in the windowed program. A guard may fire in
// the middle of painting or of a layout pass, where a modal box would run an
// event loop inside the paint handler; so reports are queued and shown once
// the current event is done, each distinct text once per batch.
#pragma once
#include <string>
#include <vector>

#include "platform/Diagnostics.h"

namespace kastrell {

class QtDeferredDiagnostics final : public Diagnostics {
 public:
  explicit QtDeferredDiagnostics(MessageBoxes& boxes) : boxes_(boxes) {}
  void UnexpectedError(std::string_view text) override;
  // Shows what is queued (the queued call does this; tests call it directly).
  void ShowPending();

 private:
  MessageBoxes& boxes_;
  std::vector<std::string> pending_;
  bool scheduled_ = false;
};

}  // namespace kastrell
