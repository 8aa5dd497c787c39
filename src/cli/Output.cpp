/*
 * Keeps the first failure of any write to standard output in one shared error number, so later
 * writes are skipped and FinishOutput can still name the first reason. StreamText sends an encoded
 * text through the same path piece by piece, and EndWithoutTeardown exits at once after flushing
 * both streams.
 */
#include "cli/Output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/LoadOptions.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "text/FileErrors.h"
#include "text/FileWriter.h"

namespace kastrell::cli {

namespace {

int g_outputError = 0;  // errno of the first failed write to standard output

void NoteOutputError(int error) {
  // A failed call that left errno at 0 is recorded as EIO, because a stored 0 would mean that
  // nothing failed.
  if (g_outputError == 0) g_outputError = error ? error : EIO;
}

}  // namespace

bool WriteOutput(const void* data, std::size_t size) {
  if (g_outputError != 0) return false;
  // A zero-length write succeeds without calling fwrite, whose return of 0 would otherwise look
  // like a failure.
  if (size == 0 || std::fwrite(data, 1, size, stdout) == size) return true;
  NoteOutputError(errno);
  return false;
}

bool PrintOutput(const char* format, ...) {
  if (g_outputError != 0) return false;
  std::va_list args;
  va_start(args, format);
  const int written = std::vfprintf(stdout, format, args);
  va_end(args);
  if (written >= 0) return true;
  NoteOutputError(errno);
  return false;
}

bool OutputFailed() { return g_outputError != 0; }

bool FinishOutput(const char* command) {
  if (g_outputError == 0 && std::fflush(stdout) != 0) NoteOutputError(errno);
  // A formatted write that failed earlier and left nothing behind to flush.
  if (g_outputError == 0 && std::ferror(stdout)) NoteOutputError(EIO);
  if (g_outputError == 0) return true;
  std::fprintf(stderr, "kastrell-cli %s: cannot write the output: %s\n", command, std::strerror(g_outputError));
  return false;
}

bool StreamText(const TextBuffer& buf, LineStyle separator, std::int32_t encoding, const char* command) {
  EncodedText piece;
  bool usedDefault = false;
  // Each piece handed to drain is written, then emptied by setting size to 0 so the encoder can
  // reuse it.
  auto drain = [](EncodedText& p) {
    const bool written = WriteOutput(p.block.Data(), p.size);
    p.size = 0;
    return written;
  };
  switch (EncodeText(buf, separator, WrapPoints::Joined, encoding, piece, usedDefault, drain)) {
    case Encoded::Ok: return true;
    case Encoded::OutOfMemory:
    case Encoded::NoText:  // the lines of a piece could not be taken out
      ReportOutOfMemory(UserInteraction());
      return false;
    case Encoded::TooLarge:
      ShowMessage(ids::kFileTooLarge, Buttons::Ok, Icon::Stop);
      return false;
    case Encoded::Failed: break;
  }
  // A Failed result after the output broke is left for FinishOutput to report; only otherwise is
  // the code page named.
  if (!OutputFailed())
    std::fprintf(stderr, "kastrell-cli %s: the text cannot be written in code page %d\n", command, int(encoding));
  return false;
}

void EndWithoutTeardown(int code) {
  // _Exit skips atexit handlers and stdio's own flushing, so both streams are flushed by hand
  // first.
  code = ExitStatus(code);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace kastrell::cli
