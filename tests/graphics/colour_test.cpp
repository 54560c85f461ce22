// Colour records, toolkit colours, and colours read from atoms and written through attributes.
#include <cstddef>

#include "graphics/graphics_test_util.h"

namespace {

// The tag in `a_type` tells a reader which member of the `a_w` union holds the value, so both are
// set together.
t_atom along(long v) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(v);
    return a;
}

// The value is narrowed to float. Fractions such as 0.5 and 0.25 survive that exactly and may be
// compared with ==, but 128 / 255.0 would come back slightly changed.
t_atom afloat(double v) {
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = static_cast<float>(v);
    return a;
}

// An object with two colour fields, and attribute objects that answer what the colour setters
// ask of them.
struct t_owner {
    // The object header has to be the first member, because the object functions take a pointer to
    // the whole record as a `t_object *`.
    t_object ob;
    t_jrgba color;
    t_jrgba oldcolor;
    // Must stay within 0 to 4: `color_get` allocates four atoms and reads from an array of four
    // components.
    long count;  // values the "color" getter hands out
    t_hashtab *obex;
};

struct t_testattr {
    t_object ob;
    t_symbol *name;
    // Byte offset of the colour field inside `t_owner`, taken with `offsetof`; it is how a setter
    // that is handed only the attribute finds the field to write.
    long offset;
    t_symbol *alias;
    t_method getter;
    t_method setter;
    t_hashtab *obex;
};

void *attr_getname(t_testattr *x) { return x->name; }
// Untyped methods return a pointer-sized value, so the offset travels as a `void *` and is never
// dereferenced.
void *attr_getoffset(t_testattr *x) { return reinterpret_cast<void *>(x->offset); }
// Any selector other than "get" answers with the setter. A null result means the attribute has no
// accessor of that kind, as with "oldcolor".
void *attr_getmethod(t_testattr *x, t_symbol *which) {
    return reinterpret_cast<void *>(which == gensym("get") ? x->getter : x->setter);
}

