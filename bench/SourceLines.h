// The typical source lines of the generated benchmark files, in the order a
// small pseudo-random generator picks them: make_source_file writes them,
// the search benchmark loads the same text in memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kastrell::bench {

inline constexpr const char* kSourceLines[] = {
      "    if (count > limit && !(flags & FLAG_QUIET)) {",
      "        fprintf(stderr, \"%s: %d entries dropped\\n\", name, dropped);",
      "    size_t remaining = capacity - (size_t)(cursor - start);",
      "        result = compute(value, 42);",
      "    }",
      "",
      "static int parse_header(const char *buf, size_t len)",
      "{",
      "    for (i = 0; i < n; i++)",
      "        total += table[i] * scale;",
      "    return status == OK ? 0 : -1;",
      "}",
      "#define BUFFER_SIZE 4096",
      "    /* release the lock before waiting */",
      "    struct node *next = head->next;",
      "    memset(&state, 0, sizeof state);",
  
};

// The next line of the sequence; seed starts at 12345.
inline const char* NextSourceLine(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return kSourceLines[(seed >> 16) % (sizeof kSourceLines / sizeof *kSourceLines)];
}

}  // namespace kastrell::bench
