// Standard output of the kastrell-cli subcommands. Every write goes through
// WriteOutput or PrintOutput, which keep the system's reason for the first
// failure, so the message names it however much the command did after it;
// once a write has failed nothing more is written, so the output never has a
// hole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/TextBuffer.h"

namespace kastrell::cli {

// Writes size bytes to standard output; false once any write to it failed.
bool WriteOutput(const void* data, std::size_t size);
inline bool WriteOutput(std::string_view bytes) { return WriteOutput(bytes.data(), bytes.size()); }

// printf to standard output, with the failure kept as WriteOutput keeps it.
bool PrintOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether a write to standard output has failed, so a command can stop early.
bool OutputFailed();

// Flushes standard output; false after the message "kastrell-cli COMMAND:
// cannot write the output: REASON" when anything written to it was lost (a
// full disk, a closed output). An output error ends decode, info, convert,
// type, syntax and highlight with 1, match and replace with 2 (their 1 means
// that nothing matched).
bool FinishOutput(const char* command);

// Writes the text of buf to standard output as a save encodes it, lines
// joined by separator, a piece at a time, so no copy of a large text is made.
// False after the out-of-memory or too-large message, or a note that the
// text has no form in the code page; a failed write is left to FinishOutput.
bool StreamText(const TextBuffer& buf, LineStyle separator, std::int32_t encoding, const char* command);

// Ends the process with code (as ExitStatus gives it) once the output is out,
// without taking a loaded document apart: the system takes its memory back at
// once, while freeing millions of lines one by one would add tens of
// milliseconds to a command that has nothing left to do.
[[noreturn]] void EndWithoutTeardown(int code);

}  // namespace kastrell::cli
