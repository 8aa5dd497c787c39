// The execute strings a starting copy sends to the running one:
//   [open("NAME")]  [open_read("NAME")]  [open_nomru("NAME")]  [print("NAME")]
//   [printto("NAME","PRINTER","DRIVER","PORT")]  [cursor("LINE:COL")]  [type("TYPE")]
//   [activate]  [new]
// Inside the quotes, '"' is written \", '\' is written \\, and a control
// character or a byte that is not part of well-formed UTF-8 is written \xHH,
// so every name (a byte string on Linux) travels whole in a UTF-8 text and
// no name can end its argument early.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct CommandLineInfo;

enum class ExecuteVerb { Open, OpenRead, OpenNoMru, Print, PrintTo, Cursor, Type, Activate, New };

struct ExecuteCommand {
  ExecuteVerb verb = ExecuteVerb::Activate;
  std::string name;  // the file name or the type name, unescaped
  std::string printer, driver, port;
  int line = 0, column = 1;
};

inline constexpr std::string_view kActivateCommand = "[activate]";
inline constexpr std::string_view kNewCommand = "[new]";

// The argument as it stands between the quotes.
std::string EscapeExecuteArgument(std::string_view bytes);

std::string OpenCommand(std::string_view name, bool readOnly, bool noRecent);
std::string PrintCommand(std::string_view name);
std::string PrintToCommand(std::string_view name, std::string_view printer, std::string_view driver,
                           std::string_view port);
std::string CursorCommand(int line, int column);
std::string TypeCommand(std::string_view typeName);

// Reads one execute string. A missing '[' in front or ']' at the end is
// supplied; the verb is compared ignoring case. Anything that is not a
// command of the grammar (an unknown verb, a missing quote or separator, an
// empty name, a cursor without a line number) gives nullopt and is ignored.
// A string longer than kMaxExecuteStringBytes, and one whose name or other
// argument holds NUL or another control character than tab (written or
// escaped), is refused as a whole: nullopt, with the reason in `refusal`.
inline constexpr std::size_t kMaxExecuteStringBytes = 1 << 20;
std::optional<ExecuteCommand> ParseExecuteString(std::string_view text, std::string* refusal = nullptr);

// What a start hands to the running copy, in order: one open (or print) per
// file name, the cursor when a line was given, the type when one was given,
// "[new]" for a plain start without either, and "[activate]" last.
std::vector<std::string> HandOverCommands(const CommandLineInfo& info);

}  // namespace kastrell
