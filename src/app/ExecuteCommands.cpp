/*
 * Builds the bracketed execute strings that one running copy of the program receives from another,
 * and parses them back. The builders escape each argument with EscapeExecuteArgument and wrap it
 * as [verb("...")]. ParseExecuteString checks the length and hands the grammar to
 * ParseExecuteGrammar, which matches a verb prefix from kVerbs and reads the quoted arguments
 * through ReadArgument; it then refuses arguments that hold control characters. HandOverCommands
 * turns a parsed command line into the ordered list of strings to send.
 */
#include "app/ExecuteCommands.h"

#include <array>
#include <cstdio>

#include "app/CommandLine.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Returns the value of one hex digit of either case, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped argument up to its closing quote, which is consumed.
std::optional<std::string> ReadArgument(std::string_view& s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[i + 1];
      if (e == '\\' || e == '"') {
        out += e;
        i += 2;
        continue;
      }
      if (e == 'x' && i + 3 < s.size() && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
        out += char(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
        i += 4;
        continue;
      }
    }
    // Any other backslash stands for itself, as a hand-written command means it.
    out += c;
    ++i;
  }
  // Without a closing quote the argument is incomplete.
  return std::nullopt;
}

// Only s is lowered, so prefix must already be lowercase, as every kVerbs prefix is.
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool Skip(std::string_view& s, std::string_view what) {
  if (!s.starts_with(what)) return false;
  s.remove_prefix(what.size());
  return true;
}

// "%d:%d" as the C library reads it: blanks and a sign allowed before each
// number, the column optional.
bool ReadCursor(std::string_view s, int& line, int& column) {
  auto number = [&](int& out) {
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
    bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    std::size_t i = 0;
    long long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // The value stops growing once past 2^31, so a long run of digits cannot overflow; the clamp
      // below then pins it to the int range.
      if (v < (1LL << 31)) v = v * 10 + (s[i] - '0');
      ++i;
    }
    if (i == 0) return false;
    s.remove_prefix(i);
    v = negative ? -v : v;
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
    return true;
  };
  if (!number(line)) return false;
  column = 1;
  // A column that fails to parse leaves the default 1: "12:5" gives 12 and 5, while "12" and
  // "12:x" give 12 and 1.
  if (Skip(s, ":")) number(column);
  return true;
}

struct Verb {
  std::string_view prefix;
  ExecuteVerb verb;
};
constexpr std::array<Verb, 9> kVerbs = {{
    {"[open(\"", ExecuteVerb::Open},
    {"[open_read(\"", ExecuteVerb::OpenRead},
    {"[open_nomru(\"", ExecuteVerb::OpenNoMru},
    {"[print(\"", ExecuteVerb::Print},
    {"[printto(\"", ExecuteVerb::PrintTo},
    {"[cursor(\"", ExecuteVerb::Cursor},
    {"[type(\"", ExecuteVerb::Type},
    {"[activate]", ExecuteVerb::Activate},
    {"[new]", ExecuteVerb::New},
}};

std::string Command(std::string_view verb, std::string_view argument) {
  return "[" + std::string(verb) + "(\"" + EscapeExecuteArgument(argument) + "\")]";
}

}  // namespace

