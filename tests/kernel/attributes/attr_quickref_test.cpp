// The quick reference of an object: attribute lines with types, values and access, and message
// lines with their argument types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/objects/obex_quickref.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Builds objects from small test classes, asks for their quick reference and compares the
// resulting lines with the expected text. The helper hands over a 256-slot array and a count
// preset to -1, checks that the call returns 0, and turns the item symbols into strings so that
// tests can compare whole lines. One test uses a class with messages alone, the other adds
// attributes to a single object at run time. Option bits 1 and 2 are the default; dropping bit 1
// takes the attributes the user cannot set out of the list.
std::vector<std::string> quickref(void *x, long options = 1 | 2) {
    t_symbol *items[256];
    long n = -1;
    EXPECT_EQ(rux::object_obex_quickref_options(x, &n, items, options), 0);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(items[i]->name);
    return out;
}

struct t_plain {
    t_object ob;
};

void *plain_method(void *) { return nullptr; }

TEST(AttrQuickref, MessagesOnly) {
    static t_class *c = [] {
        t_class *k = class_new("quickref_plain", nullptr, nullptr, sizeof(t_plain), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "set", A_LONG, A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "bang", 0);
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "opt", A_DEFLONG, A_DEFFLOAT, A_DEFSYM, 0);
        // Methods declared with A_CANT are missing from the expected lines, so neither this one
        // nor "mousedown" may appear.
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "hidden", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(plain_method), "mousedown", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_object *>(object_alloc(c));
    std::vector<std::string> lines = quickref(x);
    // Messages come out sorted by name, not in the order they were added. "bang " keeps a trailing
    // space because the argument list after the name is empty.
    EXPECT_EQ(lines, (std::vector<std::string>{"", "Messages:", "    bang ", "    list [variable]",
                                               "    opt [int [0], float [0.0], symbol]", "    set [int, float]"}));
    t_symbol *items[256];
    long n = 0;
    EXPECT_EQ(object_obex_quickref(x, &n, items), 0);
    EXPECT_EQ(n, 6);
    // A null count pointer is refused with its own error code.
    EXPECT_EQ(object_obex_quickref(x, nullptr, items), -2);
    freeobject(x);
}

TEST(AttrQuickref, AttributesWithTypesValuesAndAccess) {
    t_thing *x = thing();
    x->l = 5;
    x->f32 = 0.5f;
    object_addattr_parse(x, "mode", gensym("long"), 0, "1");
    object_attr_addattr_parse(x, "mode", "style", gensym("symbol"), 0, "enumindex");
    object_attr_addattr_parse(x, "mode", "enumvals", gensym("atom"), 0, "off on");
    object_attr_addattr_parse(x, "f64", "invisible", gensym("long"), 0, "1");
    object_addattr(x, attribute_new("secret", gensym("long"), ATTRFLAG_USER_NOGET, nullptr, nullptr));
    std::vector<std::string> lines = quickref(x);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Attributes:");
    auto has = [&](const std::string &l) {
        for (auto &s : lines)
            if (s == l) return true;
        return false;
    };
    EXPECT_TRUE(has("    l [int] (val = 5)"));
    EXPECT_TRUE(has("    f32 [float] (val = 0.5)"));
    // The type shows the full room of four, while the value follows varcount, which nothing has
    // set here.
    EXPECT_TRUE(has("    varr [int array[4]] (val = )")) << "an empty value";
    // With the enumindex style the value is an index into enumvals: 1 picks the second word of
    // "off on".
    EXPECT_TRUE(has("    mode [int] (val = 1 [on])"));
    EXPECT_TRUE(has("    hidden [int] (val = 0) (get)")) << "listed with option 1";
    EXPECT_TRUE(has("    secret [int] (set)"));
    for (auto &s : lines) EXPECT_EQ(s.find("    f64 "), std::string::npos) << "invisible";
    std::vector<std::string> without = quickref(x, 2);
    for (auto &s : without) EXPECT_EQ(s.find("    hidden "), std::string::npos);
    freeobject(x);
}

}  // namespace
