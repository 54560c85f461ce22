// The text dialog of the service windows, in its least form.
#pragma once

#include "rux_types.h"

extern "C" {
// Asks for a text with a prompt: 1 with a new copy in *text (freed with sysmem_freeptr) on OK,
// else 0 with *text null. The least form shows no window and answers 0, unless a test has set
// an answer.
long jdialog_showtext(const char *title, const char *proposed, long flags, char **text);
// Edits a longer text (a menu-bar object's script) in the modal script editor: 0 with a new copy
// of the edited text in *result (freed with sysmem_freeptr) when the user confirmed, else -1.
// The least form centres the editor instead of placing it over the box; a test answer set with
// jdialog_setedittestanswer is taken instead of showing it.
long jdialog_edittext(t_object *box, const char *text, char **result);
}

namespace rux {
// The answer of the next text dialogs (null: cancel), for tests.
void jdialog_settestanswer(const char *answer);
// The answer of the next script edits (null: cancel, and then the editor shows again).
void jdialog_setedittestanswer(const char *answer);
}  // namespace rux
