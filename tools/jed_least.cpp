#include "tools/jed_least.h"

#include "rux_post.h"

// Until there are text windows, the user learns on the console why nothing opened.
extern "C" void jed_openfile(const char *name, short) {
    post("%s is text, not a patcher: text windows cannot be opened yet", name ? name : "");
}
extern "C" void jed_openbinbuf(t_binbuf *) { post("a text that is not a patcher: text windows cannot be opened yet"); }
