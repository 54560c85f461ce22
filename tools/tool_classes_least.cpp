/*
 * Forwards the start-up registration of two tool families to their own initialisers.
 */
#include "tools/tool_classes_least.h"

#include "tools/inspector/inspector.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

void inspector_initclasses() { inspector_initclass(); }
void watchpoint_initclasses() { wiretap_initclass(); }

}  // namespace rux
