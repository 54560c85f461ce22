// Patcher queries (rux_patcher.h) for the runtime's own files.
#pragma once

#include "rux_patcher.h"
