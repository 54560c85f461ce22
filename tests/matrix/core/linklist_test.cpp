// The library's lists: insertion by index and by node, order changes, finding and visiting,
// ownership of the elements, and changes from several threads.
#include <string>
#include <thread>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_linklist.h"
#include "pxm_object.h"
#include "pxm_rand.h"
#include "rux_symbol.h"

namespace {

// Elements: library objects named by a letter, counting their frees.
struct t_item {
    // The object header is the first member, so a t_item pointer can also serve as the object
    // pointer that object_free and the class's messages work on.
    t_object ob;
    char name;
};

// Shared by the whole process and raised by whichever test frees items, so a test that checks it
// sets it to 0 first.
int g_freed = 0;

// Given to the class as its free function, so the count rises whether an item goes through the
// list or through object_free.
void *item_free(t_item *) {
    ++g_freed;
    return nullptr;
}

// Answers the letter's code plus the argument, so one number shows both which element got the
// message and that its argument arrived.
void *item_named(t_item *x, long add) { return reinterpret_cast<void *>(static_cast<intptr_t>(x->name + add)); }

t_class *item_class() {
    // The static is set by the first call, so the class is built and registered once and later
    // calls return the same pointer.
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxmtest_item", nullptr, reinterpret_cast<t_method>(item_free), sizeof(t_item),
                                   A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(item_named), "named", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

// The caller holds the new item until a list takes it over.
t_item *item(char name) {
    auto *x = static_cast<t_item *>(object_alloc(item_class()));
    x->name = name;
    return x;
}

class Lists : public pxmtest::Library {
protected:
    // A list of items named by the letters of `names`.
    t_pxm_linklist *list_of(const char *names) {
        t_pxm_linklist *x = pxm_linklist_new();
        for (const char *c = names; *c; ++c) pxm_linklist_append(x, item(*c));
        return x;
    }
    // Reads the elements by index and then walks the prev links, so a check of the order also
    // checks the links in both directions. Elements must be non-null items, because the letter is
    // read from each.
    static std::string names(t_pxm_linklist *x) {
        std::string out;
        for (long i = 0; i < pxm_linklist_getsize(x); ++i)
            out += static_cast<t_item *>(pxm_linklist_getindex(x, i))->name;
        // The chain backwards from the tail holds the same order.
        std::string back;
        for (t_pxm_linklist_node *n = pxm_linklist_index2ptr(x, pxm_linklist_getsize(x) - 1); n; n = n->prev)
            back.insert(back.begin(), static_cast<t_item *>(n->obj)->name);
        EXPECT_EQ(out, back);
        return out;
    }
};

TEST_F(Lists, InsertingByIndex) {
    t_pxm_linklist *x = pxm_linklist_new();
    // The item does go in although the answer is -1; the next line finds it there.
    EXPECT_EQ(pxm_linklist_insertindex(x, item('A'), 0), -1) << "an empty list answers -1";
    EXPECT_EQ(names(x), "A");
    pxm_linklist_append(x, item('B'));
    pxm_linklist_append(x, item('C'));
    // D lands at index 3 of ABCD, yet the answer is 2, the old size less one. The empty list above
    // fits the same sum: 0 - 1 = -1.
    EXPECT_EQ(pxm_linklist_insertindex(x, item('D'), 10), 2) << "past the end appends";
    EXPECT_EQ(names(x), "ABCD");
    EXPECT_EQ(pxm_linklist_insertindex(x, item('E'), 0), 0);
    // The list is EABCD here, so index 2 puts F before B: EAFBCD. The index -3 below counts as 0
    // and puts G at the head.
    EXPECT_EQ(pxm_linklist_insertindex(x, item('F'), 2), 2);
    EXPECT_EQ(pxm_linklist_insertindex(x, item('G'), -3), 0);
    EXPECT_EQ(names(x), "GEAFBCD");
    // A null list answers -1 as well, so that value alone does not tell whether the element went
    // in.
    EXPECT_EQ(pxm_linklist_insertindex(nullptr, item('H'), 0), -1);
    pxm_object_free(x);
}

TEST_F(Lists, InsertingANodeByIndexNeverAppends) {
    const struct {
        long index;
        const char *result;
        // The node goes after the element at the index, so 1 gives ABNC and -1 puts N before A. In
        // a list of three, 10 is brought down to 1, which leaves C last. The answer is the index
        // of the element before N, not N's own position.
        long answer;
    } cases[] = {{-1, "NABC", -1}, {0, "ANBC", 0}, {1, "ABNC", 1}, {10, "ABNC", 1}};
    for (const auto &c : cases) {
        t_pxm_linklist *x = list_of("ABC");
        t_pxm_linklist *other = list_of("N");
        t_pxm_linklist_node *node = pxm_linklist_index2ptr(other, 0);
        // The node must leave its first list before it joins another, or both chains would hold
        // it. Chucking unlinks it without freeing N, which x then owns and frees.
        pxm_linklist_chuckptr(other, node);
        EXPECT_EQ(pxm_linklist_insertnodeindex(x, node, c.index), c.answer) << c.index;
        EXPECT_EQ(names(x), c.result) << c.index;
        pxm_object_free(x);
        pxm_object_free(other);
    }
}

TEST_F(Lists, RotatingMovesTheEndsAround) {
    const struct {
        const char *list;
        long n;
        // A positive count moves that many elements from the tail to the head, a negative one from
        // the head to the tail. The count wraps at the size: for three elements 4 acts as 1, and
        // -3 changes nothing.
        const char *result;
    } cases[] = {{"ABC", 1, "CAB"}, {"ABC", -1, "BCA"}, {"ABC", 2, "BCA"},
                 {"ABC", 4, "CAB"}, {"ABC", -3, "ABC"}, {"A", 5, "A"}};
    for (const auto &c : cases) {
        t_pxm_linklist *x = list_of(c.list);
        pxm_linklist_rotate(x, c.n);
        EXPECT_EQ(names(x), c.result) << c.list << " " << c.n;
        pxm_object_free(x);
    }
}

TEST_F(Lists, ReversingThenAppendingPutsTheNewAfterTheOldHead) {
    t_pxm_linklist *x = list_of("ABC");
    pxm_linklist_reverse(x);
    // D lands after A only if the reversal also moved the list's tail from C to A.
    pxm_linklist_append(x, item('D'));
    EXPECT_EQ(names(x), "CBAD");
    pxm_object_free(x);
}

TEST_F(Lists, ReadingOutsideTheListGivesNothing) {
    t_pxm_linklist *x = list_of("ABC");
    EXPECT_EQ(pxm_linklist_getindex(x, -1), nullptr);
    EXPECT_EQ(pxm_linklist_getindex(x, 3), nullptr);
    EXPECT_EQ(pxm_linklist_index2ptr(x, 3), nullptr);
    EXPECT_EQ(pxm_linklist_deleteindex(x, 3), -1);
    EXPECT_EQ(pxm_linklist_swap(x, 0, 3), -1);
    EXPECT_EQ(pxm_linklist_getsize(nullptr), 0);
    EXPECT_EQ(pxm_linklist_objptr2index(x, nullptr), -1);
    EXPECT_EQ(pxm_linklist_insertptr(x, item('Z'), nullptr), nullptr) << "nothing inserted, nothing answered";
    // The refused delete, swap and insert must also leave the order as it was.
    EXPECT_EQ(names(x), "ABC");
    pxm_object_free(x);
}

TEST_F(Lists, MakearrayHandsOutTheNodes) {
    t_pxm_linklist *x = list_of("ABC");
    // Two slots for three elements: the given size limits how many nodes are written.
    t_pxm_linklist_node *nodes[2] = {};
    EXPECT_EQ(pxm_linklist_makearray(x, nodes, 2), 2);
    EXPECT_EQ(nodes[0], pxm_linklist_index2ptr(x, 0));
    EXPECT_EQ(nodes[1]->obj, pxm_linklist_getindex(x, 1));
    t_pxm_linklist *empty = pxm_linklist_new();
    // An empty list answers -1, not 0, so the answer can't be used as a count without a check.
    EXPECT_EQ(pxm_linklist_makearray(empty, nodes, 2), -1);
    EXPECT_EQ(pxm_linklist_makearray(x, nullptr, 2), -1);
    pxm_object_free(empty);
    pxm_object_free(x);
}

TEST_F(Lists, AListOwnsItsElementsUnlessChucked) {
    g_freed = 0;
    t_pxm_linklist *x = list_of("ABCD");
    EXPECT_EQ(pxm_linklist_deleteindex(x, 1), 1);
    EXPECT_EQ(g_freed, 1);
    // Deleting B made the list ACD, so index 1 is now C. The pointer is taken before the chuck,
    // since the list can't give it back afterwards.
    t_item *c = static_cast<t_item *>(pxm_linklist_getindex(x, 1));
    EXPECT_EQ(pxm_linklist_chuckindex(x, 1), 1);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(names(x), "AD");
    EXPECT_EQ(pxm_linklist_deleteptr(x, pxm_linklist_index2ptr(x, 0)), 1);
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(pxm_object_free(x), PXM_ERR_NONE);
    EXPECT_EQ(g_freed, 3) << "freeing the list freed D";

    t_pxm_linklist *kept = pxm_linklist_new();
    pxm_linklist_append(kept, c);
    // Chucking the whole list ends the list but leaves C alive, so C is freed by hand below.
    EXPECT_EQ(pxm_linklist_chuck(kept), PXM_ERR_NONE);
    EXPECT_EQ(g_freed, 3) << "chucking freed no element";
    EXPECT_EQ(pxm_linklist_chuck(nullptr), PXM_ERR_NONE);
    object_free(c);
    EXPECT_EQ(g_freed, 4);
}

// Nonzero means that a may stand before b. With < in place of <=, two equal letters would count as
// out of order either way round, and the sort could swap them.
long by_name(void *a, void *b) { return static_cast<t_item *>(a)->name <= static_cast<t_item *>(b)->name; }

TEST_F(Lists, SortingKeepsEqualElementsInTheirOrder) {
    t_pxm_linklist *x = pxm_linklist_new();
    t_item *first_b = item('B');
    t_item *second_b = item('B');
    for (t_item *i : {item('C'), first_b, item('A'), second_b, item('D')}) pxm_linklist_append(x, i);
    pxm_linklist_sort(x, by_name);
    EXPECT_EQ(names(x), "ABBCD");
    // The letters can't tell the two Bs apart, so their pointers are compared.
    EXPECT_EQ(pxm_linklist_getindex(x, 1), first_b);
    EXPECT_EQ(pxm_linklist_getindex(x, 2), second_b);
    pxm_object_free(x);
}

TEST_F(Lists, ShufflingPermutesRepeatablyFromOneSeed) {
    std::string runs[2];
    for (std::string &run : runs) {
        t_pxm_linklist *x = list_of("ABCDEFGHIJ");
        // Seeding before each shuffle makes both runs draw the same numbers.
        pxm_rand_setseed(42);
        pxm_linklist_shuffle(x);
        run = names(x);
        pxm_object_free(x);
    }
    EXPECT_EQ(runs[0], runs[1]);
    std::string sorted = runs[0];
    // Sorting the letters back shows that none was lost or doubled.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "ABCDEFGHIJ");
    EXPECT_NE(runs[0], "ABCDEFGHIJ");
}

// The first argument is the list's element, the second the pointer the caller handed to the
// search, here a char.
long named(void *a, void *b) { return static_cast<t_item *>(a)->name == *static_cast<char *>(b); }
long not_named(void *a, void *b) { return !named(a, b); }

TEST_F(Lists, FindingAndCounting) {
    t_pxm_linklist *x = list_of("ABAC");
    char a = 'A', z = 'Z';
    void *found = nullptr;
    EXPECT_EQ(pxm_linklist_findfirst(x, &found, named, &a), 1);
    EXPECT_EQ(found, pxm_linklist_getindex(x, 0));
    EXPECT_EQ(pxm_linklist_findfirst(x, &found, named, &z), 0);
    // A miss sets the result to null, so the earlier hit does not linger.
    EXPECT_EQ(found, nullptr);
    t_pxm_linklist *all = nullptr;
    EXPECT_EQ(pxm_linklist_findall(x, &all, not_named, &a), 2);
    EXPECT_EQ(names(all), "BC");
    // The result list shares B and C with x. Freeing it would free them, and freeing x would then
    // do so again, so it is chucked.
    pxm_linklist_chuck(all);
    EXPECT_EQ(pxm_linklist_findall(x, &all, named, &z), 0);
    EXPECT_EQ(all, nullptr);
    EXPECT_EQ(pxm_linklist_findcount(x, named, &a), 2);
    EXPECT_EQ(pxm_linklist_objptr2index(x, pxm_linklist_getindex(x, 3)), 3);
    pxm_object_free(x);
}

void *remove_self(void *obj, void *list) {
    auto *x = static_cast<t_pxm_linklist *>(list);
    // The index is looked up at each visit because removals shift it: B is at 0 once A has gone.
    pxm_linklist_deleteindex(x, pxm_linklist_objptr2index(x, obj));
    return nullptr;
}

TEST_F(Lists, VisitorsMayRemoveTheElementTheyAreGiven) {
    g_freed = 0;
    t_pxm_linklist *x = list_of("ABC");
    // The visitor destroys the node being visited, so the walk must have its next node before it
    // makes the call.
    pxm_linklist_funall(x, remove_self, x);
    EXPECT_EQ(pxm_linklist_getsize(x), 0);
    EXPECT_EQ(g_freed, 3);
    pxm_object_free(x);
}

TEST_F(Lists, MessagesReachTheElementsWithTheirWords) {
    t_pxm_linklist *x = list_of("AB");
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_linklist_methodindex(x, 1, gensym("named"), 2L)), 'B' + 2);
    EXPECT_EQ(pxm_linklist_methodindex(x, 5, gensym("named"), 2L), nullptr);
    EXPECT_EQ(pxm_linklist_methodall(x, gensym("named"), 1L), 0);
    // The list's own messages are its functions.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("getsize"))), 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("insert"), item('C'), 0L)), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("methodindex"), 0L, gensym("named"), 1L)),
              'C' + 1);
    // The list is CAB after the insert at 0; rotating by -1 moves C to the tail, and deleting
    // index 2 then removes it.
    pxm_object_method(x, gensym("rotate"), -1L);
    EXPECT_EQ(names(x), "ABC");
    pxm_object_method(x, gensym("delete"), 2L);
    EXPECT_EQ(names(x), "AB");
    pxm_object_free(x);
}

TEST_F(Lists, ChangesFromSeveralThreadsAllArrive) {
    t_pxm_linklist *x = pxm_linklist_new();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([x] {
            for (int i = 0; i < 500; ++i) {
                // A round adds two nodes and takes one away, so 4 threads of 500 rounds leave
                // 2000. The chuck finds a node each time, since its own thread has just added two.
                pxm_linklist_append(x, nullptr);
                pxm_linklist_insertindex(x, nullptr, 3);
                pxm_linklist_chuckindex(x, 0);
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(pxm_linklist_getsize(x), 2000);
    // One slot more than expected, so a surplus node would show up as 2001.
    t_pxm_linklist_node *nodes[2001];
    EXPECT_EQ(pxm_linklist_makearray(x, nodes, 2001), 2000);
    pxm_linklist_chuck(x);
}

}  // namespace
