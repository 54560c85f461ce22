// The symbol table. Names the kernel uses most live in a fixed static table; every other
// name goes into an open-addressing index of records keyed by a hash of the whole name (names
// sharing a long prefix are common: numbered scripting names, generated keys). Records and
// texts are carved from large blocks and never freed, so a symbol's address is valid for the
// life of the process.
//
// Look-ups of existing names take no lock: a record is complete before it is published in the
// index with release semantics, and an index that grows is copied and published whole; the
// index it replaces is kept, so a reader still probing it finds every name it held. A name a
// reader misses is looked up again under the symbol lock. Creating a record, and every name
// that goes through the context rewrite (which uses a shared buffer), runs under the symbol lock.
#include "symbol.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "rux_critical.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_utils.h"
#include "kernel/objects/critical.h"
#include "symbol_names.h"
#include "kernel/memory/sysmem.h"
#include "platform/plat_largepages.h"

namespace rux {

ShortcutSymbols g_syms;

namespace {

struct SymRecord {
    t_symbol sym;
    uint64_t full;  // hash of the whole name
};

// Slots of the first index; it doubles whenever it would be more than half full.
constexpr size_t kIndexFirstSlots = 16384;
constexpr size_t kRecordsPerBlock = 160;
constexpr size_t kArenaBytes = 32768;
constexpr size_t kMaxNameLength = kArenaBytes - 1;
constexpr size_t kContextBytes = 32768;
constexpr size_t kContextDigits = 3;

std::atomic<bool> g_ready{false};
t_critical g_symbol_lock = nullptr;

t_symbol *g_static_records = nullptr;       // one per static name, in list order
const uint16_t *g_static_slots = nullptr;  // kStaticSymbolSlots, open addressing: record index + 1
static_assert(kStaticSlotCount == static_cast<size_t>(kStaticSymbolSlots), "one table size");
struct SymIndex {
    size_t mask;  // slots - 1
    size_t count;
    std::atomic<SymRecord *> *slots;  // right after the header, in the same block
    SymIndex *replaced;               // the smaller index this one took over from, kept
};
std::atomic<SymIndex *> g_index{nullptr};

SymRecord *g_block_next = nullptr;
SymRecord *g_block_end = nullptr;
char *g_arena_next = nullptr;
char *g_arena_end = nullptr;

char g_context[kContextBytes] = "000";
std::atomic<char> g_use_context{0};

std::atomic<t_common_symbols_table *> g_common_table{nullptr};

// The symbol last found for a text at each address, by a hash of the address: most names come
// again from the same place (the program's literal texts), and a slot whose symbol's text equals
// the name answers without hashing the name. Symbols are unique by text and never freed, so a
// slot that holds another name only misses.
constexpr size_t kRecentSlots = 1024;
std::atomic<t_symbol *> g_recent[kRecentSlots];

inline std::atomic<t_symbol *> &recent_slot(const char *name) {
    const auto a = reinterpret_cast<uintptr_t>(name);
    return g_recent[((a >> 3) ^ (a >> 13)) & (kRecentSlots - 1)];
}

t_critical symbol_lock() { return critical_slot(&g_symbol_lock); }

inline bool names_equal(const char *stored, const char *name) {
    return stored[0] == name[0] && std::strncmp(stored, name, kMaxNameLength) == 0;
}

t_symbol *static_lookup(const char *name, uint32_t h) {
    if (!g_static_slots) return nullptr;
    for (uint32_t i = h % kStaticSymbolSlots;; i = (i + 1) % kStaticSymbolSlots) {
        const uint16_t k = g_static_slots[i];
        if (!k) return nullptr;
        t_symbol *s = &g_static_records[k - 1];
        if (names_equal(s->name, name)) return s;
    }
}

// FNV-1a over the whole name, as far as a stored name reaches.
uint64_t full_hash(const char *name) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < kMaxNameLength && name[i]; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

t_symbol *dynamic_lookup(const SymIndex *index, const char *name, uint64_t full) {
    if (!index) return nullptr;
    for (size_t i = full & index->mask;; i = (i + 1) & index->mask) {
        SymRecord *r = index->slots[i].load(std::memory_order_acquire);
        if (!r) return nullptr;
        if (r->full == full && names_equal(r->sym.name, name)) return &r->sym;
    }
}

SymIndex *index_new(size_t slots) {
    size_t bytes = sizeof(SymIndex) + slots * sizeof(std::atomic<SymRecord *>);
    // Zero-filled pages are empty slots (a null atomic pointer is all zero bits).
    static_assert(std::atomic<SymRecord *>::is_always_lock_free, "slots are plain words");
    auto *index = reinterpret_cast<SymIndex *>(sysmem_heapalloc_clear(bytes));
    if (!index) return nullptr;
    index->mask = slots - 1;
    index->count = 0;
    index->slots = reinterpret_cast<std::atomic<SymRecord *> *>(index + 1);
    index->replaced = nullptr;
    return index;
}

void index_put(SymIndex *index, SymRecord *r) {
    size_t i = r->full & index->mask;
    while (index->slots[i].load(std::memory_order_relaxed)) i = (i + 1) & index->mask;
    index->slots[i].store(r, std::memory_order_release);
    ++index->count;
}

// Under the symbol lock: files a complete record, doubling the index first when it would be
// more than half full. The index replaced stays allocated for readers still probing it.
bool index_add(SymRecord *r) {
    SymIndex *index = g_index.load(std::memory_order_relaxed);
    if (!index) return false;
    if ((index->count + 1) * 2 > index->mask + 1) {
        SymIndex *bigger = index_new((index->mask + 1) * 2);
        if (!bigger) return false;
        for (size_t i = 0; i <= index->mask; ++i)
            if (SymRecord *old = index->slots[i].load(std::memory_order_relaxed)) index_put(bigger, old);
        bigger->replaced = index;
        g_index.store(bigger, std::memory_order_release);
        index = bigger;
    }
    index_put(index, r);
    return true;
}

bool block_take() {
    size_t bytes = kRecordsPerBlock * sizeof(SymRecord);
    auto *block = reinterpret_cast<SymRecord *>(getbytes_poolsready() ? sysmem_newptr(bytes) : sysmem_heapalloc(bytes));
    if (!block) return false;
    g_block_next = block;
    g_block_end = block + kRecordsPerBlock;
    return true;
}

bool arena_take() {
    char *arena = sysmem_newptr(kArenaBytes);
    if (!arena) return false;
    g_arena_next = arena;
    g_arena_end = arena + kArenaBytes;
    return true;
}

// Under the symbol lock: the record for `name`, which is not a static one, made when missing;
// `full` is its full_hash. A name whose text lives as long as the program (`text_lives`) is not
// copied: the record points at it.
t_symbol *dynamic_lookup_or_create(const char *name, uint64_t full, bool text_lives = false) {
    if (t_symbol *s = dynamic_lookup(g_index.load(std::memory_order_acquire), name, full)) return s;

    size_t length = std::strlen(name);
    if (length > kMaxNameLength) length = kMaxNameLength;
    text_lives = text_lives && name[length] == 0;
    if (g_block_next == g_block_end && !block_take()) return nullptr;
    const char *text = name;
    if (!text_lives) {
        if (static_cast<size_t>(g_arena_end - g_arena_next) < length + 1 && !arena_take()) return nullptr;
        char *copy = g_arena_next;
        std::memcpy(copy, name, length);
        copy[length] = 0;
        g_arena_next += length + 1;
        text = copy;
    }

    SymRecord *record = g_block_next;
    record->sym.name = text;
    record->sym.thing = nullptr;
    record->full = full;
    if (!index_add(record)) return nullptr;
    ++g_block_next;
    return &record->sym;
}

// Under the symbol lock: the record for `name`, static or made when missing.
t_symbol *lookup_or_create(const char *name, bool text_lives = false) {
    if (t_symbol *s = static_lookup(name, symbol_hash(name))) return s;
    return dynamic_lookup_or_create(name, full_hash(name), text_lives);
}

// Names that begin with exactly three dashes take the context digits in place of the dashes.
bool wants_context(const char *name) {
    return name[0] == '-' && name[1] == '-' && name[2] == '-' && name[3] != '-' &&
           g_use_context.load(std::memory_order_relaxed);
}

long static_index(const char *name) {
    for (size_t i = 0; i < kStaticSymbolCount; ++i)
        if (std::strcmp(static_symbol_name(i), name) == 0) return static_cast<long>(i);
    return -1;
}

t_symbol *static_record(const char *name) {
    if (g_static_slots) return static_lookup(name, symbol_hash(name));
    long i = static_index(name);
    return i < 0 ? nullptr : &g_static_records[i];
}

void common_table_build() {
    if (g_common_table.load(std::memory_order_acquire)) return;
    size_t bytes = sizeof(t_common_symbols_table);
    auto *table = reinterpret_cast<t_common_symbols_table *>(getbytes_poolsready() ? sysmem_newptr(bytes)
                                                                                   : sysmem_heapalloc(bytes));
    if (!table) return;
    table->version = RUX_COMMONSYMS_VERSION;
    auto **entries = reinterpret_cast<t_symbol **>(reinterpret_cast<char *>(table) + sizeof(void *));
    {
        // All in one hold of the lock, each record pointing at the name's read-only text.
        CriticalGuard guard(symbol_lock());
        for (size_t i = 0; i < kCommonSymbolCount; ++i) {
            const char *name = common_symbol_name(i);
            entries[i] = wants_context(name) ? nullptr : lookup_or_create(name, true);
        }
    }
    for (size_t i = 0; i < kCommonSymbolCount; ++i)
        if (!entries[i]) entries[i] = gensym(common_symbol_name(i));
    g_common_table.store(table, std::memory_order_release);
}

void symbol_build() {
    arena_take();
    block_take();
    // Start-up alone files thousands of names at random places of the first index (a page
    // read before it is written faults twice), so its pages are mapped in one go.
    if (SymIndex *index = index_new(kIndexFirstSlots)) {
        plat::populate_now(index, sizeof(SymIndex) + kIndexFirstSlots * sizeof(std::atomic<SymRecord *>));
        g_index.store(index, std::memory_order_release);
    }

    g_static_records = new t_symbol[kStaticSymbolCount];
    for (size_t i = 0; i < kStaticSymbolCount; ++i) g_static_records[i] = t_symbol{static_symbol_name(i), nullptr};
    g_static_slots = static_symbol_slots();
    symbol_initstatics();
    g_syms.s_a = static_lookup("a", symbol_hash("a"));
    g_syms.s_b = static_lookup("b", symbol_hash("b"));
    g_syms.s_c = static_lookup("c", symbol_hash("c"));
    g_syms.s_d = static_lookup("d", symbol_hash("d"));
    g_syms.s_e = static_lookup("e", symbol_hash("e"));
    g_syms.s_f = static_lookup("f", symbol_hash("f"));
    g_ready.store(true, std::memory_order_release);
    common_table_build();
}

inline void symbol_ensure() {
    if (!g_ready.load(std::memory_order_acquire)) symbol_init();
}

}  // namespace

uint32_t symbol_hash(const char *name) { return static_name_hash(name); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void symbol_init(void) {
    static std::once_flag once;
    std::call_once(once, symbol_build);
}

RUX_API void symbol_initstatics(void) {
    g_syms.s_int = static_record("int");
    g_syms.s_bang = static_record("bang");
    g_syms.s_float = static_record("float");
    g_syms.s_list = static_record("list");
    g_syms.s_set = static_record("set");
    g_syms.s_in1 = static_record("in1");
    g_syms.s_in2 = static_record("in2");
    g_syms.s_ft1 = static_record("ft1");
    g_syms.s_ft2 = static_record("ft2");
    g_syms.s_assist = static_record("assist");
    g_syms.s_anything = static_record("anything");
    g_syms.s_dblclick = static_record("dblclick");
    g_syms.s_click = static_record("click");
    g_syms.s_enable = static_record("enable");
    g_syms.s_update = static_record("update");
    g_syms.s_nothing = static_record("");
    g_syms.s_symbol = static_record("symbol");
    g_syms.s_monitor = static_record("monitor");
}

RUX_API t_symbol *gensym(const char *name) {
    symbol_ensure();
    if (wants_context(name)) {
        CriticalGuard guard(symbol_lock());
        size_t rest = std::strlen(name + 3);
        // A name too long for the context buffer is left as it is.
        if (rest <= kContextBytes - kContextDigits - 1) {
            std::memcpy(g_context + kContextDigits, name + 3, rest + 1);
            return lookup_or_create(g_context);
        }
        return lookup_or_create(name);
    }
    std::atomic<t_symbol *> &recent = recent_slot(name);
    if (t_symbol *s = recent.load(std::memory_order_acquire); s && names_equal(s->name, name)) return s;
    t_symbol *s = static_lookup(name, symbol_hash(name));
    if (!s) {
        // The static records never change: a name missing there is looked for again, under the
        // lock, among the others only.
        const uint64_t full = full_hash(name);
        s = dynamic_lookup(g_index.load(std::memory_order_acquire), name, full);
        if (!s) {
            CriticalGuard guard(symbol_lock());
            s = dynamic_lookup_or_create(name, full);
        }
    }
    if (s) recent.store(s, std::memory_order_release);
    return s;
}

RUX_API t_common_symbols_table *common_symbols_gettable(void) {
    symbol_ensure();
    if (t_common_symbols_table *table = g_common_table.load(std::memory_order_acquire)) return table;
    static std::mutex build;
    std::lock_guard<std::mutex> lock(build);
    common_table_build();
    return g_common_table.load(std::memory_order_acquire);
}

RUX_API void utils_setcontext(t_object *, long n) {
    unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    CriticalGuard guard(symbol_lock());
    g_context[0] = static_cast<char>('0' + (u / 100) % 10);
    g_context[1] = static_cast<char>('0' + (u / 10) % 10);
    g_context[2] = static_cast<char>('0' + u % 10);
}

RUX_API char utils_usecontext(short flag) {
    return g_use_context.exchange(flag ? 1 : 0);
}

RUX_API long symbol_stats(void) {
    symbol_ensure();
    CriticalGuard guard(symbol_lock());
    post("%ld static symbols", kStaticSymbolSlots);
    const SymIndex *index = g_index.load(std::memory_order_acquire);
    return kStaticSymbolSlots + static_cast<long>(index ? index->count : 0);
}

}  // extern "C"
