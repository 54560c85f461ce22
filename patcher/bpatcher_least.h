// The bpatcher ("bpatcher_holder", "bpatcher") is not built yet: its registration stands at its
// place in the start-up order and registers nothing for now.
#pragma once

namespace rux {

void bpatcher_initclasses();

}  // namespace rux
