/*
 * Frames a message as one escaped line on a descriptor, and turns a received text back in place.
 */
#include "ruxweb_protocol.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int ruxweb_send(int fd, const char *word, const char *text) {
    size_t n = strlen(word), t = text ? strlen(text) : 0;
    /* Escaping at most doubles the text; the other three bytes cover the space, the newline and
       one spare. A text of 3 bytes with one newline takes 4 of the 6 reserved. */
    char *line = malloc(n + 2 * t + 3);
    if (!line) return -1;
    size_t k = 0;
    memcpy(line, word, n);
    k = n;
    if (text) {
        line[k++] = ' ';
        for (size_t i = 0; i < t; ++i) {
            char c = text[i];
            if (c == '\\' || c == '\n' || c == '\r') {
                line[k++] = '\\';
                line[k++] = c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
            } else {
                line[k++] = c;
            }
        }
    }
    line[k++] = '\n';
    size_t done = 0;
    /* A write may take only part of the line, so the next one resumes at done. */
    while (done < k) {
        ssize_t w = write(fd, line + done, k - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            free(line);
            return -1;
        }
        done += (size_t)w;
    }
    free(line);
    return 0;
}

/* Each escaped pair shrinks to one byte, so out never overtakes p. */
void ruxweb_unescape(char *text) {
    char *out = text;
    for (char *p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            *out++ = *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}
