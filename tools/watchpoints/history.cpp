// The history ring of a watchpoint: single atoms, the newest 2048 once it is full.
#include <algorithm>
#include <cstring>

#include "rux_class.h"
#include "rux_sysmem.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

namespace {

// Null until registration succeeds, so a failed history_initclass can be tried again.
t_class *g_history = nullptr;

void *history_make(long capacity) { return history_new(capacity); }

// The atoms live in a block apart from the object, which is released here.
void history_free(t_history *h) {
    sysmem_freeptr(h->storage);
    h->storage = nullptr;
}

// The atoms as text appended to `out` (atom_gettext with flag 1).
void append_text(std::string &out, long n, const t_atom *atoms) {
    if (n <= 0) return;
    long length = 0;
    char *text = nullptr;
    if (atom_gettext(n, atoms, &length, &text, 1) == RUX_ERR_NONE && text) out.append(text);
    sysmem_freeptr(text);
}

}  // namespace

void history_initclass() {
    // Repeated calls are harmless, which lets history_new call this each time.
    if (g_history) return;
    t_class *c = class_new("history", reinterpret_cast<t_method>(history_make), reinterpret_cast<t_method>(history_free),
                           sizeof(t_history), nullptr, A_DEFLONG, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_history = c;
}

t_history *history_new(long capacity) {
    history_initclass();
    auto *h = static_cast<t_history *>(object_alloc(g_history));
    if (!h) return nullptr;
    // Zero or less selects the default; larger requests stop at 1 << 24 (16777216), which fits the
    // 32-bit field.
    h->capacity = static_cast<int32_t>(capacity > 0 ? std::min(capacity, 1L << 24) : kHistoryCapacity);
    h->storage = static_cast<t_atom *>(static_cast<void *>(sysmem_newptrclear(sizeof(t_atom) * h->capacity)));
    if (!h->storage) {
        object_free(h);
        return nullptr;
    }
    return h;
}

// While filling, start stays 0 and count grows. Once full, the slot at start, the oldest, is
// overwritten and start moves on. With capacity 4, adding 1 to 6 leaves 5 6 3 4 with start at 2,
// so 3 is the oldest.
void history_add(t_history *h, long count, const t_atom *atoms) {
    if (!h || !h->storage || !atoms) return;
    for (long i = 0; i < count; ++i) {
        if (h->start + h->count < h->capacity) {
            h->storage[h->count++] = atoms[i];
        } else {
            h->storage[h->start] = atoms[i];
            if (++h->start >= h->capacity) h->start = 0;
        }
    }
}

// Resets the two indices alone; the storage stays allocated and is refilled from slot 0.
void history_clear(t_history *h) {
    if (!h) return;
    h->start = 0;
    h->count = 0;
}

// On success the caller receives a newly allocated, terminated text; length leaves out the
// terminator. On failure text is null and length 0.
void history_gettext(t_history *h, long count, long *length, char **text) {
    if (length) *length = 0;
    if (!text) return;
    *text = nullptr;
    if (!h || !h->storage) return;
    // A negative count becomes 0, and a count beyond the stored atoms becomes their number.
    const long n = std::clamp<long>(count, 0, h->count);
    std::string out;
    if (n + h->start < h->capacity) {
        append_text(out, n, h->storage);
    } else {
        // Oldest first: from the oldest to the end of the storage, then from its beginning up to
        // the newest.
        append_text(out, h->capacity - h->start, h->storage + h->start);
        if (h->start > 0) {
            out.push_back(' ');
            append_text(out, h->start, h->storage);
        }
    }
    *text = sysmem_newptr(static_cast<long>(out.size() + 1));
    if (!*text) return;
    std::memcpy(*text, out.c_str(), out.size() + 1);
    if (length) *length = static_cast<long>(out.size());
}

}  // namespace rux
