// Removed connection records are reclaimed behind a process-wide barrier. Removing connections
// one by one pays one barrier each; inside a retire batch the whole batch pays one, at its end,
// and a send running during the batch still reaches every connection that is left.
#include <gtest/gtest.h>

#include <vector>

#include "rux.h"
#include "kernel/int_sink.h"
#include "kernel/messages/outlet.h"
#include "kernel/messages/walk_guard.h"

namespace {

using ruxtest::make_sink;
using ruxtest::t_sink;

struct FanOut {
    t_sink *src = make_sink();
    std::vector<t_sink *> sinks;
    explicit FanOut(int n) {
        for (int i = 0; i < n; ++i) {
            sinks.push_back(make_sink());
            EXPECT_EQ(outlet_add(src->out, sinks.back()), 0);
        }
    }
    ~FanOut() {
        freeobject(src);
        for (t_sink *s : sinks) freeobject(s);
    }
    long heard() {
        long n = 0;
        for (t_sink *s : sinks) n += s->heard, s->heard = 0;
        return n;
    }
};

TEST(WalkRetireBatch, RemovalsOutsideABatchPayOneBarrierEach) {
    FanOut f(20);
    const unsigned long before = rux::walk_barrier_count();
    for (t_sink *s : f.sinks) outlet_rm(f.src->out, s);
    EXPECT_EQ(rux::walk_barrier_count() - before, f.sinks.size());
    EXPECT_FALSE(rux::g_walk_limbo.load());
}

TEST(WalkRetireBatch, ABatchOfAnySizePaysOneBarrier) {
    for (int n : {10, 1000}) {
        FanOut f(n);
        const unsigned long before = rux::walk_barrier_count();
        {
            rux::WalkRetireBatch batch;
            for (size_t i = 0; i < f.sinks.size(); i += 2) outlet_rm(f.src->out, f.sinks[i]);
            EXPECT_EQ(rux::walk_barrier_count(), before) << "nothing is reclaimed while the batch is open";
            EXPECT_TRUE(rux::g_walk_limbo.load());
            // A send during the batch walks past the unlinked records to every live connection.
            outlet_int(f.src->out, 1);
            EXPECT_EQ(f.heard(), n / 2);
        }
        EXPECT_EQ(rux::walk_barrier_count() - before, 1u) << n;
        EXPECT_FALSE(rux::g_walk_limbo.load()) << "the batch's end frees the records";
        outlet_int(f.src->out, 1);
        EXPECT_EQ(f.heard(), n / 2);
    }
}

TEST(WalkRetireBatch, OnlyTheOutermostBatchReclaims) {
    FanOut f(30);
    const unsigned long before = rux::walk_barrier_count();
    {
        rux::WalkRetireBatch outer;
        {
            rux::WalkRetireBatch inner;
            for (int i = 0; i < 10; ++i) outlet_rm(f.src->out, f.sinks[i]);
        }
        EXPECT_EQ(rux::walk_barrier_count(), before);
        for (int i = 10; i < 20; ++i) outlet_rm(f.src->out, f.sinks[i]);
    }
    EXPECT_EQ(rux::walk_barrier_count() - before, 1u);
    EXPECT_FALSE(rux::g_walk_limbo.load());
    outlet_int(f.src->out, 1);
    EXPECT_EQ(f.heard(), 10);
}

TEST(WalkRetireBatch, AnEmptyBatchPaysNothing) {
    const unsigned long before = rux::walk_barrier_count();
    { rux::WalkRetireBatch batch; }
    EXPECT_EQ(rux::walk_barrier_count(), before);
}

}  // namespace
