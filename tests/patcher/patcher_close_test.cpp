// Closing a patcher reclaims the connection records of all its cords together: the number of
// process-wide barriers it costs does not grow with the number of cords.
#include "loaded_patchers.h"

#include <string>

#include "common/patcher_probe.h"
#include "kernel/messages/walk_guard.h"
#include "patcher/document/jpatcher.h"

namespace {

using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// A chain of n probes, each joined to the next.
std::string chain_json(int n) {
    std::string boxes, lines;
    for (int i = 0; i < n; ++i) {
        boxes += (i ? "," : "") + newobj_json("b" + std::to_string(i), "lprobe", 10 + (i % 20) * 70, 10 + (i / 20) * 30);
        if (i) lines += (i > 1 ? "," : "") + line_json("b" + std::to_string(i - 1), 0, "b" + std::to_string(i), 0);
    }
    return patcher_json(boxes, lines);
}

TEST(PatcherClose, BarriersDoNotGrowWithTheCords) {
    ruxtest::probe_class();
    for (int n : {5, 400}) {
        const std::string json = chain_json(n);
        auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(linklist_getsize(p->lines), n - 1) << "every cord was made";
        const unsigned long before = rux::walk_barrier_count();
        freeobject(p);
        EXPECT_LE(rux::walk_barrier_count() - before, 1u) << n << " boxes";
        EXPECT_FALSE(rux::g_walk_limbo.load()) << "the records are freed once the patcher is gone";
    }
}

}  // namespace
