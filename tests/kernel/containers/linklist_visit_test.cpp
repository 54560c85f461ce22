// Linked lists: visits with callbacks and messages, and what a callback may do to the list it
// visits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/containers/linklist.h"
#include "kernel/containers/linklist_test_probe.h"

using namespace ruxtest;

namespace {

using Ids = std::vector<long>;

// A visit that records the items it sees and runs an action on the list at one of them.
struct Visit {
    t_linklist *list;
    long at;                                     // the id at which the action runs
    // An empty function means that no action is wanted; the callback tests for that before it
    // calls.
    std::function<void(t_linklist *)> action;
    Ids seen;
};

// The id goes into seen before the action runs, so an item that deletes itself is still listed. A
// null item is recorded as 0, which no fake item here uses because their ids start at 1.
void *record(void *item, Visit *v) {
    long id = item ? item_id(item) : 0;
    v->seen.push_back(id);
    if (id == v->at && v->action) v->action(v->list);
    return nullptr;
}

TEST(LinklistVisit, FunallSeesEveryItemNullOnesIncluded) {
    t_linklist *x = data_list(2);
    linklist_append(x, nullptr);
    linklist_append(x, item(3));
    // No item has the id -1, so this visit only records.
    Visit v{x, -1, nullptr, {}};
    linklist_funall(x, reinterpret_cast<t_method>(record), &v);
    EXPECT_EQ(v.seen, (Ids{1, 2, 0, 3}));
    linklist_chuck(x);
}

// Each case starts from items 1 to 5 and acts when the visit reaches the id in at. The expected
// lists show the rule: the successor is settled before the callback runs and changes only if that
// node leaves its place. An item inserted straight after 2 is missed because 3 is already next,
// and an append at 5 is missed because nothing was next. An append at 3 is seen, since 4 is next
// and the new node is reached later. Moving 3 to the head sends the visit from 2 to 4.
TEST(LinklistVisit, CallbackMayChangeTheListItVisits) {
    struct Case {
        const char *what;
        long at;
        std::function<void(t_linklist *)> action;
        Ids seen, left;
    } cases[] = {
        {"delete the current item", 2, [](t_linklist *x) { linklist_chuckobject(x, item(2)); }, {1, 2, 3, 4, 5},
         {1, 3, 4, 5}},
        {"delete the next item", 2, [](t_linklist *x) { linklist_chuckobject(x, item(3)); }, {1, 2, 4, 5}, {1, 2, 4, 5}},
        {"delete a later item", 2, [](t_linklist *x) { linklist_chuckobject(x, item(4)); }, {1, 2, 3, 5}, {1, 2, 3, 5}},
        {"delete an earlier item", 3, [](t_linklist *x) { linklist_chuckobject(x, item(1)); }, {1, 2, 3, 4, 5},
         {2, 3, 4, 5}},
        {"delete current and next", 4,
         [](t_linklist *x) {
             // With 4 and then 5 gone there is no successor left, so the visit ends after 4.
             linklist_chuckobject(x, item(4));
             linklist_chuckobject(x, item(5));
         },
         {1, 2, 3, 4}, {1, 2, 3}},
        {"clear", 2, [](t_linklist *x) { linklist_clear(x); }, {1, 2}, {}},
        {"append at the last item", 5, [](t_linklist *x) { linklist_append(x, item(6)); }, {1, 2, 3, 4, 5},
         {1, 2, 3, 4, 5, 6}},
        {"append before the end", 3, [](t_linklist *x) { linklist_append(x, item(6)); }, {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6}},
        {"insert right after the current item", 2, [](t_linklist *x) { linklist_insertindex(x, item(6), 2); },
         {1, 2, 3, 4, 5}, {1, 2, 6, 3, 4, 5}},
        {"move the next item to the head", 2, [](t_linklist *x) { linklist_movebeforeobjptr(x, item(3), item(1)); },
         {1, 2, 4, 5}, {3, 1, 2, 4, 5}},
    };
    for (auto &c : cases) {
        t_linklist *x = data_list(5);
        Visit v{x, c.at, c.action, {}};
        linklist_funall(x, reinterpret_cast<t_method>(record), &v);
        EXPECT_EQ(v.seen, c.seen) << c.what;
        EXPECT_EQ(ids_of(x), c.left) << c.what;
        // No successor may stay recorded once the visit has returned, even when the action emptied
        // the list.
        EXPECT_EQ(x->iternext, nullptr) << c.what;
        linklist_chuck(x);
    }
}

// Owned objects deleted from inside the visit: the visit never reads a freed node or item (the
// address checker would report it).
void *delete_self_and_next(t_probe *p, t_linklist *x) {
    probes_heard().push_back(std::to_string(p->id));
    if (p->id == 2) {
        // Probe 2 sits at index 1. Unlinking it moves probe 3 into index 1, which is why the next
        // call can use that literal.
        linklist_deleteindex(x, linklist_objptr2index(x, p));  // frees p
        linklist_deleteindex(x, 1);                            // frees the probe after it
    }
    return nullptr;
}

TEST(LinklistVisit, DeletingOwnedItemsDuringAVisitFreesThemSafely) {
    probes_reset();
    t_linklist *x = linklist_new();
    for (long id = 1; id <= 4; ++id) linklist_append(x, probe_new(id));
    linklist_funall(x, reinterpret_cast<t_method>(delete_self_and_next), x);
    // Probe 3 was next when the callback deleted it, so the visit goes on to 4.
    EXPECT_EQ(probes_heard(), (std::vector<std::string>{"1", "2", "4"}));
    // The item the callback held went once the callback returned.
    EXPECT_EQ(probes_freed(), (Ids{3, 2}));
    object_free(x);
    // Freeing the list frees what it still owns, 1 and then 4.
    EXPECT_EQ(probes_freed(), (Ids{3, 2, 1, 4}));
}

void *clear_at_two(t_probe *p, t_linklist *x) {
    probes_heard().push_back(std::to_string(p->id));
    if (p->id == 2) {
        linklist_clear(x);
        // p is read after the clear, so this works only while the visit keeps the current item
        // alive until the callback returns.
        probes_heard().push_back("still " + std::to_string(p->id));
    }
    return nullptr;
}

TEST(LinklistVisit, ClearingFromACallbackEndsTheVisitAndFreesTheHeldItemLast) {
    probes_reset();
    t_linklist *x = linklist_new();
    for (long id = 1; id <= 4; ++id) linklist_append(x, probe_new(id));
    linklist_funall(x, reinterpret_cast<t_method>(clear_at_two), x);
    EXPECT_EQ(probes_heard(), (std::vector<std::string>{"1", "2", "still 2"}));
    // The clear frees 1, 3 and 4 in list order while the callback is still running; 2 follows when
    // it returns.
    EXPECT_EQ(probes_freed(), (Ids{1, 3, 4, 2}));
    EXPECT_EQ(linklist_getsize(x), 0);
    object_free(x);
}

struct Nested {
    t_linklist *list;
    Ids outer, inner;
};

void *inner_visit(void *item, Nested *n) {
    n->inner.push_back(item_id(item));
    // The outer visit stands at 2 here, so 3 is its successor as well as the inner visit's current
    // item. One removal must therefore move the outer visit on to 4 and still let the inner one
    // continue.
    if (item_id(item) == 3) linklist_chuckobject(n->list, item);
    return nullptr;
}

void *outer_visit(void *item, Nested *n) {
    n->outer.push_back(item_id(item));
    // The inner visit starts from the head and runs to the end before the outer one takes its next
    // step.
    if (item_id(item) == 2) linklist_funall(n->list, reinterpret_cast<t_method>(inner_visit), n);
    return nullptr;
}

TEST(LinklistVisit, NestedVisitsOnOneThreadKeepTheirPlaces) {
    // The inner visit removes the node the outer one goes to next.
    t_linklist *x = data_list(5);
    Nested n{x, {}, {}};
    linklist_funall(x, reinterpret_cast<t_method>(outer_visit), &n);
    EXPECT_EQ(n.inner, (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(n.outer, (Ids{1, 2, 4, 5}));
    EXPECT_EQ(x->iternext, nullptr);
    EXPECT_EQ(x->visits, nullptr);
    linklist_chuck(x);
}

void *stop_at_three(void *item, Ids *seen) {
    seen->push_back(item_id(item));
    // The comparison becomes a null or nonzero pointer, the form in which a callback says whether
    // to stop.
    return reinterpret_cast<void *>(item_id(item) == 3);
}

TEST(LinklistVisit, FunallBreakStopsAtTheFirstNonzeroAnswer) {
    t_linklist *x = data_list(5);
    Ids seen;
    EXPECT_EQ(linklist_funall_break(x, reinterpret_cast<t_method>(stop_at_three), &seen), 1);
    EXPECT_EQ(seen, (Ids{1, 2, 3}));
    // With two items the callback never answers nonzero, so the visit runs out and the result is
    // 0.
    t_linklist *shorter = data_list(2);
    seen.clear();
    EXPECT_EQ(linklist_funall_break(shorter, reinterpret_cast<t_method>(stop_at_three), &seen), 0);
    EXPECT_EQ(seen, (Ids{1, 2}));
    linklist_chuck(shorter);
    linklist_chuck(x);
}

void *times_ten(void *item, void *) { return reinterpret_cast<void *>(item_id(item) * 10); }

TEST(LinklistVisit, FunindexAnswersTheCallbacksResult) {
    t_linklist *x = data_list(3);
    // Indexes count from zero, so index 1 is item 2 and the answer is 2 * 10.
    EXPECT_EQ(reinterpret_cast<intptr_t>(linklist_funindex(x, 1, reinterpret_cast<t_method>(times_ten), nullptr)),
              20);
    // Index 3 is one past the end. The callback gives a nonzero answer for every item in the list,
    // so null shows that it was not called.
    EXPECT_EQ(linklist_funindex(x, 3, reinterpret_cast<t_method>(times_ten), nullptr), nullptr);
    linklist_chuck(x);
}

TEST(LinklistVisit, MethodallSendsWordsAndDoublesToEveryObject) {
    probes_reset();
    t_linklist *x = linklist_new();
    linklist_append(x, probe_new(1));
    // The null entry gets no message, but it still takes up index 1.
    linklist_append(x, nullptr);
    linklist_append(x, probe_new(2));
    linklist_methodall(x, gensym("poke"), 7L, 2.5, gensym("abc"));
    EXPECT_EQ(probes_heard(), (std::vector<std::string>{"1 poke 7 2.500000 abc", "2 poke 7 2.500000 abc"}));
    probes_heard().clear();
    linklist_methodall(x, gensym("many"), 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L, 12L, 13L, 14L, 15L);
    EXPECT_EQ(probes_heard(), (std::vector<std::string>{"1 many 1 8 15", "2 many 1 8 15"}));
    // Index 2 is probe 2 because of the null before it, and its poke method answers 2 * 10.
    EXPECT_EQ(reinterpret_cast<intptr_t>(linklist_methodindex(x, 2, gensym("poke"), 1L, 0.5, gensym("x"))), 20);
    EXPECT_EQ(linklist_methodindex(x, 3, gensym("poke"), 1L, 0.5, gensym("x")), nullptr);
    object_free(x);
}

TEST(LinklistVisit, DataAndMemoryListsAreSentNothing) {
    for (long flags : {long{ITEM_FLAG_DATA}, long{ITEM_FLAG_MEMORY | ITEM_FLAG_REFERENCE}}) {
        probes_reset();
        t_probe *p = probe_new(1);
        t_linklist *x = linklist_new();
        linklist_append(x, p);
        // The flags are set after the append, so the entry is a real probe that could answer poke;
        // only the list's flags keep the message from it.
        linklist_flags(x, flags);
        linklist_methodall(x, gensym("poke"), 1L, 1.0, gensym("x"));
        EXPECT_EQ(linklist_methodindex(x, 0, gensym("poke"), 1L, 1.0, gensym("x")), nullptr);
        EXPECT_TRUE(probes_heard().empty()) << flags;
        linklist_chuck(x);
        // Under both flag settings the list leaves the probe alone when it goes, so the test has
        // to free it.
        object_free(p);
    }
}

}  // namespace
