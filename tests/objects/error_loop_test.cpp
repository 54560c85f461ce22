// An error object wired into a loop: each error it puts out makes another error, until the
// stack check cuts the chain. The cut's own report, and the errors posted while the chain
// unwinds, must not start the loop again: the program reports the overflow and runs on.
#include "objects_test_util.h"

#include <string>

#include "app/control/sched_control.h"
#include "app/ouchstring.h"
#include "rux_loader.h"
#include "rux_outlet.h"

namespace objtest {
namespace {

// A document of two boxes, "error 1" (obj-1) and `second` (obj-2, or none), with the cords
// given as [source, destination] ids (every cord from outlet 0 to inlet 0).
std::string document(const std::string &second, const std::vector<std::pair<std::string, std::string>> &cords) {
    std::string boxes = R"({"box":{"ruxclass":"newobj","id":"obj-1","text":"error 1","patching_rect":[10,10,60,20]}})";
    if (!second.empty())
        boxes += R"(,{"box":{"ruxclass":"newobj","id":"obj-2","text":")" + second +
                 R"(","patching_rect":[10,50,60,20]}})";
    std::string lines;
    for (const auto &c : cords) {
        if (!lines.empty()) lines += ",";
        lines += R"({"patchline":{"source":[")" + c.first + R"(",0],"destination":[")" + c.second + R"(",0]}})";
    }
    return R"({"patcher":{"rect":[0,0,400,300],"boxes":[)" + boxes + R"(],"lines":[)" + lines + "]}}";
}

class ErrorLoops : public ObjectsTest {
protected:
    void TearDown() override {
        rux::schedctl_resume();
        ObjectsTest::TearDown();
    }
};

TEST_F(ErrorLoops, TheStackCheckEndsTheLoopAndTheProgramRunsOn) {
    struct Case {
        const char *what;
        std::string json;
    };
    const Case cases[] = {
        {"error into int", document("int", {{"obj-1", "obj-2"}})},
        {"error into + 1", document("+ 1", {{"obj-1", "obj-2"}})},
        {"error into itself", document("", {{"obj-1", "obj-1"}})},
    };
    for (const Case &c : cases) {
        console.clear();
        rux::ouchstring_clearhistory();
        auto *patcher = static_cast<t_object *>(lowload_jpatcher_frombuffer(c.json.c_str(), static_cast<long>(c.json.size())));
        ASSERT_NE(patcher, nullptr) << c.what;
        t_object *e = make("print");  // any object may post the first error
        object_error(e, "first");
        EXPECT_TRUE(posted("this object was involved in a stack overflow")) << c.what;
        EXPECT_FALSE(rux::ouchstring_history().empty()) << c.what;
        // The overflow was reported once: the report itself did not restart the loop.
        long reports = 0;
        for (const std::string &line : lines()) reports += line == "this object was involved in a stack overflow";
        EXPECT_EQ(reports, 1) << c.what;
        object_free(patcher);
        rux::schedctl_resume();

        // With the loop gone, errors reach the subscribers again.
        console.clear();
        heard().clear();
        t_object *listener = make("error", {num(1)});
        probe(listener, 0, "e");
        object_error(nullptr, "after");
        EXPECT_EQ(heard(), std::vector<std::string>{"e:error after"}) << c.what;
        freeobject(listener);
    }
}

}  // namespace
}  // namespace objtest
