// The symbols the patcher module shares, made once before its classes register.
#pragma once

namespace rux {

void patcher_symbols_init();

}  // namespace rux
