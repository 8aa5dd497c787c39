// Feeds arbitrary bytes to the parser of the execute strings that other
// copies of the program send through the instance socket. Besides not
// crashing or hanging: whatever is accepted carries no control character
// but tab in its arguments, and an accepted name, written out again, reads
// back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ExecuteCommands.h"

using namespace kastrell;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool HasControl(const std::string& s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string refusal;
  const std::optional<ExecuteCommand> c = ParseExecuteString(text, &refusal);
  if (!c) return 0;
  Require(refusal.empty());
  for (const std::string* argument : {&c->name, &c->printer, &c->driver, &c->port}) Require(!HasControl(*argument));
  if (c->verb == ExecuteVerb::Open || c->verb == ExecuteVerb::OpenRead || c->verb == ExecuteVerb::OpenNoMru) {
    const std::optional<ExecuteCommand> again =
        ParseExecuteString(OpenCommand(c->name, c->verb == ExecuteVerb::OpenRead, c->verb == ExecuteVerb::OpenNoMru));
    Require(again && again->verb == c->verb && again->name == c->name);
  }
  return 0;
}
