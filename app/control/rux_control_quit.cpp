// The control object's quit messages: "quit" may come from the scheduler's thread, so it only
// defers "quitnow", which asks the application to quit on the main thread.
#include "rux_control_methods.h"
#include "app/startup/ruxapplication.h"
#include "rux_qelem.h"

namespace rux {
namespace ctl {

namespace {
void quitnow_deferred(void *, t_symbol *, short, t_atom *) { ruxapplication_requestquit(); }
}  // namespace

void *quit(t_object *x, t_symbol *, long, t_atom *) {
    defer(x, quitnow_deferred, nullptr, 0, nullptr);
    return nullptr;
}

void *quitnow(t_object *, t_symbol *, long, t_atom *) {
    ruxapplication_requestquit();
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
