// Buffered UTF-8 output of UTF-16 text, written in large pieces.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Utf.h"

namespace kastrell::cli {

class Utf8Writer {
 public:
  explicit Utf8Writer(std::FILE* out) : out_(out) { buf_.reserve(kChunk + 8); }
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
  bool Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) ok_ = false;
    buf_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  std::FILE* out_;
  std::string buf_;
  bool ok_ = true;
};

}  // namespace kastrell::cli
