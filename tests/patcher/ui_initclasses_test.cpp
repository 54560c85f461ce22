// The registration of the user-interface classes at start-up (which the test program has run).
#include <gtest/gtest.h>


#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_qd.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_path.h"
#include "common/stdout_capture.h"
#include "graphics/adapters/qd.h"
#include "kernel/objects/displayname.h"
#include "patcher/interface/ui_initclasses.h"
#include "system/files/fileformat.h"
#include "system/info/post.h"

namespace {

// Looks at what class registration left behind at start-up: which names can be found, in what
// order the steps stand, and what happens when they run again. A fixed table of names drives the
// lookups, and the remaining tests each take one piece: element names, the JSON file type, the
// palette background preference and the qd object. They work on process-wide state, among it the
// object bound to the symbol "rux", so a test that changes the console mirror or that binding puts
// it back before it ends.
t_symbol *S(const char *s) { return gensym(s); }

using ruxtest::stderr_of;

// Tries "nobox" first and falls back to "box", so a name held by both gives the "nobox" class.
// Null means that neither namespace has it.
t_class *registered(const char *name) {
    t_class *c = class_findbyname(S("nobox"), S(name));
    return c ? c : class_findbyname(S("box"), S(name));
}

// Three tests walk this list. It leaves out "indexmap", which must be found in neither namespace.
const char *const kClasses[] = {"jpatcher", "patcherview", "jwind", "jpatchline", "jpatchercontroller", "jundo",
                                "jundo_command", "jundo_commandgroup", "jsonreader", "jsonwriter", "newobj",
                                "textfield", "inlet", "outlet", "clipboard", "postrow", "ruxviewer", "jruxwindow",
                                "qd", "jcolumn", "jdataview", "jdrag", "wiretap", "tapdisplay", "tapviewer",
                                "tapcontroller", "history", "jbogus", "juibogus", "jclue", "boxlayer", "jed",
                                "mgraphics", "jgraphics_tester", "jdatatest", "fcb"};

TEST(UiInitClasses, EveryBuiltClassIsRegistered) {
    for (const char *name : kClasses) EXPECT_NE(registered(name), nullptr) << name;
    // The index map class is kept for the data views and registered in no namespace.
    EXPECT_EQ(class_findbyname(S("nobox"), S("indexmap")), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("indexmap")), nullptr);
}

// The class pointers are taken beforehand because a class registered anew under the same name
// would still be found; only a comparison of pointers shows that it was replaced.
TEST(UiInitClasses, SecondCallRegistersAndPostsNothing) {
    std::vector<t_class *> before;
    for (const char *name : kClasses) before.push_back(registered(name));
    const bool mirrored = rux::post_mirrortoconsole();
    rux::post_setmirrortoconsole(true);
    const long errors = errorcount_get();
    // Without this probe an empty capture below would prove nothing, since posts might not be
    // reaching stderr at all.
    const std::string probe = stderr_of([] { post("ui_initclasses probe"); });
    EXPECT_NE(probe.find("ui_initclasses probe"), std::string::npos) << "posts reach the capture";
    const std::string out = stderr_of([] {
        ui_initclasses();
        ui_initclasses();
    });
    rux::post_setmirrortoconsole(mirrored);
    EXPECT_EQ(out, "");
    // The error count is compared as well, which catches an error that was counted but printed
    // nothing.
    EXPECT_EQ(errorcount_get(), errors);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(registered(kClasses[i]), before[i]) << kClasses[i];
}

TEST(UiInitClasses, StepsRunInDependencyOrder) {
    size_t n = 0;
    const rux::t_ui_initstep *steps = rux::ui_initclasses_steps(&n);
    ASSERT_EQ(n, 37u);
    // Gives the position of a step, or -1 for an unknown name, so a missing step can't pass for
    // the first one.
    auto at = [&](const char *name) -> long {
        for (size_t i = 0; i < n; ++i)
            if (std::strcmp(steps[i].name, name) == 0) return static_cast<long>(i);
        return -1;
    };
    EXPECT_EQ(at("symbols"), 0);
    const char *const order[] = {"symbols", "shared patterns", "jpatcher", "patcherview", "jpatchline",
                                 "jpatchercontroller", "jundo", "jsonreader", "jsonwriter", "element names",
                                 "newobj", "inlet and outlet", "clipboard", "console", "qd", "bpatcher",
                                 "indexmap", "jdataview", "placeholder boxes", "boxlayer", "objectpalette_bgcolor",
                                 "file format"};
    // Comparing neighbours is enough to fix the order of the whole list. The list names 22 of the
    // 37 steps; the others may stand anywhere between them. The presence check comes first, so a
    // missing step is reported by its name and not as a wrong order.
    for (size_t i = 1; i < std::size(order); ++i) {
        ASSERT_GE(at(order[i]), 0) << order[i];
        EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
    }
    EXPECT_EQ(at("file format"), static_cast<long>(n) - 1);
    // Each class step's own guard keeps a repeated step from registering twice.
    for (size_t i = 0; i < n; ++i)
        if (at("jpatcher") <= static_cast<long>(i) && static_cast<long>(i) <= at("boxlayer") &&
            static_cast<long>(i) != at("element names"))
            steps[i].run();
    for (const char *name : kClasses) EXPECT_NE(registered(name), nullptr) << name;
}

