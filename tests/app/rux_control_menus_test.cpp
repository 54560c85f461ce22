// The control object's side of the menus before they open: "resume" greyed while the scheduler
// runs, "overdrive" checked from its attribute, the tracing commands, the watchpoint command and
// the recent files made again. The real command names are shared by the whole process, so each
// test has a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/jmenu_test_util.h"
#include "app/control/rux_control.h"
#include "app/rux_control_test_util.h"
#include "app/control/sched_control.h"
#include "kernel/messages/msgstack.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/info/sysinfo_keys.h"

namespace {

using ruxtest::native_item;

using ruxtest::rux_control;

// The shipped interface file, as the build puts it beside the program.
void load_shipped_interface() {
    const std::string program = RUXRT_PATH;
    const short path = rux::pathtable_idfor(program.substr(0, program.rfind('/')) + "/interfaces");
    ASSERT_NE(path, 0);
    ASSERT_EQ(jmenu_interface_fromfile("ruxinterface.json", path), 0);
}

// Brings the menu up to date as a window does before it opens, and answers the item's state.
plat::MenuItem opened(t_jmenu *menu, const char *command) {
    object_method(rux_control(), gensym("updatemenu"), menu->native);
    t_jmenuitem *item = ruxtest::item_of(menu, jcommand_lookup(gensym(command)));
    EXPECT_NE(item, nullptr) << command;
    return item ? native_item(menu, item->position) : plat::MenuItem{};
}

rux::SysKeyState stop_keys() {
    rux::SysKeyState s;
    s.ctrl = s.period = s.any = true;
    return s;
}

TEST(RuxControlMenusIsolated, ResumeIsEnabledOnlyAfterTheKeyboardStop) {
    load_shipped_interface();
    t_jmenu *options = jmenu_lookup(gensym("optionsmenu"));
    ASSERT_NE(options, nullptr);
    ASSERT_FALSE(rux::schedctl_stopped());
    EXPECT_FALSE(opened(options, "resume").enabled);
    rux::sysinfo_setkeysource(stop_keys);
    rux::sched_dopoll();
    rux::sysinfo_setkeysource(nullptr);
    ASSERT_TRUE(rux::schedctl_stopped());
    EXPECT_TRUE(opened(options, "resume").enabled);
    t_jmenuitem *resume = ruxtest::item_of(options, jcommand_lookup(gensym("resume")));
    ASSERT_EQ(jmenu_process(resume->id, nullptr), 0);
    EXPECT_FALSE(rux::schedctl_stopped());
    EXPECT_FALSE(opened(options, "resume").enabled);
}

TEST(RuxControlMenusIsolated, OverdriveTakesItsCheckMarkFromTheAttributeAndKeepsItsEnabledState) {
    load_shipped_interface();
    t_jmenu *options = jmenu_lookup(gensym("optionsmenu"));
    ASSERT_NE(options, nullptr);
    // The option's variable changed behind the menu's back: the next opening shows it.
    rux::preference_options().overdrive = 1;
    EXPECT_TRUE(opened(options, "overdrive").checked);
    rux::preference_options().overdrive = 0;
    plat::MenuItem item = opened(options, "overdrive");
    EXPECT_FALSE(item.checked);
    EXPECT_TRUE(item.enabled);
    jmenu_command_enable(gensym("overdrive"), 0);
    EXPECT_FALSE(opened(options, "overdrive").enabled);
    jmenu_command_enable(gensym("overdrive"), 1);
    EXPECT_TRUE(opened(options, "overdrive").enabled);
}

// "preempt" switches overdrive and its check mark, but not on while the debugger traces.
TEST(RuxControlMenusIsolated, PreemptWhileTracingLeavesOverdriveOffAndItsMarkAsItWas) {
    load_shipped_interface();
    auto preempt = [](long on) { ruxtest::send_control("preempt", {ruxtest::L(on)}); };
    long checked = -1;
    rux::msgstack_enabled.store(1);
    preempt(1);
    rux::msgstack_enabled.store(0);
    EXPECT_FALSE(rux::sched_overdrive());
    EXPECT_EQ(object_attr_getlong(rux_control(), gensym("overdrive")), 0);
    ASSERT_EQ(jmenu_command_getstate(gensym("overdrive"), &checked), 0);
    EXPECT_EQ(checked, 0);
    preempt(1);
    EXPECT_TRUE(rux::sched_overdrive());
    jmenu_command_getstate(gensym("overdrive"), &checked);
    EXPECT_EQ(checked, 1);
    preempt(0);
    EXPECT_FALSE(rux::sched_overdrive());
}

// An object that lists one item per call, numbered, into an enumerated menu.
struct t_lister {
    t_object ob;
    long calls;
};
void *lister_list(t_lister *x, t_object *menu, t_object *command) {
    const std::string text = "call " + std::to_string(++x->calls);
    jmenu_appenddataitem(nullptr, reinterpret_cast<t_jmenu *>(menu), command, text.c_str());
    return nullptr;
}

TEST(RuxControlMenusIsolated, TracingWatchpointsAndRecentFilesBeforeTheMenuOpens) {
    t_class *c = class_new("s11test_lister", nullptr, nullptr, sizeof(t_lister), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(lister_list), "listthings", A_CANT, 0);
    auto *lister = static_cast<t_lister *>(object_alloc(c));
    gensym("s11test_lister")->thing = lister;
    ruxtest::InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [
            {"message": "traceenable", "label": "Enable Tracing", "invlabel": "Disable Tracing"},
            {"message": "removeallwiretaps", "label": "Remove All Watchpoints"},
            {"message": "openrecent", "label": "Open Recent", "enummsg": "listthings", "enumtarget": "s11test_lister"}],
        "menus": [{"id": "s11menu", "label": "Debug",
                   "commands": ["traceenable", "removeallwiretaps", "-", "openrecent"]}]}})"),
              0);
    t_jmenu *menu = jmenu_lookup(gensym("s11menu"));
    ASSERT_NE(menu, nullptr);
    auto texts = [&] { return ruxtest::native_texts(menu); };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Enable Tracing", "Remove All Watchpoints", "-", "call 1"}));
    rux::msgstack_enabled.store(1);
    object_method(rux_control(), gensym("updatemenu"), menu->native);
    rux::msgstack_enabled.store(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Disable Tracing", "Remove All Watchpoints", "-", "call 2"}))
        << "tracing shows the inverse label, and the recent files are listed again";
    EXPECT_FALSE(native_item(menu, 2).enabled) << "no watchpoint";
    object_method(rux_control(), gensym("updatemenu"), menu->native);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Enable Tracing", "Remove All Watchpoints", "-", "call 3"}));
    gensym("s11test_lister")->thing = nullptr;
}

}  // namespace
