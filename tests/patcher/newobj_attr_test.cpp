// Attributes asked of an object box that the box itself does not have go to its inner object.
#include <gtest/gtest.h>

#include <string>

#include "common/patcher_probe.h"
#include "rux.h"
#include "rux_attr.h"
#include "rux_loader.h"
#include "patcher/document/jpatcher.h"

namespace {

TEST(NewobjAttributes, AnAttributeNeitherTheBoxNorItsObjectHasReadsAsNothing) {
    ruxtest::probe_class();
    const std::string json = ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a"));
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    t_jbox *a = rux::jpatcher_boxwithid(p, gensym("a"));
    ASSERT_NE(a, nullptr);
    // The search reaches the inner object through the box's "object" attribute.
    EXPECT_EQ(object_attr_getobj(&a->header, gensym("frozen_text")), nullptr);
    EXPECT_EQ(object_attr_get(&a->header, gensym("frozen_text")), nullptr);
    EXPECT_EQ(object_attr_getobj(&a->header, gensym("object")), a->object);
    freeobject(p);
}

}  // namespace
