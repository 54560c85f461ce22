// The request ring and the worker thread. Requests are performed strictly in the order queued;
// the worker sleeps on a condition until a request arrives, and waiting callers sleep on another
// until the worker has finished their request. A caller waits for its own request's ticket, not
// for its slot's state, because a slot is free for reuse as soon as the worker has taken it.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "rux_object.h"
#include "rux_post.h"
#include "rux_quittask.h"
#include "system/asyncfile.h"

namespace rux {

void asyncfile_perform(t_asyncfile_params *p);

namespace {

enum : int32_t { kFree = 0, kQueued = 1, kTaken = 2 };

struct Slot {
    int32_t state;
    t_asyncfile_params *request;
    uint64_t ticket;
};

struct Ring {
    std::mutex lock;
    std::condition_variable queued;  // the worker waits for requests
    std::condition_variable done;    // waiting callers wait for their request
    Slot slots[kAsyncfileSlots] = {};
    long read = 0;
    long count = 0;
    uint64_t issued = 0;     // tickets handed out
    uint64_t completed = 0;  // the newest ticket the worker has finished
    bool initialised = false;
    bool quitting = false;
    bool running = false;
    std::thread worker;
    std::thread::id worker_id;
};

// Never destroyed: the worker may still sleep in it when the process exits.
Ring &ring() {
    static Ring *r = new Ring;
    return *r;
}

void worker_main() {
    Ring &r = ring();
    for (;;) {
        long index;
        uint64_t ticket;
        t_asyncfile_params *p;
        {
            std::unique_lock<std::mutex> guard(r.lock);
            r.queued.wait(guard, [&r] { return r.count > 0; });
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
            std::lock_guard<std::mutex> guard(r.lock);
            Slot &slot = r.slots[index];
            if (slot.ticket == ticket) {
                slot.state = kFree;
                slot.request = nullptr;
            }
            r.completed = ticket;
            if (quit) r.running = false;
        }
        r.done.notify_all();
        if (quit) return;
    }
}

}  // namespace

void asyncfile_start() {
    Ring &r = ring();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (r.initialised) return;
        r.initialised = true;
        r.read = r.count = 0;
        try {
            r.worker = std::thread(worker_main);
            r.worker_id = r.worker.get_id();
            r.running = true;
        } catch (const std::system_error &e) {
            error("asyncfile thread could not be created: %d", e.code().value());
        }
    }
    quittask_install(reinterpret_cast<t_method>(asyncfile_quit), nullptr);
}

t_rux_err asyncfile_enqueue(t_asyncfile_params *p, bool wait_for_room) {
    if (!p) return RUX_ERR_GENERIC;
    Ring &r = ring();
    std::unique_lock<std::mutex> guard(r.lock);
    if (r.quitting && p->kind != ASYNCFILE_QUIT) return RUX_ERR_GENERIC;
    const bool wait = p->flags & ASYNCFILE_FLAG_WAIT;
    // Nobody would ever finish the request: the caller would wait forever.
    if (wait && (!r.running || std::this_thread::get_id() == r.worker_id)) return RUX_ERR_GENERIC;
    if (wait_for_room && r.running && std::this_thread::get_id() != r.worker_id)
        r.done.wait(guard, [&r] { return r.count < kAsyncfileSlots || !r.running; });
    if (r.count >= kAsyncfileSlots) return RUX_ERR_GENERIC;
    const long index = (r.read + r.count) % kAsyncfileSlots;
    const uint64_t ticket = ++r.issued;
    r.slots[index] = Slot{kQueued, p, ticket};
    ++r.count;
    r.queued.notify_one();
    if (wait) r.done.wait(guard, [&r, ticket] { return r.completed >= ticket; });
    return RUX_ERR_NONE;
}

bool asyncfile_running() {
    Ring &r = ring();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.running;
}

void asyncfile_quit(void *) {
    Ring &r = ring();
    bool running;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.quitting = true;
        running = r.running;
    }
    if (running) {
        t_asyncfile_params q = {};
        q.kind = ASYNCFILE_QUIT;
        q.flags = ASYNCFILE_FLAG_WAIT;
        asyncfile_enqueue(&q, true);
    }
    if (r.worker.joinable() && std::this_thread::get_id() != r.worker_id) r.worker.join();
    std::lock_guard<std::mutex> guard(r.lock);
    r.worker_id = std::thread::id();
}

void asyncfile_reset() {
    Ring &r = ring();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (r.running || r.worker.joinable()) return;
        r.initialised = false;
        r.quitting = false;
        r.read = r.count = 0;
        for (Slot &slot : r.slots) slot = Slot{};
    }
    quittask_remove2(reinterpret_cast<t_method>(asyncfile_quit), nullptr);
}

}  // namespace rux
