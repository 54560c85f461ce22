// The control object's messages of the scheduler and the event timer: settings set within
// their bounds (anything outside is ignored silently) and read back by get-and-reply.
#include "rux_control.h"
#include "rux_control_methods.h"
#include "sched_control.h"
#include "app/menus/windowmenu.h"
#include "rux_attr.h"
#include "rux_symbol.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"

namespace rux {
namespace ctl {

void *set(t_object *, double time) {
    schedctl_set(time);
    return nullptr;
}

// The switch goes through the object's "overdrive" attribute, not straight to the scheduler, so
// whatever is tied to that attribute takes part in the change.
void *preempt(t_object *x, long on) {
    object_attr_setchar(x, gensym("overdrive"), static_cast<char>(on));
    return nullptr;
}

void *checkpreempt(t_object *, t_symbol *receiver) {
    // This reads the stored option, not the scheduler. sched_setoverdrive writes the option on
    // both of its paths, even when it refuses to switch on, so the reply follows the mode in
    // force.
    rux_reply_long(receiver, preference_options().overdrive);
    return nullptr;
}

void *interval(t_object *, double ms) {
    // The test is written as a negated range so that NaN, which fails both comparisons, is turned
    // away too. 1 and 20 pass; 0.5 and 25 return here, before the options are marked as changed.
    if (!(ms >= 1 && ms <= 20)) return nullptr;
    schedctl_interval(ms < kSchedIntervalMinimum ? kSchedIntervalMinimum : ms);
    rux_setoptionsdirty(true);
    return nullptr;
}

void *sendinterval(t_object *, t_symbol *receiver) {
    rux_reply_float(receiver, schedctl_getinterval());
    return nullptr;
}

void *setsleep(t_object *, long ms) {
    // Zero is accepted here, unlike in seteventinterval, where it is dropped; negative values
    // leave the sleep interval as it was.
    if (ms >= 0) rux_setsleepinterval(sched_trunc32(static_cast<double>(ms)));
    return nullptr;
}

void *getsleep(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, rux_sleepinterval());
    return nullptr;
}

void *seteventinterval(t_object *x, long ms) {
    // The value lives in the object's attribute, and geteventinterval reads the same one back.
    // Zero and negative values never reach it.
    if (ms > 0) object_attr_setlong(x, gensym("eventinterval"), sched_trunc32(static_cast<double>(ms)));
    return nullptr;
}

void *geteventinterval(t_object *x, t_symbol *receiver) {
    rux_reply_long(receiver, object_attr_getlong(x, gensym("eventinterval")));
    return nullptr;
}

void *setslop(t_object *, double ms) {
    // The lower bound is kept in schedctl_setslop, so a value such as 0.5 is passed on and dropped
    // there.
    schedctl_setslop(ms);
    return nullptr;
}

void *getslop(t_object *, t_symbol *receiver) {
    rux_reply_float(receiver, schedctl_getslop());
    return nullptr;
}

void *setpollthrottle(t_object *, long n) {
    schedctl_setpollthrottle(n);
    return nullptr;
}

void *getpollthrottle(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, schedctl_getpollthrottle());
    return nullptr;
}

void *setqueuethrottle(t_object *, long n) {
    schedctl_setqueuethrottle(n);
    return nullptr;
}

void *getqueuethrottle(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, schedctl_getqueuethrottle());
    return nullptr;
}

void *refreshrate(t_object *, double hz) {
    // The rate is stored as a period in milliseconds, and getrefreshrate works the rate out again
    // from that period.
    schedctl_refreshrate(hz);
    return nullptr;
}

void *getrefreshrate(t_object *, t_symbol *receiver) {
    rux_reply_float(receiver, schedctl_getrefreshrate());
    return nullptr;
}

void *enablerefresh(t_object *, long on) {
    preference_options().enablerefresh = static_cast<char>(on);
    return nullptr;
}

void *getenablerefresh(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, preference_options().enablerefresh);
    return nullptr;
}

void *takedump(t_object *) {
    schedctl_takedump();
    return nullptr;
}

void *resume(t_object *, t_symbol *, long, t_atom *) {
    // This clears the stopped flag that sched_stackoverflow_alert sets.
    schedctl_resume();
    return nullptr;
}

void *clean(t_object *) {
    windows_cleanall();
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
