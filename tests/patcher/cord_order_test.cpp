// The cords a document gives one outlet deliver in the order of their receivers' places, right
// to left, once the document is read, however the document lists them (the order is made once
// for the outlet after its last cord, not after every cord).
#include "patcher_test_util.h"

#include <string>
#include <vector>

#include "common/patcher_probe.h"
#include "patcher_load_util.h"

namespace {

using ruxtest::find_probe;
using ruxtest::line_json;
using ruxtest::probe_heard;

std::string probe_at(const std::string &id, double x, double y) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"lprobe " + id +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",60,20]}}";
}

TEST(CordOrder, AnOutletDeliversRightToLeftAfterADocumentIsRead) {
    const std::vector<std::pair<std::string, double>> receivers = {
        {"r300", 300}, {"r100", 100}, {"r500", 500}, {"r200", 200}, {"r400", 400}};
    std::string boxes = probe_at("src", 10, 10), lines;
    for (const auto &r : receivers) {
        boxes += "," + probe_at(r.first, r.second, 100);
        lines += (lines.empty() ? "" : ",") + line_json("src", 0, r.first, 0);
    }
    // Two receivers level with each other: the lower one first.
    boxes += "," + probe_at("low", 600, 200) + "," + probe_at("high", 600, 100);
    lines += "," + line_json("src", 0, "high", 0) + "," + line_json("src", 0, "low", 0);
    rux::t_jpatcher *p = patchertest::load(ruxtest::patcher_json(boxes, lines));
    ASSERT_NE(p, nullptr);
    probe_heard().clear();
    outlet_int(find_probe("src")->out, 1);
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"low int 1", "high int 1", "r500 int 1", "r400 int 1",
                                                        "r300 int 1", "r200 int 1", "r100 int 1"}));
    freeobject(p);
}

}  // namespace