// Holds only where no "interfaces" folder can be found, hence the skip. The table is cleared first
// so that names loaded earlier can't answer the lookup.
TEST(UiInitClasses, NoInterfacesFolderNoElementNames) {
    short id = 0;
    if (path_sysnameinpath("interfaces", &id) == 0) GTEST_SKIP() << "the test program found an interfaces folder";
    rux::ruxelements_clear();
    EXPECT_FALSE(rux::ui_initclasses_elementnames());
    const char *text = nullptr;
    EXPECT_EQ(rux::ruxelements_lookup(S("transactions"), &text, S("move")), -1);
}

TEST(UiInitClasses, JsonFileFormatOnlyWithTheControlObject) {
    void *control = S("rux")->thing;
    ASSERT_NE(control, nullptr);
    // With nothing bound to "rux" the step has to answer false. The binding returns before the
    // second call, which needs it to succeed.
    S("rux")->thing = nullptr;
    EXPECT_FALSE(rux::ui_initclasses_fileformat());
    S("rux")->thing = control;
    EXPECT_TRUE(rux::ui_initclasses_fileformat());
    t_fourcc type = 0, json = 0;
    typecode_fromstring(S("JSON"), &json);
    fileformat_typeforname("a.json", &type);
    EXPECT_EQ(type, json);
}

TEST(UiInitClasses, ObjectPaletteBackgroundPreference) {
    auto *control = static_cast<t_object *>(S("rux")->thing);
    ASSERT_NE(control, nullptr);
    t_object *attr = object_attr_get(control, S("objectpalette_bgcolor"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_attr_getsym(attr, S("label")), S("Object Palette Background Color"));
    EXPECT_EQ(object_attr_getsym(attr, S("category")), S("Patching"));
    EXPECT_EQ(object_attr_getsym(attr, S("style")), S("rgba"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("objectpalette_bgcolor", &ac, &av), RUX_ERR_NONE);
    // This has to stop the test on a mismatch, because the loop below reads four atoms.
    ASSERT_EQ(ac, 4);
    const double want[4] = {0, 0, 0, 0.6};
    // The tolerance leaves room for a value that went through single precision: 0.6 becomes about
    // 0.60000002.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(atom_getfloat(av + i), want[i], 1e-6) << i;
    // Two numbers are refused and the colour kept.
    t_atom two[2];
    atom_setfloat(two, 1);
    atom_setfloat(two + 1, 1);
    // Had the two ones been taken, red would read 1. The second read goes into a fresh pointer and
    // count, so the first result can't be mistaken for it.
    EXPECT_NE(object_attr_setvalueof(control, S("objectpalette_bgcolor"), 2, two), RUX_ERR_NONE);
    long ac2 = 0;
    t_atom *av2 = nullptr;
    ASSERT_EQ(preferences_getatoms("objectpalette_bgcolor", &ac2, &av2), RUX_ERR_NONE);
    ASSERT_EQ(ac2, 4);
    EXPECT_NEAR(atom_getfloat(av2), 0, 1e-6);
    EXPECT_NEAR(atom_getfloat(av2 + 3), 0.6, 1e-6);
    sysmem_freeptr(av);
    sysmem_freeptr(av2);
}

TEST(UiInitClasses, QdMadeWithoutArgumentsHasThePenAtTheOrigin) {
    auto *x = static_cast<rux::t_qd *>(object_new(S("nobox"), S("qd")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->penx, 0);
    EXPECT_EQ(x->peny, 0);
    EXPECT_EQ(x->context, nullptr);
    EXPECT_EQ(x->penwidth, 1);
    EXPECT_EQ(x->forecolor.alpha, 1);
    // Fields are moved off their defaults so that the reset by qd_initialize can be seen.
    x->penx = 5;
    x->openshape = 2;
    qd_initialize(x, nullptr);
    EXPECT_EQ(x->penx, 0);
    EXPECT_EQ(x->openshape, 0);
    object_free(x);
    auto *y = static_cast<rux::t_qd *>(qd_new(nullptr));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_classname(y), S("qd"));
    object_free(y);
}

}  // namespace
