// Linked lists against a model over long runs of every kind of change (duplicates and null items
// included), and finding an item's node in a long list without walking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/containers/linklist.h"
#include "rux_linklist.h"

namespace {

void *item(long i) { return i ? reinterpret_cast<void *>(static_cast<uintptr_t>(i) * 16) : nullptr; }

t_linklist *data_list() {
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_DATA);  // plain pointers: never freed, sent nothing
    return x;
}

long first_of(const std::vector<void *> &m, void *it) {
    if (!it) return -1;
    auto p = std::find(m.begin(), m.end(), it);
    return p == m.end() ? -1 : static_cast<long>(p - m.begin());
}

void expect_same(t_linklist *x, const std::vector<void *> &m, long universe, const std::string &when) {
    ASSERT_EQ(linklist_getsize(x), static_cast<long>(m.size())) << when;
    std::vector<void *> got(m.size());
    if (!m.empty()) {
        ASSERT_EQ(linklist_makearray(x, got.data(), static_cast<long>(got.size())), static_cast<long>(m.size()));
    }
    ASSERT_EQ(got, m) << when;
    for (long i = 0; i <= universe; ++i) ASSERT_EQ(linklist_objptr2index(x, item(i)), first_of(m, item(i))) << when << " item " << i;
    // By index: from the front, from the back, and by halves from the middle out.
    const long size = static_cast<long>(m.size());
    for (long i = 0; i < size; ++i) ASSERT_EQ(linklist_getindex(x, i), m[i]) << when << " index " << i;
    for (long i = size - 1; i >= 0; --i) ASSERT_EQ(linklist_getindex(x, i), m[i]) << when << " index " << i;
    for (long d = 0; d < size; ++d) {
        const long i = d % 2 ? size / 2 + d / 2 : size / 2 - d / 2 - 1;
        if (i >= 0 && i < size) {
            ASSERT_EQ(linklist_getindex(x, i), m[i]) << when << " index " << i;
        }
    }
    EXPECT_EQ(linklist_getindex(x, size), nullptr);
    EXPECT_EQ(linklist_getindex(x, -1), nullptr);
    // The item after an item held once is the one that follows it. (For an item held more than
    // once the node last handed out may answer, which is how walks with linklist_next go on.)
    for (long i = 1; i <= universe; ++i) {
        const long at = first_of(m, item(i));
        if (at < 0 || std::count(m.begin(), m.end(), item(i)) != 1) continue;
        void *next = reinterpret_cast<void *>(1);
        linklist_next(x, item(i), &next);
        ASSERT_EQ(next, at + 1 < static_cast<long>(m.size()) ? m[at + 1] : nullptr) << when << " item " << i;
    }
}

TEST(LinklistIndex, AnswersAsTheModelOverRunsOfChanges) {
    struct Case {
        long universe;  // items 1..universe (and null) are drawn, so some repeat
        int steps;
        unsigned seed;
    } const cases[] = {{6, 600, 11}, {60, 1500, 12}, {400, 1500, 13}};
    for (const Case &c : cases) {
        std::mt19937 rng(c.seed);
        t_linklist *x = data_list();
        std::vector<void *> m;
        auto any = [&] { return item(static_cast<long>(rng() % (c.universe + 1))); };
        auto at = [&] { return m.empty() ? 0L : static_cast<long>(rng() % m.size()); };
        for (int step = 0; step < c.steps; ++step) {
            const std::string when = "seed " + std::to_string(c.seed) + " step " + std::to_string(step);
            const unsigned op = rng() % 14;
            // Finding an item by its pointer starts at the node last handed out when that holds
            // it; the model finds the first, so the handed-out node is forgotten first.
            void *none = nullptr;
            linklist_next(x, nullptr, &none);
            // Growing twice as often as shrinking until the list is long enough.
            const bool grow = op < 4 || (m.size() < static_cast<size_t>(c.universe) && op < 6);
            if (grow) {
                void *it = any();
                if (op % 2) {
                    linklist_append(x, it);
                    m.push_back(it);
                } else {
                    const long i = at();
                    linklist_insertindex(x, it, i);
                    m.insert(m.begin() + i, it);
                }
            } else if (op < 6) {
                void *it = any();
                const long i = first_of(m, it);
                ASSERT_EQ(linklist_chuckobject(x, it), i) << when;
                if (i >= 0) m.erase(m.begin() + i);
            } else if (op == 6 && !m.empty()) {
                const long i = at();
                ASSERT_EQ(linklist_chuckindex(x, i), i) << when;
                m.erase(m.begin() + i);
            } else if (op == 7 && !m.empty()) {
                void *a = m[at()], *ref = m[at()];
                const bool after = rng() % 2;
                const long ia = first_of(m, a), ir = first_of(m, ref);
                t_linklist_node *n = after ? linklist_moveafterobjptr(x, a, ref) : linklist_movebeforeobjptr(x, a, ref);
                if (!a || !ref) {
                    ASSERT_EQ(n, nullptr) << when;
                } else if (ia != ir) {
                    m.erase(m.begin() + ia);
                    const long r = first_of(m, ref);
                    m.insert(m.begin() + (after ? r + 1 : r), a);
                }
            } else if (op == 8 && !m.empty()) {
                const long a = at(), b = at();
                linklist_swap(x, a, b);
                std::swap(m[a], m[b]);
            } else if (op == 9) {
                linklist_reverse(x);
                std::reverse(m.begin(), m.end());
            } else if (op == 10 && m.size() > 1) {
                const long n = static_cast<long>(rng() % 5) - 2;
                linklist_rotate(x, n);
                if (n > 0) std::rotate(m.rbegin(), m.rbegin() + (n % m.size()), m.rend());
                if (n < 0) std::rotate(m.begin(), m.begin() + ((-n) % m.size()), m.end());
            } else if (op == 11 && step % 7 == 0) {
                linklist_sort(x, [](void *a, void *b) -> long { return reinterpret_cast<uintptr_t>(a) <= reinterpret_cast<uintptr_t>(b); });
                std::stable_sort(m.begin(), m.end());
            } else if (op == 12) {
                void *old = any(), *now = any();
                linklist_substitute(x, old, now);
                const long i = first_of(m, old);
                if (i >= 0) m[i] = now;
            } else if (op == 13 && !m.empty()) {
                void *ref = m[at()];
                void *it = any();
                const bool after = rng() % 2;
                t_linklist_node *n = after ? linklist_insertafterobjptr(x, it, ref) : linklist_insertbeforeobjptr(x, it, ref);
                if (ref) {
                    ASSERT_NE(n, nullptr) << when;
                    const long r = first_of(m, ref);
                    m.insert(m.begin() + (after ? r + 1 : r), it);
                }
            }
            // Reading one index between changes leaves a known node behind for the next change.
            if (!m.empty() && step % 3 == 0) {
                const long i = at();
                ASSERT_EQ(linklist_getindex(x, i), m[i]) << when << " index " << i;
            }
            if (step % 25 == 0 || step + 1 == c.steps) expect_same(x, m, c.universe, when);
        }
        object_free(x);
    }
}