t_class *testattr_class() {
    // The static local runs the lambda on the first call only, so the class is made and registered
    // once and later calls share it.
    static t_class *c = [] {
        t_class *k = class_new("jgraphics_test_attr", nullptr, nullptr, sizeof(t_testattr), nullptr, 0);
        // Tells the class where its instances keep the slot for added attributes; `object_addattr`
        // relies on it when "alias" is attached to "oldcolor".
        class_obexoffset_set(k, offsetof(t_testattr, obex));
        class_addmethod(k, reinterpret_cast<t_method>(attr_getname), "getname", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(attr_getoffset), "getoffset", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(attr_getmethod), "getmethod", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_class *owner_class() {
    static t_class *c = [] {
        t_class *k = class_new("jgraphics_test_owner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_owner, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The "alias" attribute of an attribute: hands out the attribute's alias symbol.
t_rux_err alias_get(void *, t_testattr *attr, long *ac, t_atom **av) {
    *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    (*av)[0].a_type = A_SYM;
    (*av)[0].a_w.w_sym = attr->alias;
    *ac = 1;
    return 0;
}

// The "color" attribute: stored through the colour setter, read back as `count` floats.
t_rux_err color_get(t_owner *x, t_testattr *, long *ac, t_atom **av) {
    *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * 4));
    // Room for four atoms is allocated on each call, even when `count` is 0, and no pointer to it
    // is kept here, so releasing the array falls to the caller.
    const double v[4] = {x->color.red, x->color.green, x->color.blue, x->color.alpha};
    for (long i = 0; i < x->count; ++i) (*av)[i] = afloat(v[i]);
    *ac = x->count;
    return 0;
}

t_rux_err color_set(t_owner *x, t_testattr *attr, long ac, t_atom *av) {
    return jgraphics_attr_setrgba(&x->ob, &attr->ob, ac, av);
}

t_testattr *new_attr(const char *name, long offset, t_method getter, t_method setter) {
    auto *a = static_cast<t_testattr *>(object_alloc(testattr_class()));
    a->name = gensym(name);
    a->offset = offset;
    a->getter = getter;
    a->setter = setter;
    return a;
}

class ColourAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        owner = static_cast<t_owner *>(object_alloc(owner_class()));
        owner->count = 4;
        color = new_attr("color", offsetof(t_owner, color), reinterpret_cast<t_method>(color_get),
                         reinterpret_cast<t_method>(color_set));
        object_addattr(owner, &color->ob);
        // Not added to the owner: the tests pass it straight to the functions they call. That is
        // why `TearDown` frees it separately.
        oldcolor = new_attr("oldcolor", offsetof(t_owner, oldcolor), nullptr, nullptr);
    }
    void TearDown() override {
        object_free(owner);  // frees its instance attribute "color"
        object_free(oldcolor);
    }
    // Gives "oldcolor" an alias naming another attribute.
    void alias_to(const char *name) {
        // The alias is itself an attribute, attached to the attribute it describes, so it goes
        // when `oldcolor` is freed.
        t_testattr *alias = new_attr("alias", 0, reinterpret_cast<t_method>(alias_get), nullptr);
        oldcolor->alias = gensym(name);
        alias->alias = gensym(name);
        object_addattr(oldcolor, &alias->ob);
    }

    t_owner *owner = nullptr;
    t_testattr *color = nullptr;
    t_testattr *oldcolor = nullptr;
};

TEST(Colour, SetCopyCompare) {
    t_jrgba a, b{9, 9, 9, 9};
    EXPECT_EQ(jrgba_set(&a, 0.1, 0.2, 1.5, -1), &a);
    EXPECT_EQ(a.blue, 1.5) << "stored as given";
    EXPECT_EQ(a.alpha, -1);
    // Unlike `strcmp`, 1 means equal and 0 means different. Null is equal to nothing, not even to
    // another null.
    EXPECT_EQ(jrgba_compare(&a, &b), 0);
    jrgba_copy(&b, &a);
    EXPECT_EQ(jrgba_compare(&a, &b), 1);
    EXPECT_EQ(jrgba_compare(&a, nullptr), 0);
    EXPECT_EQ(jrgba_compare(nullptr, nullptr), 0);
    // A copy with a null on either side does nothing, so `a` and `b` still match afterwards.
    jrgba_copy(nullptr, &a);
    jrgba_copy(&b, nullptr);
    EXPECT_EQ(jrgba_compare(&a, &b), 1);
    jgraphics_clip_rgba(&a);
    EXPECT_EQ(a.blue, 1);
    EXPECT_EQ(a.alpha, 0);
}

TEST(Colour, ToolkitColoursClampAndRoundHalvesUp) {
    // 1.5 clamps to ff and -0.2 to 00, while 0.5 * 255 = 127.5 rounds up to 128, which is 80 in
    // hex.
    EXPECT_EQ(jgraphics_rgba_to_colour(1.5, -0.2, 0.5, 1).getARGB(), 0xffff0080u);
    EXPECT_EQ(jgraphics_rgba_to_colour(0, 0, 0, 0.5).getAlpha(), 128);
    const t_jrgba c{0.25, 0.5, 0.75, 1};
    // 0.25 gives 63.75, rounded to 64 (40 in hex); 0.75 gives 191.25, rounded to 191 (bf in hex).
    EXPECT_EQ(jrgba_to_colour(&c).getARGB(), 0xff4080bfu);
    t_jrgba back;
    jrgba_from_colour(juce::Colour(0x80ff4000u), &back);
    EXPECT_DOUBLE_EQ(back.red, 1);
    EXPECT_DOUBLE_EQ(back.green, 64 / 255.0);
    EXPECT_DOUBLE_EQ(back.blue, 0);
    EXPECT_DOUBLE_EQ(back.alpha, 128 / 255.0);
}

TEST(Colour, AtomsToColour) {
    t_jrgba c{7, 7, 7, 7};
    t_atom two[2] = {along(1), along(0)};
    EXPECT_EQ(atoms_to_jrgba(2, two, &c), -1);
    EXPECT_EQ(c.red, 7) << "untouched";
    // Integer atoms count as components on the 0 to 1 scale here, so 1 is full green and not
    // 1/255. With no fourth atom, alpha becomes 1 and replaces the old 7.
    t_atom three[3] = {afloat(0.5), along(1), afloat(0.25)};
    EXPECT_EQ(atoms_to_jrgba(3, three, &c), 0);
    EXPECT_EQ(c.red, 0.5);
    EXPECT_EQ(c.green, 1);
    EXPECT_EQ(c.blue, 0.25);
    EXPECT_EQ(c.alpha, 1);
    t_atom four[4] = {afloat(0.5), along(1), afloat(0.25), afloat(0.5)};
    EXPECT_EQ(atoms_to_jrgba(4, four, &c), 0);
    EXPECT_EQ(c.alpha, 0.5);
}

TEST_F(ColourAttributes, RgbAliasWithoutAliasWritesTheFieldFromIntegers) {
    // This setter reads integers from 0 to 255 and divides by 255. It takes no alpha, so the
    // colour comes out opaque.
    t_atom av[3] = {along(255), along(128), along(0)};
    EXPECT_EQ(jgraphics_attr_setrgb_alias(&owner->ob, &oldcolor->ob, 3, av), 0);
    EXPECT_EQ(owner->oldcolor.red, 1);
    EXPECT_EQ(owner->oldcolor.green, 128 / 255.0);
    EXPECT_EQ(owner->oldcolor.blue, 0);
    EXPECT_EQ(owner->oldcolor.alpha, 1);

    t_atom big[1] = {along(300)};
    EXPECT_EQ(jgraphics_attr_setrgb_alias(&owner->ob, &oldcolor->ob, 1, big), 0);
    EXPECT_EQ(owner->oldcolor.red, 1) << "clamped";
    EXPECT_EQ(owner->oldcolor.green, 0) << "missing atoms are 0";
    EXPECT_EQ(owner->oldcolor.alpha, 1);

    // 127.9 is cut to 127 before the division, neither rounded to 128 nor used as a fraction.
    t_atom fl[1] = {afloat(127.9)};
    jgraphics_attr_setrgb_alias(&owner->ob, &oldcolor->ob, 1, fl);
    EXPECT_EQ(owner->oldcolor.red, 127 / 255.0) << "read as an integer";
}

TEST_F(ColourAttributes, RgbAliasSetsTheAliasedAttribute) {
    alias_to("color");
    t_atom av[3] = {along(255), along(128), along(0)};
    EXPECT_EQ(jgraphics_attr_setrgb_alias(&owner->ob, &oldcolor->ob, 3, av), 0);
    EXPECT_EQ(owner->color.red, 1);
    // The tolerance allows for the component passing through a float on its way to the setter of
    // "color"; 255 gives exactly 1 either way.
    EXPECT_FLOAT_EQ(static_cast<float>(owner->color.green), 128 / 255.0f);
    EXPECT_EQ(owner->color.alpha, 1);
    // Relies on a new owner starting with zeroed fields, since `SetUp` never writes `oldcolor`.
    EXPECT_EQ(owner->oldcolor.red, 0) << "its own field stays";
}

TEST_F(ColourAttributes, PlaceholderAliasWritesTheOwnField) {
    // The name "attrname" counts as no alias at all, so the call falls back to the field at the
    // attribute's own offset.
    alias_to("attrname");
    t_atom av[1] = {along(255)};
    jgraphics_attr_setrgb_alias(&owner->ob, &oldcolor->ob, 1, av);
    EXPECT_EQ(owner->oldcolor.red, 1);
    EXPECT_EQ(owner->color.red, 0);
}

TEST_F(ColourAttributes, SetRgbaFillsMissingComponents) {
    // The defaults differ by component: a missing blue is 0, but a missing alpha is 1, so a short
    // list still gives a visible colour.
    t_atom av[2] = {afloat(0.5), along(1)};
    EXPECT_EQ(jgraphics_attr_setrgba(&owner->ob, &color->ob, 2, av), 0);
    EXPECT_EQ(owner->color.red, 0.5);
    EXPECT_EQ(owner->color.green, 1);
    EXPECT_EQ(owner->color.blue, 0);
    EXPECT_EQ(owner->color.alpha, 1);
}

TEST_F(ColourAttributes, GetAndSetThroughTheAttribute) {
    // All four values are exact in a float, so the round trip through `color_set` and `color_get`
    // can be checked with an exact compare.
    const t_jrgba in{0.25, 0.5, 0.75, 0.5};
    EXPECT_EQ(object_attr_setjrgba(owner, gensym("color"), &in), 0);
    t_jrgba out{};
    EXPECT_EQ(object_attr_getjrgba(owner, gensym("color"), &out), 0);
    EXPECT_EQ(jrgba_compare(&in, &out), 1);

    owner->count = 3;
    // The getter now stops before alpha, so this 0.2 must not show up in the result.
    owner->color.alpha = 0.2;
    EXPECT_EQ(object_attr_getjrgba(owner, gensym("color"), &out), 0);
    EXPECT_EQ(out.alpha, 1) << "three values give an opaque colour";

    // An empty answer is an error, as is an unknown attribute, and `out` keeps what it held.
    owner->count = 0;
    out.red = 9;
    EXPECT_EQ(object_attr_getjrgba(owner, gensym("color"), &out), 1);
    EXPECT_EQ(out.red, 9);
    EXPECT_EQ(object_attr_getjrgba(owner, gensym("nosuch"), &out), 1);
}

}  // namespace
