// Thread and level queries of the scheduler.
#include "sched_level.h"

#include "rux_sched.h"
#include "rux_systhread.h"
#include "platform/threads/plat_thread.h"

extern "C" {
RUX_API char inISR = 0;
}

namespace rux {

char g_sched_pollbusy = 0;
char g_sched_overdrive = 0;
char g_sched_inpoll = 0;
char g_sched_inqueue = 0;
uint32_t g_sched_threadid = 0;
const char *g_sched_stacklimit = nullptr;

bool sched_onmainthread() { return systhread_ismainthread() != 0; }

}  // namespace rux

using namespace rux;

extern "C" {

// Without overdrive, a poll under way answers 1 on whatever thread asks. In overdrive other
// threads run beside the poll, so only the thread that sched_dopoll recorded gets 1.
RUX_API long sched_isinpoll(void) {
    if (!relaxed_load(&g_sched_inpoll)) return 0;
    if (!sched_overdrive()) return 1;
    return plat::thread_currentid() == relaxed_load(&g_sched_threadid);
}

RUX_API long isr(void) {
    return sched_overdrive() && relaxed_load(&g_sched_inpoll) &&
           plat::thread_currentid() == relaxed_load(&g_sched_threadid);
}

// Only the low byte is kept, so 256 stores 0. The old value is returned so that a caller can put
// it back.
RUX_API t_atom_long isr_set(t_atom_long state) {
    char old = relaxed_load(&g_sched_pollbusy);
    relaxed_store(&g_sched_pollbusy, static_cast<char>(state & 0xff));
    return old;
}

RUX_API t_atom_long inisr_set(t_atom_long state) {
    char old = relaxed_load(&inISR);
    relaxed_store(&inISR, static_cast<char>(state & 0xff));
    return old;
}

RUX_API long sched_isinqueue(void) {
    if (!relaxed_load(&g_sched_inqueue)) return 0;
    // In overdrive the timer thread may ask while the main thread services the queue, so only the
    // main thread gets a yes.
    if (!sched_overdrive()) return 1;
    return sched_onmainthread();
}

}  // extern "C"
