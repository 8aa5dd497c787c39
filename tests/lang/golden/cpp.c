#include <stdio.h>
#define LIMIT 0x1F

/* Counts the words of a line; returns -1
   when the line is too long. */
static int count_words(const char *line, size_t len)
{
    int n = 0, in_word = 0;  // state of the scan
    size_t size = strlen(line), count = 0;
    if (size > LIMIT * 10UL || len > size) return -1;
    for (size_t i = 0; i < len; i++) {
        char c = line[i];
        if (c == ' ' || c == '\t') in_word = 0;
        else if (!in_word) { in_word = 1; n++; }
    }
    printf("%s: %d words, ratio %.2f\n", "line \"x\"", n, n / 3.5f);
    return n;
}
