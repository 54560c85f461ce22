// The file-dialog module's type lookup by name (system/dialog.h), as the sound-file reader
// includes it.
#pragma once

#include "system/dialog.h"
