/*
 * Turns string-table ids into requests for Show, and lets Ask answer a batch's repeated question
 * from a shared BatchAnswer instead of showing it.
 */
#include "platform/Interaction.h"

#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

MessageResult Interaction::Message(unsigned id, Buttons buttons, Icon icon) {
  return Message(id, std::string(LoadString(id)), buttons, icon);
}

MessageResult Interaction::Message(unsigned id, std::string text, Buttons buttons, Icon icon) {
  return Show(MessageRequest{id, std::move(text), buttons, icon, {}, {}});
}

MessageResult Interaction::Ask(MessageRequest request, BatchAnswer* batch) {
  if (!batch) return Show(request);
  // A remembered answer returns without Show, reported with shift false.
  if (std::optional<Answer> remembered = batch->Get()) return MessageResult{*remembered, false};
  request.text += LoadString(ids::kShiftRepeatsAnswerHint);
  MessageResult r = Show(request);
  // Only an answer given with Shift held is stored for the batch.
  if (r.shift) batch->Set(r.answer);
  return r;
}

}  // namespace kastrell
