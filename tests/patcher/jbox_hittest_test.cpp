// What lies under a point of an object box in an unlocked patching view: a press a few units
// off an outlet, or between it and the box's edge, is on the outlet; further in it is the box.
#include "patcher_test_util.h"
#include "patcher_load_util.h"

#include <string>

#include "rux_jbox.h"
#include "patcher/boxes/jbox_internal.h"

namespace {

TEST(BoxHitTest, AnOutletIsHitFromAFewUnitsAroundItAndDownToTheBoxEdge) {
    rux::t_jpatcher *p = patchertest::load(ruxtest::patcher_json(
        "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"b\",\"text\":\"lprobe b\",\"patching_rect\":[100,100,80,22]}}"));
    ASSERT_NE(p, nullptr);
    t_jbox *b = patchertest::box(p, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(rux::jbox_outletcount(b), 1);
    t_rect io{};
    double extra = 0;
    ASSERT_EQ(jbox_getiorect(b, nullptr, 0, 1, &io, &extra), RUX_ERR_NONE);
    ASSERT_EQ(extra, 3.0);
    // Points relative to the outlet's rectangle within the box.
    const double left = io.x, right = io.x + io.width, top = io.y, mid = io.y + io.height / 2;
    const double bottom = b->patching_rect.height;
    struct Case {
        const char *where;
        double x, y;
        long kind;
    };
    const Case cases[] = {
        {"on the outlet", left + 1, mid, JBOX_HITTEST_OUTLET},
        {"2 units left of it", left - 2, mid, JBOX_HITTEST_OUTLET},
        {"2 units right of it", right + 2, mid, JBOX_HITTEST_OUTLET},
        {"1 unit above it", left + 1, top - 1, JBOX_HITTEST_OUTLET},
        {"on the box's bottom edge", left + 1, bottom, JBOX_HITTEST_OUTLET},
        {"2 units below the box", right + 1, bottom + 2, JBOX_HITTEST_OUTLET},
        {"6 units above it", left + 1, top - 6, JBOX_HITTEST_BOX},
        {"6 units right of it, in the box", right + 6, mid, JBOX_HITTEST_BOX},
        {"5 units below the box", left + 1, bottom + 5, JBOX_HITTEST_NOTHING},
    };
    for (const Case &c : cases) {
        long kind = -1, index = -1;
        jbox_hittest_io(b, nullptr, &kind, &index, b->patching_rect.x + c.x, b->patching_rect.y + c.y);
        EXPECT_EQ(kind, c.kind) << c.where;
        if (c.kind == JBOX_HITTEST_OUTLET) EXPECT_EQ(index, 0) << c.where;
    }
    freeobject(p);
}

}  // namespace
