// Writes a large file of typical source lines for the load and save
// benchmarks: make_source_file OUT MEGABYTES [--chinese]
// Lines are CR LF terminated, about 38 bytes long on average (200 MB is some 5.5 million lines); with --chinese every
// eighth line carries a comment in Chinese (UTF-8), so that the file has a
// meaningful form in code page 936.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "SourceLines.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_source_file OUT MEGABYTES [--chinese]\n");
    return 2;
  }
  const std::size_t target = std::size_t(std::atol(argv[2])) << 20;
  const bool chinese = argc > 3 && std::strcmp(argv[3], "--chinese") == 0;
  static const char* kChinese = "    // 释放缓冲区并返回错误代码";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::string buf;
  std::size_t written = 0, line = 0;
  std::uint32_t seed = 12345;
  while (written < target) {
    const char* text = kastrell::bench::NextSourceLine(seed);
    if (chinese && line % 8 == 7) text = kChinese;
    buf += text;
    buf += "\r\n";
    ++line;
    if (buf.size() > (1 << 20)) {
      std::fwrite(buf.data(), 1, buf.size(), out);
      written += buf.size();
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), out);
  std::fclose(out);
  std::printf("%zu lines\n", line);
  return 0;
}
