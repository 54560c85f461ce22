// An object box made again as a save would write it and a load read it back (what the box of an
// abstraction does when the abstraction's file is saved from another window) keeps every
// attribute saved with it, its cords, and its text as written with #-arguments.
#include <gtest/gtest.h>

#include <string>

#include "common/patcher_probe.h"
#include "rux.h"
#include "rux_attr.h"
#include "rux_loader.h"
#include "rux_string.h"
#include "patcher/document/jpatcher.h"
#include "patcher/objectbox/newobj.h"

namespace {

std::string text_of(t_jbox *b) {
    long size = 0;
    char *t = nullptr;
    if (b && b->textatoms) atom_gettext(b->textatoms->a_argc, b->textatoms->a_argv, &size, &t, 0);
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    return out;
}

std::string frozen_of(t_jbox *b) {
    if (!object_attr_get(b, gensym("frozen_text"))) return "";
    auto *s = reinterpret_cast<t_string *>(object_attr_getobj(b, gensym("frozen_text")));
    return s && string_getptr(s) ? string_getptr(s) : "";
}

std::vector<double> values_of(t_jbox *b, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(b, gensym(name), &ac, &av) == RUX_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

TEST(NewobjLoadAnew, TheBoxMadeAgainKeepsItsAttributesCordsAndWrittenText) {
    std::string kept = ruxtest::newobj_json("b", "+ #1", 10, 60);
    kept.insert(kept.size() - 2,
                ",\"textcolor\":[0.8,0.1,0.1,1.0],\"bgcolor\":[0.9,0.9,0.5,1.0],\"color\":[0.2,0.3,0.9,1.0],"
                "\"fontsize\":16.0,\"varname\":\"plus\",\"hint\":\"adds\",\"annotation\":\"a note\"");
    const std::string json = ruxtest::patcher_json(
        ruxtest::newobj_json("a", "int 5") + "," + kept + "," + ruxtest::newobj_json("c", "print", 10, 110),
        ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("b", 0, "c", 0));
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    // The patcher's arguments as an instance opened with 7 has them; boxes made from now on read them.
    t_atom args[10];
    atom_setlong(args, 1001);
    atom_setlong(args + 1, 7);
    for (int i = 2; i < 10; ++i) atom_setlong(args + i, 0);
    if (!object_attr_get(reinterpret_cast<t_object *>(p), gensym("arguments")))
        object_addattr(p, attribute_new("arguments", gensym("atom"), 0, nullptr, nullptr));
    object_attr_setvalueof(p, gensym("arguments"), 10, args);
    t_jbox *b = rux::jpatcher_boxwithid(p, gensym("b"));
    ASSERT_NE(b, nullptr);
    const std::vector<std::string> colours = {"textcolor", "bgcolor", "color", "fontsize"};
    std::vector<std::vector<double>> before;
    for (const std::string &name : colours) before.push_back(values_of(b, name.c_str()));
    ASSERT_EQ(before[0].size(), 4u);

    // Twice: the first reads "#1" as 7 and keeps the text as written, which the second reads.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rux::jnewobj_loadanew(reinterpret_cast<rux::t_jnewobj *>(b));
        b = rux::jpatcher_boxwithid(p, gensym("b"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(text_of(b), "+ 7");
        EXPECT_EQ(frozen_of(b), "+ #1");
        for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(values_of(b, colours[i].c_str()), before[i]) << colours[i];
        EXPECT_EQ(b->varname, gensym("plus"));
        EXPECT_STREQ(b->hint, "adds");
        EXPECT_STREQ(b->annotation, "a note");
        EXPECT_EQ(b->patching_rect.y, 60);
        EXPECT_EQ(linklist_getsize(p->lines), 2);
        EXPECT_FALSE(p->dirty);
    }
    freeobject(reinterpret_cast<t_object *>(p));
}

}  // namespace
