// The request ring and the worker thread. Requests are performed strictly in the order queued;
// the worker sleeps on a condition until a request arrives, and waiting callers sleep on another
// until the worker has finished their request. A caller waits for its own request's ticket, not
// for its slot's state, because a slot is free for reuse as soon as the worker has taken it.
#include "rux_object.h"
#include "rux_post.h"
#include "rux_quittask.h"
#include "rux_systhread.h"
#include "asyncfile.h"

namespace rux {

void asyncfile_perform(t_asyncfile_params *p);

namespace {

enum : int32_t { kFree = 0, kQueued = 1, kTaken = 2 };

struct Slot {
    int32_t state;
    t_asyncfile_params *request;
    uint64_t ticket;
};

// The ring lock and the two conditions live as long as the process: a late caller must still
// find the lock to learn that the layer has quit.
struct Ring {
    t_systhread_mutex lock = nullptr;
    t_systhread_cond queued = nullptr;  // the worker waits for requests
    t_systhread_cond done = nullptr;    // waiting callers wait for their request or for room
    Slot slots[kAsyncfileSlots] = {};
    long read = 0;
    long count = 0;
    uint64_t issued = 0;     // tickets handed out
    uint64_t completed = 0;  // the newest ticket the worker has finished
    bool initialised = false;
    bool quitting = false;
    bool running = false;
    t_systhread worker = 0;
};

Ring &ring() {
    static Ring *r = [] {
        auto *made = new Ring;
        systhread_mutex_new(&made->lock);
        systhread_cond_new(&made->queued);
        systhread_cond_new(&made->done);
        return made;
    }();
    return *r;
}

class Locked {
public:
    explicit Locked(Ring &r) : r_(r) { systhread_mutex_lock(r_.lock); }
    ~Locked() { systhread_mutex_unlock(r_.lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    template <class Ready>
    void wait(t_systhread_cond cond, Ready ready) {
        while (!ready()) systhread_cond_wait(cond, r_.lock);
    }

private:
    Ring &r_;
};

void *worker_main(void *) {
    Ring &r = ring();
    for (;;) {
        long index;
        uint64_t ticket;
        t_asyncfile_params *p;
        {
            Locked guard(r);
            guard.wait(r.queued, [&r] { return r.count > 0; });
            index = r.read;
            Slot &slot = r.slots[index];
            slot.state = kTaken;
            p = slot.request;
            ticket = slot.ticket;
            --r.count;
            r.read = (r.read + 1) % kAsyncfileSlots;
        }
        // The completion function may free the request: nothing of it is read afterwards.
        const bool quit = p->kind == ASYNCFILE_QUIT;
        if (!quit) asyncfile_perform(p);
        if (p->callback) p->callback(p);
        {
            Locked guard(r);
            Slot &slot = r.slots[index];
            if (slot.ticket == ticket) {
                slot.state = kFree;
                slot.request = nullptr;
            }
            r.completed = ticket;
            if (quit) r.running = false;
            systhread_cond_broadcast(r.done);
        }
        if (quit) return nullptr;
    }
}

bool on_worker(const Ring &r) { return r.worker != 0 && systhread_self() == r.worker; }

}  // namespace

void asyncfile_start() {
    Ring &r = ring();
    {
        Locked guard(r);
        if (r.initialised) return;
        r.initialised = true;
        r.read = r.count = 0;
        t_systhread thread = 0;
        long err = systhread_create(worker_main, nullptr, 0, 0, 0, &thread);
        if (err) {
            error("asyncfile thread could not be created: %ld", err);
        } else {
            r.worker = thread;
            r.running = true;
        }
    }
    quittask_install(reinterpret_cast<t_method>(asyncfile_quit), nullptr);
}

t_rux_err asyncfile_enqueue(t_asyncfile_params *p, bool wait_for_room) {
    if (!p) return RUX_ERR_GENERIC;
    Ring &r = ring();
    Locked guard(r);
    if (r.quitting && p->kind != ASYNCFILE_QUIT) return RUX_ERR_GENERIC;
    const bool wait = p->flags & ASYNCFILE_FLAG_WAIT;
    // Nobody would ever finish the request: the caller would wait forever.
    if (wait && (!r.running || on_worker(r))) return RUX_ERR_GENERIC;
    if (wait_for_room && r.running && !on_worker(r))
        guard.wait(r.done, [&r] { return r.count < kAsyncfileSlots || !r.running; });
    if (r.count >= kAsyncfileSlots) return RUX_ERR_GENERIC;
    const long index = (r.read + r.count) % kAsyncfileSlots;
    const uint64_t ticket = ++r.issued;
    r.slots[index] = Slot{kQueued, p, ticket};
    ++r.count;
    systhread_cond_signal(r.queued);
    if (wait) guard.wait(r.done, [&r, ticket] { return r.completed >= ticket; });
    return RUX_ERR_NONE;
}

bool asyncfile_running() {
    Ring &r = ring();
    Locked guard(r);
    return r.running;
}

void asyncfile_quit(void *) {
    Ring &r = ring();
    bool running;
    t_systhread worker;
    {
        Locked guard(r);
        r.quitting = true;
        running = r.running;
        worker = r.worker;
    }
    if (running) {
        t_asyncfile_params q = {};
        q.kind = ASYNCFILE_QUIT;
        q.flags = ASYNCFILE_FLAG_WAIT;
        asyncfile_enqueue(&q, true);
    }
    if (worker && worker != systhread_self()) systhread_join(worker, nullptr);
    Locked guard(r);
    r.worker = 0;
}

void asyncfile_reset() {
    Ring &r = ring();
    {
        Locked guard(r);
        if (r.running || r.worker) return;
        r.initialised = false;
        r.quitting = false;
        r.read = r.count = 0;
        for (Slot &slot : r.slots) slot = Slot{};
    }
    quittask_remove2(reinterpret_cast<t_method>(asyncfile_quit), nullptr);
}

}  // namespace rux
