// The sequencer's event storage: a chain of blocks of 16 events whose first block lives in the
// object, so that appending never moves an event the scheduler may be playing.
#include <cstring>

#include "rux_critical.h"
#include "objects/classic/seq/seq.h"

namespace rux {

namespace {

// Keeps the events in a singly linked chain of blocks. Every block but the last is full, and
// lastcount tells how many events the last one holds; appending, counting and copying rest on
// this. The first block is part of the object, so only the blocks after it may go to free_chain,
// which reads each link before deleting its block. seq_replace builds a new chain apart and swaps
// it in.
void free_chain(SeqBlock *b) {
    while (b) {
        SeqBlock *next = b->next;
        delete b;
        b = next;
    }
}

}  // namespace

void seq_initstorage(t_seq *x) {
    x->first.next = nullptr;
    x->last = &x->first;
    x->lastcount = 0;
    x->curblock = &x->first;
    x->curend = 0;
    x->curindex = 0;
}

void seq_clear(t_seq *x) {
    // Taken before seq_initstorage drops the link, and freed after it, when no field points into
    // the chain.
    SeqBlock *rest = x->first.next;
    seq_initstorage(x);
    free_chain(rest);
}

size_t seq_count(const t_seq *x) {
    size_t n = 0;
    for (const SeqBlock *b = &x->first; b->next; b = b->next) n += kSeqBlockEvents;
    return n + static_cast<size_t>(x->lastcount);
}

SeqEvent *seq_append(t_seq *x, const SeqEvent &e) {
    // Grows when an event needs room, not when the block fills, so lastcount is 0 only for an
    // empty sequence; seq_lastevent relies on that.
    if (x->lastcount == kSeqBlockEvents) {
        auto *b = new SeqBlock;
        b->next = nullptr;
        x->last->next = b;
        x->last = b;
        x->lastcount = 0;
    }
    SeqEvent *slot = &x->last->events[x->lastcount++];
    *slot = e;
    return slot;
}

SeqEvent *seq_lastevent(t_seq *x) { return x->lastcount ? &x->last->events[x->lastcount - 1] : nullptr; }

std::vector<SeqEvent> seq_copy(t_seq *x) {
    std::vector<SeqEvent> out;
    critical_enter(nullptr);
    out.reserve(seq_count(x));
    seq_foreach(x, [&out](const SeqEvent &e) { out.push_back(e); });
    critical_exit(nullptr);
    return out;
}

void seq_replace(t_seq *x, const std::vector<SeqEvent> &events) {
    // Built apart: the blocks after the first, and the first block's events.
    SeqBlock head{};
    SeqBlock *tail = &head;
    size_t n = events.size();
    size_t infirst = n < kSeqBlockEvents ? n : kSeqBlockEvents;
    int16_t lastcount = static_cast<int16_t>(infirst);
    try {
        // Of 40 events, 16 go to the first block and two new blocks take 16 and 8, which leaves
        // lastcount at 8.
        for (size_t i = kSeqBlockEvents; i < n; i += kSeqBlockEvents) {
            auto *b = new SeqBlock;
            b->next = nullptr;
            size_t k = n - i < kSeqBlockEvents ? n - i : kSeqBlockEvents;
            std::memcpy(b->events, &events[i], k * sizeof(SeqEvent));
            tail->next = b;
            tail = b;
            lastcount = static_cast<int16_t>(k);
        }
    } catch (...) {
        // The sequence stays as it was.
        free_chain(head.next);
        throw;
    }
    critical_enter(nullptr);
    seq_stop(x);
    SeqBlock *old = x->first.next;
    // An empty list may give a null pointer, which memcpy must not get.
    if (infirst) std::memcpy(x->first.events, events.data(), infirst * sizeof(SeqEvent));
    x->first.next = head.next;
    // head stands in for the object's first block but lives on the stack, so last must not point
    // to it.
    x->last = tail == &head ? &x->first : tail;
    x->lastcount = lastcount;
    x->curblock = &x->first;
    x->curend = 0;
    x->curindex = 0;
    critical_exit(nullptr);
    free_chain(old);
}

bool seq_pushdelta(std::vector<SeqEvent> &out, uint64_t delta, const SeqEvent &e) {
    // An exact multiple needs one filler fewer: 131070 makes one and leaves 65535, 131071 makes
    // two and leaves 1.
    const uint64_t fillers = delta > kSeqMaxDelta ? (delta - 1) / kSeqMaxDelta : 0;
    if (out.size() >= kSeqMaxEvents || fillers >= kSeqMaxEvents - out.size()) return false;
    while (delta > kSeqMaxDelta) {
        out.push_back(SeqEvent{kSeqMaxDelta, kSeqFiller, 0, 0, 0});
        delta -= kSeqMaxDelta;
    }
    SeqEvent ev = e;
    ev.delta = static_cast<uint16_t>(delta);
    out.push_back(ev);
    return true;
}

int seq_messagelength(uint8_t status) {
    static const int kSystem[16] = {0, 1, 3, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    if (status >= 0xF0) return kSystem[status & 0x0F];
    return (status & 0xE0) == 0xC0 ? 2 : 3;
}

}  // namespace rux
