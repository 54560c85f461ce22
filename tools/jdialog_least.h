// The text dialog of the service windows, in its least form.
#pragma once

extern "C" {
// Asks for a text with a prompt: 1 with a new copy in *text (freed with sysmem_freeptr) on OK,
// else 0 with *text null. The least form shows no window and answers 0, unless a test has set
// an answer.
long jdialog_showtext(const char *title, const char *proposed, long flags, char **text);
}

namespace rux {
// The answer of the next text dialogs (null: cancel), for tests.
void jdialog_settestanswer(const char *answer);
}  // namespace rux
