// Buffered UTF-8 output of UTF-16 text to standard output, written in large pieces.
#pragma once
#include <string>
#include <string_view>

#include "cli/Output.h"
#include "platform/Utf.h"

namespace kastrell::cli {

class Utf8Writer {
 public:
  Utf8Writer() { buf_.reserve(kChunk + 8); }
  ~Utf8Writer() { Flush(); }
  void Units(std::u16string_view u) {
    AppendUtf8(buf_, u);
    if (buf_.size() >= kChunk) Flush();
  }
  void Byte(char c) { buf_.push_back(c); }
  void Bytes(std::string_view s) {
    buf_ += s;
    if (buf_.size() >= kChunk) Flush();
  }
  // False once a write to standard output failed.
  bool Flush() {
    const bool written = WriteOutput(buf_);
    buf_.clear();
    return written;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  std::string buf_;
};

}  // namespace kastrell::cli
