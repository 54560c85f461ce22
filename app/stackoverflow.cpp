// The stack-overflow alert: names the object involved and stops the scheduler.
#include "rux_ouchstring.h"
#include "rux_post.h"
#include "kernel/outlet.h"

extern "C" long sched_stackoverflow_alert(void) {
    if (t_object *involved = stackoverflow_object) {
        stackoverflow_object = nullptr;
        object_error(involved, "this object was involved in a stack overflow");
        ouchstring("Stack overflow. Objects are probably connected in a loop. Choose Resume to restart the scheduler.");
    } else {
        ouchstring("Stack overflow. Choose Resume to restart the scheduler");
    }
    return 0;
}
