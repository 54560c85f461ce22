// Showing and hiding the mouse pointer over the whole display. Like the platform's show count,
// each call moves a counter by one and the pointer shows while the counter is 0 or more, so
// callers that track their own state change it by one at most.
#pragma once

namespace pxm::plat {

void cursor_show(bool show);

// The display's side, replaced by tests to count the calls; null restores the display's own.
void cursor_set_backend(void (*show)(bool show));

}  // namespace pxm::plat
