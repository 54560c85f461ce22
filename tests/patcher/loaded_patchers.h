// A test fixture for patchers loaded from JSON text of probe boxes: each is freed after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_util.h"
#include "rux_loader.h"
#include "common/patcher_probe.h"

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

}  // namespace ruxtest
