// The file-dialog module's type lookup by name (system/dialogs/dialog.h), as the sound-file reader
// includes it.
#pragma once

#include "dialog.h"
