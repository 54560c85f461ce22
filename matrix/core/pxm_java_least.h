// The start of the Java bridge, in its least form until the bridge lands: the start is counted
// and nothing else happens.
#pragma once

namespace pxm {

void java_init();
// How often the bridge was started, for tests.
long java_init_count();

}  // namespace pxm