std::string EscapeExecuteArgument(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = 0;
    // A zero length from Utf8SequenceAt is treated as a byte outside well-formed UTF-8 and
    // escaped; quote and backslash are tested before it.
    std::size_t len = Utf8SequenceAt(bytes, i, c);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += char(b);
      ++i;
    } else if (len == 0 || b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string OpenCommand(std::string_view name, bool readOnly, bool noRecent) {
  // Read-only wins over noRecent when both are set.
  return Command(readOnly ? "open_read" : noRecent ? "open_nomru" : "open", name);
}

std::string PrintCommand(std::string_view name) { return Command("print", name); }

std::string PrintToCommand(std::string_view name, std::string_view printer, std::string_view driver,
                           std::string_view port) {
  return "[printto(\"" + EscapeExecuteArgument(name) + "\",\"" + EscapeExecuteArgument(printer) + "\",\"" +
         EscapeExecuteArgument(driver) + "\",\"" + EscapeExecuteArgument(port) + "\")]";
}

std::string CursorCommand(int line, int column) {
  return "[cursor(\"" + std::to_string(line) + ":" + std::to_string(column) + "\")]";
}

std::string TypeCommand(std::string_view typeName) { return Command("type", typeName); }

namespace {

// The grammar alone, without the checks of the arguments.
std::optional<ExecuteCommand> ParseExecuteGrammar(std::string_view text) {
  std::string normal;
  // Missing brackets are supplied, so open("a") is read as [open("a")].
  if (!text.starts_with('[')) normal += '[';
  normal.append(text);
  if (!text.ends_with(']')) normal += ']';
  std::string_view s = normal;

  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs) {
    if (StartsWithIgnoringCase(s, v.prefix)) {
      verb = &v;
      break;
    }
  }
  if (!verb) return std::nullopt;
  ExecuteCommand c;
  c.verb = verb->verb;
  s.remove_prefix(verb->prefix.size());
  // Anything after these two verbs is ignored.
  if (c.verb == ExecuteVerb::Activate || c.verb == ExecuteVerb::New) return c;

  std::optional<std::string> arg = ReadArgument(s);
  if (!arg) return std::nullopt;
  if (c.verb == ExecuteVerb::Cursor) {
    if (!ReadCursor(*arg, c.line, c.column)) return std::nullopt;
    return c;
  }
  c.name = std::move(*arg);
  // The type may be empty, but every other named verb needs a non-empty name; text after the last
  // argument, such as the closing )], is not checked.
  if (c.verb == ExecuteVerb::Type) return c;
  if (c.name.empty()) return std::nullopt;
  if (c.verb == ExecuteVerb::PrintTo) {
    // printto reads three more quoted arguments, each after a ," separator, in the order printer,
    // driver, port.
    for (std::string* field : {&c.printer, &c.driver, &c.port}) {
      if (!Skip(s, ",\"")) return std::nullopt;
      std::optional<std::string> value = ReadArgument(s);
      if (!value) return std::nullopt;
      *field = std::move(*value);
    }
  }
  return c;
}

// A control character other than tab in an argument: a file system name cut
// at a NUL would open another file than the one named.
std::optional<unsigned char> ControlCharacterIn(std::string_view argument) {
  for (char c : argument) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return b;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExecuteCommand> ParseExecuteString(std::string_view text, std::string* refusal) {
  auto refuse = [&](std::string why) -> std::optional<ExecuteCommand> {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
  };
  // The length is checked before parsing, so an oversized string is never scanned.
  if (text.size() > kMaxExecuteStringBytes)
    return refuse("longer than " + std::to_string(kMaxExecuteStringBytes) + " bytes");
  std::optional<ExecuteCommand> parsed = ParseExecuteGrammar(text);
  // Grammar failures return without setting refusal.
  if (!parsed) return parsed;
  for (const std::string* argument : {&parsed->name, &parsed->printer, &parsed->driver, &parsed->port}) {
    if (std::optional<unsigned char> b = ControlCharacterIn(*argument)) {
      char hex[8];
      // The longest result, "0x7F", is five characters, which with the terminator fits in eight.
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(*b));
      return refuse(std::string("an argument holds the control character ") + hex);
    }
  }
  return parsed;
}

std::vector<std::string> HandOverCommands(const CommandLineInfo& info) {
  std::vector<std::string> out;
  for (const std::string& name : info.fileNames) {
    // Shell commands other than open, print and printto add nothing per file.
    switch (info.shellCommand) {
      case ShellCommand::Open:
        out.push_back(OpenCommand(name, info.readOnly, info.noRecent));
        break;
      case ShellCommand::Print:
        out.push_back(PrintCommand(name));
        break;
      case ShellCommand::PrintTo:
        out.push_back(PrintToCommand(name, info.printerName, info.driverName, info.portName));
        break;
      default:
        break;
    }
  }
  if (info.cursorLine > 0) out.push_back(CursorCommand(info.cursorLine, info.cursorColumn));
  if (!info.fileType.empty()) out.push_back(TypeCommand(info.fileType));
  // [new] is sent only for a New start with neither a cursor line nor a type.
  if (info.shellCommand == ShellCommand::New && info.cursorLine <= 0 && info.fileType.empty()) {
    out.emplace_back(kNewCommand);
  }
  // This is always last, after every other command.
  out.emplace_back(kActivateCommand);
  return out;
}

}  // namespace kastrell
