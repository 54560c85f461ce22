// The console's intake before its window exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "tools/console.h"

namespace {

class ConsoleIntake : public ::testing::Test {
protected:
    void SetUp() override {
        rux::console_pending_clear();
        rux::console_setecho(true);
    }
    void TearDown() override { rux::console_setecho(false); }
};

TEST_F(ConsoleIntake, KeepsLinesInOrderWithTheirAttribution) {
    auto *x = reinterpret_cast<t_object *>(0x2000);
    object_poststring(nullptr, 0, 7, "first");
    object_poststring(x, 1, 7, "second");
    object_poststring(x, 0x102, 0x107, "third");  // only the low eight bits are kept
    auto lines = rux::console_pending();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[1].object, x);
    EXPECT_EQ(lines[1].kind, 1);
    EXPECT_EQ(lines[2].kind, 2);
    EXPECT_EQ(lines[2].flags, 7);
}

TEST_F(ConsoleIntake, EchoesFinishedLinesAssembledFromTheFlags) {
    auto *a = reinterpret_cast<t_object *>(0x3000);
    auto *b = reinterpret_cast<t_object *>(0x4000);
    testing::internal::CaptureStdout();
    object_poststring(nullptr, 0, 7, "whole line");
    object_poststring(nullptr, 0, 1 | 2, "begun");
    object_poststring(nullptr, 0, 2, "continued");
    object_poststring(nullptr, 0, 4, "");
    object_poststring(a, 0, 2, "from a");
    object_poststring(b, 0, 8 | 2 | 4, "from b");  // a new poster starts a new line
    object_poststring(nullptr, 0, 7, std::string(3000, 'y').c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "whole line\nbegun continued\nfrom a\nfrom b\n" + std::string(2049, 'y') + "\n");
}

// A line posted by a live object is headed with its post name, as the window's copied rows
// read; a line of no object, or of an object freed since, is not.
TEST_F(ConsoleIntake, EchoHeadsAnObjectsLinesWithItsPostName) {
    t_atom name;
    atom_setsym(&name, gensym("foo"));
    auto *named = static_cast<t_object *>(newinstance(gensym("print"), 1, &name));
    auto *plain = static_cast<t_object *>(newinstance(gensym("print"), 0, nullptr));
    auto *gone = static_cast<t_object *>(newinstance(gensym("print"), 0, nullptr));
    ASSERT_TRUE(named && plain && gone);
    freeobject(gone);
    testing::internal::CaptureStdout();
    object_post(named, "%s", "hello");
    object_post(plain, "%ld", 8L);
    object_error(plain, "%s", "trouble");
    object_poststring(gone, 0, 7, "after");
    post("%s", "nobody's");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "foo: hello\nprint: 8\nprint: trouble\nafter\nnobody's\n");
    freeobject(named);
    freeobject(plain);
}

// A text that already begins with the poster's name is not headed with it again: a placeholder
// for an unknown class reports it once.
TEST_F(ConsoleIntake, ALineThatNamesItsPosterIsNotHeadedTwice) {
    const std::string doc =
        "{\"patcher\":{\"fileversion\":1,\"boxes\":[{\"box\":{\"ruxclass\":\"comment\",\"id\":\"c\","
        "\"patching_rect\":[10,10,100,20],\"text\":\"hello\"}}],\"lines\":[]}}";
    testing::internal::CaptureStdout();
    void *p = lowload_jpatcher_frombuffer(doc.c_str(), static_cast<long>(doc.size()));
    t_atom name;
    atom_setsym(&name, gensym("foo"));
    auto *named = static_cast<t_object *>(newinstance(gensym("print"), 1, &name));
    object_post(named, "%s", "foo: bar");
    object_post(named, "%s", "food");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(out.find("comment: no such object\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("comment: comment:"), std::string::npos) << out;
    EXPECT_NE(out.find("\nfoo: bar\nfoo: food\n"), std::string::npos) << out;
    freeobject(named);
    freeobject(static_cast<t_object *>(p));
}

}  // namespace

TEST_F(ConsoleIntake, KeepsTheNewestTenThousandLinesButEchoesEveryOne) {
    // A program without a console window must not grow without bound.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 20000; ++i) object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
    std::string out = testing::internal::GetCapturedStdout();
    auto lines = rux::console_pending();
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front().text, "10000");
    EXPECT_EQ(lines.back().text, "19999");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20000);
    EXPECT_EQ(out.rfind("0\n1\n2\n", 0), 0u);
    EXPECT_NE(out.find("\n19999\n"), std::string::npos);
}
