/* The small modal text dialogs: a prompt with one text field, and the editor of a longer text
 * placed over a box. Both run on the main thread; called on another thread they answer at once
 * as if cancelled. */
#ifndef RUX_JDIALOG_H
#define RUX_JDIALOG_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Asks for a text: an alert with the prompt, a field holding the proposed text and the buttons
 * "Cancel" (Escape) and "OK" (Return). 1 on OK with *text pointing to the entered text, 0 with
 * *text null otherwise. The text lives in one process-wide buffer until the next call (it is not
 * freed by the caller; texts longer than 65,535 bytes are cut on a whole character). The third
 * argument is ignored. */
RUX_API long jdialog_showtext(const char *prompt, const char *proposed, long unused, char **text);

/* Edits a longer text (a menu-bar object's script) in a modal editor placed over the box: 0 with
 * a new copy of the edited text in *result (freed with sysmem_freeptr) when the user confirmed,
 * -1 when cancelled, when the box has no patcher view, or when the box went meanwhile. */
RUX_API long jdialog_edittext(t_object *box, const char *text, char **result);

RUX_END_DECLS

#endif
