// File types and the suffixes registered for them.
#pragma once

#include "rux_fileformat.h"
