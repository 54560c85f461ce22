// The modal text dialogs (the C interface is in rux_jdialog.h), and what tests set in place of
// the user's answer.
#pragma once

#include "rux_jdialog.h"

namespace rux {
// The answer of the next text dialogs (null: none; without a display they then cancel).
void jdialog_settestanswer(const char *answer);
// The answer of the next script edits (null: none, and the editor shows).
void jdialog_setedittestanswer(const char *answer);
// The process-wide buffer of jdialog_showtext.
const char *jdialog_buffer();
}  // namespace rux
