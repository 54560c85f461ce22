/* The line protocol between the runtime and the web helper: one message a line, a word and then
 * its text. Texts travel with "\" escaping "\", new lines and carriage returns. */
#ifndef RUXWEB_PROTOCOL_H
#define RUXWEB_PROTOCOL_H

#include <stddef.h>

/* Writes "word text\n" to the file descriptor, escaping the text (text may be null). 0 or -1. */
int ruxweb_send(int fd, const char *word, const char *text);
/* Undoes the escaping in place. */
void ruxweb_unescape(char *text);

#endif