TEST(LinklistIndex, FindingAnItemsNodeInALongListDoesNotWalk) {
    const long n = 5000;
    t_linklist *x = data_list();
    for (long i = 1; i <= n; ++i) linklist_append(x, item(i));
    const long before = rux::linklist_walk_steps();

    // Restacking: to the back, to the front, beside another item, flags of an item.
    for (long i = 1; i <= 200; ++i) {
        void *last = nullptr;
        linklist_last(x, &last);
        ASSERT_NE(linklist_moveafterobjptr(x, item(i * 7), last), nullptr);
        void *first = linklist_getindex(x, 0);
        ASSERT_NE(linklist_movebeforeobjptr(x, item(i * 11), first), nullptr);
        linklist_setitemflags(x, item(i * 13), ITEM_FLAG_REFERENCE);
        EXPECT_EQ(linklist_getitemflags(x, item(i * 13)), ITEM_FLAG_REFERENCE);
        void *next = nullptr;
        linklist_next(x, item(i * 17), &next);
        EXPECT_NE(next, nullptr);
    }
    EXPECT_EQ(rux::linklist_walk_steps(), before) << "an item's node is found without a walk";

    // Removing from the back, then from the front, and by node, answers indexes without walking.
    t_linklist *y = data_list();
    for (long i = 1; i <= n; ++i) linklist_append(y, item(i));
    const long from = rux::linklist_walk_steps();
    for (long i = n; i > n - 1000; --i) ASSERT_EQ(linklist_chuckobject(y, item(i)), i - 1);
    for (long i = 1; i <= 1000; ++i) ASSERT_EQ(linklist_chuckobject(y, item(i)), 0);
    for (long i = 1001; i <= 1100; ++i) {
        ASSERT_EQ(linklist_objptr2index(y, item(i)), 0);
        linklist_chuckptr(y, linklist_insertbeforeobjptr(y, item(n + 1), item(i)));
        ASSERT_EQ(linklist_chuckobject(y, item(i)), 0);
    }
    EXPECT_EQ(rux::linklist_walk_steps(), from);
    EXPECT_EQ(linklist_getsize(y), n - 2100);

    object_free(y);
    object_free(x);
}

TEST(LinklistIndex, ReadingEveryIndexInOrderStepsOnceEach) {
    const long n = 5000;
    t_linklist *x = data_list();
    for (long i = 1; i <= n; ++i) linklist_append(x, item(i));
    auto steps_of = [](const auto &reads) {
        const long before = rux::linklist_walk_steps();
        reads();
        return rux::linklist_walk_steps() - before;
    };
    EXPECT_LE(steps_of([&] {
                  for (long i = 0; i < n; ++i) ASSERT_EQ(linklist_getindex(x, i), item(i + 1));
              }),
              n);
    EXPECT_LE(steps_of([&] {
                  for (long i = n - 1; i >= 0; --i) ASSERT_EQ(linklist_getindex(x, i), item(i + 1));
              }),
              n);
    // Taking out every other item as it is read, and adding at both ends between reads.
    EXPECT_LE(steps_of([&] {
                  for (long i = 0; i < linklist_getsize(x); ++i) {
                      void *it = linklist_getindex(x, i);
                      if (reinterpret_cast<uintptr_t>(it) / 16 % 2 == 0) {
                          ASSERT_EQ(linklist_chuckindex(x, i), i);
                          --i;
                      }
                  }
              }),
              2 * n);
    ASSERT_EQ(linklist_getsize(x), n / 2);
    EXPECT_LE(steps_of([&] {
                  for (long i = 0; i < n / 2; ++i) {
                      ASSERT_EQ(linklist_getindex(x, 2 * i), item(2 * i + 1));
                      linklist_insertindex(x, item(n + 1), 0);
                      linklist_append(x, item(n + 2));
                  }
              }),
              2 * n);
    object_free(x);
}

}  // namespace
