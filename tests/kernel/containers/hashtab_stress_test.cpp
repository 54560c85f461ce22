// Lists and hash tables under several threads at once: writers append, remove and look up
// while one thread visits, and threads race to make a table's slot lists. Run under the thread
// checker as well as the address checker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel/containers/hashtab.h"
#include "kernel/containers/linklist.h"
#include "kernel/containers/linklist_test_probe.h"

using namespace ruxtest;

namespace {

constexpr int kWriters = 4;
constexpr long kRounds = 3000;

// Every thread waits until all are ready, so that they really start together.
class StartLine {
public:
    explicit StartLine(int n) : waiting_(n) {}
    void arrive() {
        waiting_.fetch_sub(1);
        while (waiting_.load() > 0) std::this_thread::yield();
    }

private:
    std::atomic<int> waiting_;
};

// The chain is whole: the count matches the nodes, and every back link matches.
void expect_whole(t_linklist *x) {
    long n = 0;
    t_linklist_node *prev = nullptr;
    for (t_linklist_node *node = x->head; node; node = node->next, ++n) {
        ASSERT_EQ(node->prev, prev);
        ASSERT_EQ(node->owner, x);
        prev = node;
    }
    EXPECT_EQ(x->tail, prev);
    EXPECT_EQ(n, linklist_getsize(x));
}

long thread_item(int t, long i) { return (t + 1) * 1000000L + i; }

void *visit_item(void *item, std::atomic<long> *visited) {
    // Only the pointer is used: other threads may take the item out meanwhile.
    if (item) visited->fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

TEST(ContainerStress, ListWritersAndOneVisitor) {
    t_linklist *x = data_list(0);
    StartLine start(kWriters + 1);
    std::atomic<bool> writing{true};
    std::atomic<long> visited{0}, sizes{0};
    std::vector<long> left(kWriters);
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            start.arrive();
            long kept = 0;
            for (long i = 0; i < kRounds; ++i) {
                linklist_append(x, item(thread_item(t, i)));
                ++kept;
                sizes.fetch_add(linklist_getsize(x) > 0, std::memory_order_relaxed);
                if (i % 3 == 2) {
                    // Take out an item appended earlier by this thread, by item and by index.
                    if (linklist_chuckobject(x, item(thread_item(t, i - 1))) >= 0) --kept;
                    long at = linklist_objptr2index(x, item(thread_item(t, i - 2)));
                    if (at >= 0 && linklist_getindex(x, at) == item(thread_item(t, i - 2))) {
                        // Another writer may have changed what the index means: remove by item.
                        if (linklist_chuckobject(x, item(thread_item(t, i - 2))) >= 0) --kept;
                    }
                }
                if (i % 50 == 0) linklist_insertindex(x, item(thread_item(t, kRounds + i)), i % 7), ++kept;
            }
            left[t] = kept;
        });
    }
    threads.emplace_back([&] {
        start.arrive();
        while (writing.load()) linklist_funall(x, reinterpret_cast<t_method>(visit_item), &visited);
    });
    for (int t = 0; t < kWriters; ++t) threads[t].join();
    writing = false;
    threads.back().join();
    long expected = 0;
    for (long n : left) expected += n;
    EXPECT_EQ(linklist_getsize(x), expected);
    expect_whole(x);
    EXPECT_GT(visited.load(), 0);
    EXPECT_EQ(x->iternext, nullptr);
    linklist_chuck(x);
}

// Values that are objects without a free method of their own.
t_class *value_class() {
    static t_class *c = class_new("stress_value", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    return c;
}

void *visit_entry(t_hashtab_entry *e, std::atomic<long> *visited) {
    if (e->key) visited->fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

TEST(ContainerStress, TableWritersReadersAndOneVisitor) {
    // Few slots, so that the threads share them; a new table, so that they race to make them.
    t_hashtab *x = hashtab_new(13);
    StartLine start(kWriters + 1);
    std::atomic<bool> writing{true};
    std::atomic<long> visited{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            start.arrive();
            for (long i = 0; i < kRounds; ++i) {
                t_symbol *k = reinterpret_cast<t_symbol *>(thread_item(t, i % 97));
                t_object *v = static_cast<t_object *>(object_alloc(value_class()));
                hashtab_store(x, k, v);  // replacing frees the value stored before
                t_object *found = nullptr;
                if (hashtab_lookup(x, k, &found) != 0 || found != v) mismatches.fetch_add(1);
                if (i % 5 == 4) hashtab_delete(x, k);
                hashtab_getsize(x);
            }
        });
    }
    threads.emplace_back([&] {
        start.arrive();
        while (writing.load()) {
            hashtab_funall(x, reinterpret_cast<t_method>(visit_entry), &visited);
            hashtab_getsize(x);
        }
    });
    for (int t = 0; t < kWriters; ++t) threads[t].join();
    writing = false;
    threads.back().join();
    EXPECT_EQ(mismatches.load(), 0);
    // Each thread ends with the keys whose last round did not delete them.
    long expected = 0;
    for (int t = 0; t < kWriters; ++t) {
        for (long k = 0; k < 97; ++k) {
            long last = ((kRounds - 1 - k) / 97) * 97 + k;
            bool present = last % 5 != 4;
            t_object *v = nullptr;
            EXPECT_EQ(hashtab_lookup(x, reinterpret_cast<t_symbol *>(thread_item(t, k)), &v) == 0, present) << t << " " << k;
            expected += present;
        }
    }
    EXPECT_EQ(hashtab_getsize(x), expected);
    for (long i = 0; i < x->slotcount; ++i)
        if (x->slots[i]) expect_whole(x->slots[i]);
    object_free(x);
}

TEST(ContainerStress, ThreadsRaceToMakeTheSlotLists) {
    for (int round = 0; round < 20; ++round) {
        t_hashtab *x = hashtab_new(3);
        hashtab_flags(x, ITEM_FLAG_DATA);
        StartLine start(kWriters);
        std::vector<std::thread> threads;
        for (int t = 0; t < kWriters; ++t) {
            threads.emplace_back([&, t] {
                start.arrive();
                for (long k = 0; k < 6; ++k) hashtab_store(x, reinterpret_cast<t_symbol *>(thread_item(t, k)), nullptr);
            });
        }
        for (auto &th : threads) th.join();
        EXPECT_EQ(hashtab_getsize(x), kWriters * 6);
        object_free(x);
    }
}

}  // namespace
