// The prototype index's internals.
#pragma once

namespace rux {
// Indexes a folder of class folders of prototypes (the body of start-up's indexing) and takes
// them out of the search path. Indexing a class again replaces its list.
void prototypes_index(short folder);
}  // namespace rux
