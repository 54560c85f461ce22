// A test fixture for patchers loaded from JSON text of probe boxes: each is freed after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_util.h"
#include "rux_loader.h"
#include "common/patcher_probe.h"
#include "kernel/objects/displayname.h"
#include "rux_path.h"

namespace ruxtest {

class LoadedPatchers : public ::testing::Test {
protected:
    void SetUp() override { probe_class(); }
    void TearDown() override {
        for (void *p : made) freeobject(p);
    }
    rux::t_jpatcher *build(const std::string &boxes, const std::string &lines = "") {
        const std::string json = patcher_json(boxes, lines);
        auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        if (p) made.push_back(p);
        return p;
    }

    std::vector<void *> made;
};

// The undo step names that ship with the program, for suites whose edits name their steps.
inline void read_transaction_names() {
    rux::ruxelements_maketables();
    short path = 0;
    char name[512];
    ASSERT_EQ(path_frompathname(RUX_INTERFACES_DIR "/ruxelements.json", &path, name), 0);
    ASSERT_EQ(rux::ruxelements_read(path), 0);
}

}  // namespace ruxtest
