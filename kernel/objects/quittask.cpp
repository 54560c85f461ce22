// Tasks run when the application quits: newest first, and a task installed by a running task
// runs next.
#include <mutex>

#include "rux_quittask.h"
#include "rux_sysmem.h"

namespace {

struct QuitTask {
    QuitTask *next;
    t_method fun;
    void *arg;
};

std::mutex g_mutex;
QuitTask *g_head = nullptr;

// Unlinks the newest matching task. Walking by the address of the link makes the head no special
// case. If nothing matches, `found` stays null.
void remove_first(t_method m, bool match_arg, void *a) {
    QuitTask *found = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (QuitTask **p = &g_head; *p; p = &(*p)->next)
            if ((*p)->fun == m && (!match_arg || (*p)->arg == a)) {
                found = *p;
                *p = found->next;
                break;
            }
    }
    sysmem_freeptr(found);
}

}  // namespace

extern "C" {

// Installing the same pair twice makes two tasks, and both run. Without memory the task is
// silently not installed.
RUX_API void quittask_install(t_method m, void *a) {
    auto *task = reinterpret_cast<QuitTask *>(sysmem_newptr(sizeof(QuitTask)));
    if (!task) return;
    task->fun = m;
    task->arg = a;
    std::lock_guard<std::mutex> lock(g_mutex);
    task->next = g_head;
    g_head = task;
}

RUX_API void quittask_remove(t_method m) { remove_first(m, false, nullptr); }

RUX_API void quittask_remove2(t_method m, void *a) { remove_first(m, true, a); }

// The task is taken off the list under the lock but runs without it, so it may install or remove
// tasks itself. Being off the list, it cannot be freed by a removal while it runs.
RUX_API void quittask_runall(void) {
    for (;;) {
        QuitTask *task;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            task = g_head;
            if (!task) return;
            g_head = task->next;
        }
        if (task->fun) task->fun(task->arg);
        sysmem_freeptr(task);
    }
}

}  // extern "C"
