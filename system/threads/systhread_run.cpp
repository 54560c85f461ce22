// Starting, joining and stopping threads.
//
// Every thread made by systhread_create has a record in a process-wide table, keyed by its
// kernel id, from the moment it starts until it is joined. The record carries the exit code,
// whether the thread has ended, and the stop request of systhread_terminate, which the thread
// honours at its next check (systhread_sleep) instead of being killed where it stands.
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "platform/threads/plat_thread.h"
#include "systhread.h"

namespace {

struct ThreadRecord {
    std::mutex m;
    std::condition_variable cv;  // started, ended, stop requested
    uint32_t id = 0;
    bool started = false;
    bool finished = false;
    bool stop = false;
    uint32_t exitcode = 0;  // written by the thread itself before it ends
};

using RecordPtr = std::shared_ptr<ThreadRecord>;

class ThreadTable {
public:
    void add(uint32_t id, const RecordPtr &rec) {
        std::lock_guard<std::mutex> lock(m_);
        // A reused kernel id replaces the record of a thread that ended and was never joined.
        threads_[id] = rec;
    }
    RecordPtr find(uint32_t id) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = threads_.find(id);
        return it == threads_.end() ? nullptr : it->second;
    }
    void remove(uint32_t id, const ThreadRecord *rec) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = threads_.find(id);
        if (it != threads_.end() && it->second.get() == rec) threads_.erase(it);
    }

private:
    std::mutex m_;
    std::unordered_map<uint32_t, RecordPtr> threads_;
};

ThreadTable &table() {
    // Never destroyed: threads may still end while the process exits.
    static ThreadTable *t = new ThreadTable;
    return *t;
}

// The record of the calling thread, when systhread_create made it.
thread_local ThreadRecord *t_current = nullptr;

// What the creator hands to the new thread; the thread frees it before it calls the function.
struct StartRecord {
    t_systhread_proc proc;
    void *arg;
    RecordPtr record;
};

// Marks the thread ended on every way out of it, including systhread_exit's unwinding.
class EndMarker {
public:
    explicit EndMarker(RecordPtr rec) : rec_(std::move(rec)) {}
    ~EndMarker() {
        t_current = nullptr;
        std::lock_guard<std::mutex> lock(rec_->m);
        rec_->finished = true;
        rec_->cv.notify_all();
    }
    EndMarker(const EndMarker &) = delete;
    EndMarker &operator=(const EndMarker &) = delete;

private:
    RecordPtr rec_;
};

void *systhread_trampoline(void *p) {
    auto *start = static_cast<StartRecord *>(p);
    t_systhread_proc proc = start->proc;
    void *arg = start->arg;
    RecordPtr rec = std::move(start->record);
    start->~StartRecord();
    sysmem_freeptr(start);

    uint32_t id = plat::thread_currentid();
    table().add(id, rec);
    t_current = rec.get();
    {
        std::lock_guard<std::mutex> lock(rec->m);
        rec->id = id;
        rec->started = true;
        rec->cv.notify_all();
    }
    EndMarker marker(rec);
    rux::systhread_preparestackcheck();
    void *result = proc(arg);
    rec->exitcode = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result));
    return nullptr;
}

[[noreturn]] void end_this_thread(uint32_t status) {
    if (t_current) t_current->exitcode = status;
    plat::thread_exit();
}

bool stop_requested(ThreadRecord *rec) {
    std::lock_guard<std::mutex> lock(rec->m);
    return rec->stop;
}

}  // namespace

extern "C" {

RUX_API long systhread_create(t_systhread_proc proc, void *arg, uint32_t stacksize, long priority,
                              long flags, t_systhread *thread) {
    if (thread) *thread = 0;
    void *block = sysmem_newptr(sizeof(StartRecord));
    if (!block) return -1;
    RecordPtr rec = std::make_shared<ThreadRecord>();
    auto *start = new (block) StartRecord{proc, arg, rec};
    int err = plat::thread_start(systhread_trampoline, start, stacksize);
    if (err) {
        start->~StartRecord();
        sysmem_freeptr(block);
        return err;
    }
    // The id is the kernel's, which only the new thread can tell.
    std::unique_lock<std::mutex> lock(rec->m);
    rec->cv.wait(lock, [&] { return rec->started; });
    if (thread) *thread = rec->id;
    return 0;
}

RUX_API long systhread_join(t_systhread thread, unsigned int *retval) {
    if (thread == 0 || thread == systhread_self()) return -1;
    uint32_t id = static_cast<uint32_t>(thread);
    if (id != thread) return -1;
    RecordPtr rec = table().find(id);
    if (!rec) return -1;
    uint32_t code;
    {
        std::unique_lock<std::mutex> lock(rec->m);
        rec->cv.wait(lock, [&] { return rec->finished; });
        code = rec->exitcode;
    }
    table().remove(id, rec.get());
    if (retval) *retval = code;
    return 0;
}

RUX_API long systhread_terminate(t_systhread thread) {
    uint32_t id = static_cast<uint32_t>(thread);
    if (thread == 0 || id != thread) return -1;
    RecordPtr rec = table().find(id);
    if (!rec) return -1;
    std::lock_guard<std::mutex> lock(rec->m);
    if (rec->finished) return -1;
    rec->stop = true;
    rec->cv.notify_all();
    return 0;
}

RUX_API long systhread_terminaterequested(void) { return t_current && stop_requested(t_current); }

RUX_API void systhread_sleep(long milliseconds) {
    uint32_t ms = milliseconds <= 0 ? 0 : milliseconds > long(UINT32_MAX) ? UINT32_MAX : uint32_t(milliseconds);
    ThreadRecord *rec = t_current;
    if (!rec) {
        plat::thread_sleep_ms(ms);
        return;
    }
    if (ms == 0) {
        if (!stop_requested(rec)) plat::thread_yield();
    } else {
        // A stop request wakes the sleeper at once.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> lock(rec->m);
        rec->cv.wait_until(lock, until, [&] { return rec->stop; });
    }
    if (stop_requested(rec)) end_this_thread(0);
}

RUX_API void systhread_exit(long status) { end_this_thread(static_cast<uint32_t>(status)); }

}  // extern "C"
