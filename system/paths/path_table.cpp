// The path table: folders turned into negative path ids, for the life of the process.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "rux_critical.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "path.h"

namespace {

constexpr long kInitialSlots = 1024;
constexpr long kGrowSlots = 512;
// Ids are 16-bit: slot 32767 gives the last id, -32767.
constexpr long kMaxSlot = 32767;

t_critical g_lock = nullptr;
bool g_lock_made = false;
t_pathspec **g_slots = nullptr;
long g_count = 0;    // slots, slot 0 included
long g_highest = 0;  // highest slot in use
// The slot of each folder name, so that a lookup need not scan the whole table.
std::unordered_map<const t_symbol *, long> g_byname;
std::atomic<bool> g_full_reported{false};

struct Lock {
    Lock() { critical_enter(g_lock); }
    ~Lock() { critical_exit(g_lock); }
};

// Both records denote the same folder.
bool same_folder(const t_pathspec *a, const t_pathspec *b) {
    if (a->id && b->id && a->id == b->id) return true;
    return a->name == b->name;
}

bool make_table_locked() {
    if (g_slots) return true;
    g_slots = reinterpret_cast<t_pathspec **>(sysmem_newptrclear(sizeof(t_pathspec *) * kInitialSlots));
    if (!g_slots) return false;
    g_count = kInitialSlots;
    return true;
}

bool grow_locked() {
    if (g_count > kMaxSlot) return false;
    long count = std::min(g_count + kGrowSlots, kMaxSlot + 1);
    auto **slots = reinterpret_cast<t_pathspec **>(sysmem_newptrclear(sizeof(t_pathspec *) * count));
    if (!slots) return false;
    std::memcpy(slots, g_slots, sizeof(t_pathspec *) * g_count);
    sysmem_freeptr(g_slots);
    g_slots = slots;
    g_count = count;
    return true;
}

// Answers -slot of the record that denotes the same folder, writing it into `rec`, or 0.
short lookup_locked(t_pathspec *rec) {
    long slot = 0;
    if (rec->id < 0 && -static_cast<long>(rec->id) < g_count && g_slots[-static_cast<long>(rec->id)])
        slot = -static_cast<long>(rec->id);
    if (!slot) {
        auto found = g_byname.find(rec->name);
        if (found != g_byname.end()) slot = found->second;
    }
    if (!slot || !same_folder(g_slots[slot], rec)) return 0;
    rec->id = static_cast<short>(-slot);
    return rec->id;
}

// Copies the record into a new slot; answers its id, or 0 when the table cannot take it.
short enter_locked(t_pathspec *rec) {
    if (!make_table_locked()) return 0;
    for (;;) {
        // Records are never freed, so the slots up to the highest one in use are all taken.
        for (long i = g_highest + 1; i < g_count; ++i) {
            if (g_slots[i]) continue;
            auto *record = reinterpret_cast<t_pathspec *>(getbytes(sizeof(t_pathspec)));
            if (!record) return 0;
            record->name = rec->name;
            record->id = static_cast<short>(-i);
            rec->id = record->id;
            g_slots[i] = record;
            g_byname.emplace(record->name, i);
            if (i > g_highest) g_highest = i;
            return record->id;
        }
        if (!grow_locked()) return 0;
    }
}

}  // namespace

namespace rux {

void pathtable_init() {
    if (!g_lock_made) {
        critical_new(&g_lock);
        g_lock_made = true;
    }
    Lock lock;
    make_table_locked();
}

short pathtable_idfor(const std::string &fullname) {
    t_symbol *name = gensym(fullname.c_str());
    if (!name) return 0;
    t_pathspec rec{0, name};
    short id;
    bool table_full = false;
    {
        Lock lock;
        id = lookup_locked(&rec);
        if (!id) {
            id = enter_locked(&rec);
            table_full = !id && g_count > kMaxSlot;
        }
    }
    if (table_full && !g_full_reported.exchange(true))
        error("path: no path ids left (%ld folders); %s and any further new folders are left out", kMaxSlot,
              fullname.c_str());
    return id;
}

bool pathtable_fullname(short path, std::string &fullname) {
    t_pathspec *rec = path_indexlookup(path);
    if (!rec || !rec->name) return false;
    fullname = rec->name->name;
    return true;
}

long pathtable_slotcount() {
    Lock lock;
    return g_count;
}

}  // namespace rux

extern "C" RUX_API t_pathspec *path_indexlookup(short path) {
    if (path == 0) path = path_getdefault();
    if (path >= 0) return nullptr;
    long slot = -static_cast<long>(path);
    t_pathspec *rec = nullptr;
    {
        Lock lock;
        if (slot >= g_count || !g_slots) return nullptr;
        rec = g_slots[slot];
    }
    if (!rec) cpost("path_indexlookup: NULL pointer at %ld", slot);
    return rec;
}
