// The document a patcher belongs to: the patcher whose file holds it. A subpatcher without a
// file of its own (the patcher of a "p" box, an embedded bpatcher's) is written into the file of
// the patcher above it; an abstraction and a bpatcher loaded from a file have files of their own.
#pragma once

#include <vector>

#include "patcher/document/jpatcher.h"

namespace rux {

// The patcher whose file holds x: x itself when it has a file of its own or nothing above it.
t_jpatcher *jpatcher_document(t_jpatcher *x);
// The patchers whose contents go into x's file with it: x first, then every patcher below it
// without a file of its own, each before those below it.
std::vector<t_jpatcher *> jpatcher_documentpatchers(t_jpatcher *x);

}  // namespace rux
