// The library's attribute classes and filters, and typed access to attributes by name: values
// at offsets in their owner, arrays with and without a count, values held by the attribute,
// filters on either path, the text and format of a value, and the fall-back to messages.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_memory.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

using pxmtest::posts_of;

// Exercises the library's attribute objects from two sides: by messages sent straight to an
// attribute, and by name through the typed accessors on an object whose class carries it. The
// struct here supplies the fields that attributes address by byte offset, so offsets given to the
// builders must be taken from it. A helper registers a fresh class around the given attributes and
// allocates one object; a test then sets or reads values and checks the raw fields. Some callbacks
// record what they receive in globals, which a test must reset or overwrite before relying on
// them.
struct t_owner {
    t_object ob;
    void *obex;
    int32_t l;
    double f64;
    float f32;
    unsigned char c;
    t_symbol *s;
    int32_t four[4];
    int32_t twenty[20];
    float ten[10];
    int32_t count;
    int32_t counted[8];
};

// The two null arguments are the getter and setter, which leaves the attribute to read and write
// the field at the offset itself.
t_object *offset_attr(const char *name, const char *type, size_t offset, long flags = 0) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, gensym(type), flags, nullptr,
                                                  nullptr, static_cast<long>(offset)));
}

// The array class takes its size ahead of the flags and a count offset ahead of the data offset. A
// count offset of 0 means that there is no count field; it cannot be mistaken for a real one,
// because offset 0 is the owner's header.
t_object *array_attr(const char *name, const char *type, long size, size_t countoffset, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, gensym(type), size, 0L,
                                                  nullptr, nullptr, static_cast<long>(countoffset),
                                                  static_cast<long>(offset)));
}

// This kind takes no offset, since the value lives in the attribute and not in the owner. A setter
// given here receives the atoms in place of that storage.
t_object *stored_attr(const char *name, const char *type, t_method get = nullptr, t_method set = nullptr) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attribute"), name, gensym(type), 0L, get, set));
}

// An object of a new library class that has the given attributes.
t_owner *owner_with(std::initializer_list<t_object *> attrs) {
    static int serial = 0;
    // Each call needs a class name of its own, because the set of attributes differs from call to
    // call: pxmtest_owner1, pxmtest_owner2 and so on.
    const std::string name = "pxmtest_owner" + std::to_string(++serial);
    t_class *c = pxm_class_new(name.c_str(), nullptr, nullptr, sizeof(t_owner), A_CANT, 0);
    class_obexoffset_set(c, offsetof(t_owner, obex));
    for (t_object *a : attrs) pxm_class_addattr(c, a);
    pxm_class_register(c);
    return static_cast<t_owner *>(object_alloc(c));
}

std::vector<t_atom> longs(std::initializer_list<long> values) {
    std::vector<t_atom> out;
    for (long v : values) {
        t_atom a;
        pxm_atom_setlong(&a, static_cast<t_atom_long>(v));
        out.push_back(a);
    }
    return out;
}

// Sends "set" to the attribute itself and passes the owner along, so no class lookup by name takes
// place. The owner therefore need not be an object of a class that has the attribute; tests of
// stored values pass the address of a plain int.
void set_atoms(t_object *attr, void *owner, std::vector<t_atom> atoms) {
    pxm_object_method(attr, gensym("set"), owner, static_cast<long>(atoms.size()), atoms.data());
}

class Attributes : public pxmtest::Library {};

TEST_F(Attributes, AFreshClipFilterOnAFloat64ClipsToZeroOne) {
    t_object *attr = offset_attr("f64", "float64", offsetof(t_owner, f64));
    t_owner *x = owner_with({attr});
    auto *filter = static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_filter_clip")));
    // The filter is used as created, with no bounds set, so the range 0 to 1 checked below is its
    // default. Success is error code zero, which comes back through the method call as a null
    // pointer.
    ASSERT_EQ(pxm_object_method(attr, gensym("filterset"), filter), nullptr);
    for (const auto &c : {std::pair<float, double>{1.5f, 1.0}, {-2.0f, 0.0}, {0.25f, 0.25}}) {
        EXPECT_EQ(pxm_attr_setfloat(x, gensym("f64"), c.first), PXM_ERR_NONE);
        EXPECT_EQ(x->f64, c.second) << c.first;
    }
    object_free(x);
}

TEST_F(Attributes, ClipScaleStoresScaledAndClippedAndReadsBackUnscaled) {
    t_object *attr = offset_attr("l", "long", offsetof(t_owner, l));
    t_owner *x = owner_with({attr});
    ASSERT_EQ(pxm_attr_addfilter_clip_scale(attr, 2, 0, 10, 1, 1), PXM_ERR_NONE);
    // Scaling comes before clipping on the way in: 8 * 2 = 16, clipped to 10. Reading only
    // divides, so 10 / 2 gives 5 and not the 8 that was set. A value inside the range survives the
    // round trip: 3 is stored as 6 and read as 3.
    EXPECT_EQ(pxm_attr_setlong(x, gensym("l"), 8), PXM_ERR_NONE);
    EXPECT_EQ(x->l, 10);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("l")), 5);
    pxm_attr_setlong(x, gensym("l"), 3);
    EXPECT_EQ(x->l, 6);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("l")), 3);
    pxm_attr_setlong(x, gensym("l"), -4);
    EXPECT_EQ(x->l, 0);
    EXPECT_EQ(pxm_attr_addfilter_clip_scale(nullptr, 2, 0, 10, 1, 1), PXM_ERR_GENERIC);
    object_free(x);
}

TEST_F(Attributes, AnArrayWithoutACountZeroesWhatWasNotWritten) {
    t_object *attr = array_attr("four", "long", 4, 0, offsetof(t_owner, four));
    t_owner *x = owner_with({attr});
    // Filling the field with 9 first shows that the two trailing zeros come from the write and
    // were not there already.
    for (int32_t &v : x->four) v = 9;
    const t_atom_long two[] = {7, 8};
    EXPECT_EQ(pxm_attr_setlong_array(x, gensym("four"), 2, two), PXM_ERR_NONE);
    EXPECT_EQ(std::vector<int32_t>(x->four, x->four + 4), (std::vector<int32_t>{7, 8, 0, 0}));
    t_atom_long back[4] = {};
    EXPECT_EQ(pxm_attr_getlong_array(x, gensym("four"), 4, back), 4);
    EXPECT_EQ(back[1], 8);
    object_free(x);
}

TEST_F(Attributes, AnArrayWithACountKeepsItWithinItsSize) {
    t_object *attr = array_attr("counted", "long", 8, offsetof(t_owner, count), offsetof(t_owner, counted));
    t_owner *x = owner_with({attr});
    for (int32_t &v : x->counted) v = 9;
    // Three values into eight places: the count becomes 3, and the fourth place keeps its 9,
    // unlike in an array without a count.
    set_atoms(attr, x, longs({1, 2, 3}));
    EXPECT_EQ(x->count, 3);
    EXPECT_EQ(x->counted[3], 9) << "a count field leaves the rest as it was";
    t_atom_long back[8] = {};
    EXPECT_EQ(pxm_attr_getlong_array(x, gensym("counted"), 8, back), 3);
    // Twelve values do not fit in eight places, so both the data and the count stop at 8.
    set_atoms(attr, x, longs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(x->count, 8);
    // A count field beyond the array never reads past it.
    x->count = 1000;
    EXPECT_EQ(pxm_attr_getlong_array(x, gensym("counted"), 8, back), 8);
    // A negative count reads as an empty array.
    x->count = -5;
    EXPECT_EQ(pxm_attr_getlong_array(x, gensym("counted"), 8, back), 0);
    object_free(x);
}

// What record_set last received. The count starts at -1 so that a setter that was not called
// differs from one called with no atoms.
long g_set_count = -1;
double g_first_set = 0;

// Stands in as an attribute's setter. It writes nothing to the owner, which is why the test can
// use an int as one.
void *record_set(void *, void *, long ac, t_atom *av) {
    g_set_count = ac;
    g_first_set = ac > 0 ? pxm_atom_getfloat(av) : 0;
    return nullptr;
}

// A filter changes the atoms in place, and the setter then receives the changed ones.
void *double_them(void *, void *, long ac, t_atom *av) {
    for (long i = 0; i < ac; ++i) pxm_atom_setlong(av + i, pxm_atom_getlong(av + i) * 2);
    return nullptr;
}

TEST_F(Attributes, AFilteredWriteCarriesAtMost256Atoms) {
    t_object *attr = stored_attr("many", "long", nullptr, reinterpret_cast<t_method>(record_set));
    std::vector<t_atom> atoms(300);
    // The values run from 1 to 300, so the first atom reaches the setter as 1 without the filter
    // and as 2 with it.
    for (size_t i = 0; i < atoms.size(); ++i) pxm_atom_setlong(&atoms[i], static_cast<t_atom_long>(i + 1));
    int owner = 0;
    set_atoms(attr, &owner, atoms);
    EXPECT_EQ(g_set_count, 300) << "without a filter every atom passes";
    ASSERT_EQ(pxm_attr_addfilterset_proc(attr, reinterpret_cast<t_method>(double_them)), PXM_ERR_NONE);
    set_atoms(attr, &owner, atoms);
    EXPECT_EQ(g_set_count, 256);
    EXPECT_EQ(g_first_set, 2.0);
    EXPECT_EQ(pxm_atom_getlong(&atoms[0]), 1) << "the caller's atoms are not touched";
    object_free(attr);
}

std::vector<t_atom> format_of(t_object *attr, void *owner) {
    long ac = 0;
    // Starting from a zero count and a null pointer makes the attribute allocate the atoms, which
    // the caller then has to free. The count comes back twice, as the method's answer and through
    // ac, and the two must agree.
    t_atom *av = nullptr;
    const long n = reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getformat"), owner, &ac, &av));
    EXPECT_EQ(n, ac);
    std::vector<t_atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

TEST_F(Attributes, TheFormatHasADollarPerValueAtMostNine) {
    t_owner owner{};
    t_object *three = stored_attr("three", "long");
    set_atoms(three, &owner, longs({4, 5, 6}));
    const std::vector<t_atom> f = format_of(three, &owner);
    ASSERT_EQ(f.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i].a_type, A_DOLLAR);
        EXPECT_EQ(f[i].a_w.w_long, i + 1);
    }
    // Twenty values stop at nine placeholders. A single field gives one, and so does a stored
    // attribute that has not been given a value yet.
    EXPECT_EQ(format_of(array_attr("twenty", "long", 20, 0, offsetof(t_owner, twenty)), &owner).size(), 9u);
    EXPECT_EQ(format_of(offset_attr("l", "long", offsetof(t_owner, l)), &owner).size(), 1u);
    EXPECT_EQ(format_of(stored_attr("empty", "long"), &owner).size(), 1u);
    object_free(three);
}

// A size of 0 passes a null text pointer, so the attribute allocates the text; a positive size
// passes a local buffer of that many bytes. The limits on values and characters are separate, and
// 0 switches a limit off.
std::string text_of(t_owner *x, t_object *attr, long maxvalues, long maxchars, long size = 0) {
    long textsize = size;
    std::vector<char> room(static_cast<size_t>(size > 0 ? size : 1));
    char *text = size > 0 ? room.data() : nullptr;
    pxm_object_method(attr, gensym("gettext"), x, &textsize, &text, maxvalues, maxchars, 0L);
    std::string out = text ? text : "";
    // Only text that the attribute allocated is freed here; the buffer belongs to the vector. The
    // string was copied out beforehand.
    if (size <= 0) sysmem_freeptr(text);
    return out;
}

TEST_F(Attributes, TheTextOfAValueIsCutToTheLimitsWithAMark) {
    t_object *attr = array_attr("ten", "float32", 10, 0, offsetof(t_owner, ten));
    t_owner *x = owner_with({attr});
    // The values are 0.5, 1.5 and so on up to 9.5, so each is exact in a float and easy to find in
    // the text.
    for (int i = 0; i < 10; ++i) x->ten[i] = static_cast<float>(i) + 0.5f;
    const std::string all = text_of(x, attr, 0, 0);
    EXPECT_EQ(all.find(" ..."), std::string::npos) << all;
    EXPECT_EQ(all.rfind("9.5"), all.size() - 3) << all;
    // A limit of four values keeps 0.5 to 3.5, drops 4.5 and what follows, and ends with the mark.
    const std::string four = text_of(x, attr, 4, 0);
    EXPECT_EQ(four, text_of(x, attr, 4, 0));
    ASSERT_GT(four.size(), 4u);
    EXPECT_EQ(four.substr(four.size() - 4), " ...") << four;
    EXPECT_NE(four.find("3.5"), std::string::npos) << four;
    EXPECT_EQ(four.find("4.5"), std::string::npos) << four;
    // The mark is added after the three permitted characters and does not count towards them.
    EXPECT_EQ(text_of(x, attr, 0, 3), all.substr(0, 3) + " ...");
    // A caller's buffer bounds the text and the mark.
    EXPECT_EQ(text_of(x, attr, 4, 0, 6), four.substr(0, 5));
    object_free(x);
}

// A client attached to an owner hears of every attribute change.
std::vector<void *> g_modified;
// For "attr_modified" the data argument is the attribute object that changed, so the recorded
// pointers can be compared with the attributes themselves. Other messages are ignored.
void *listener_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *data) {
    if (msg == gensym("attr_modified")) g_modified.push_back(data);
    return nullptr;
}

t_object *listener() {
    // The class is built and registered on the first call alone; later calls reuse it and just
    // allocate another object.
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxmtest_listener", nullptr, nullptr, sizeof(t_object), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

// The library's own attributes and the runtime's, on one object, answer the typed accessors
// alike and announce their changes alike.
TEST_F(Attributes, OwnAndRuntimeAttributesAreAccessedAndAnnouncedAlike) {
    t_object *own = offset_attr("l", "long", offsetof(t_owner, l));
    // This attribute comes from the runtime's own constructor, while the one above is of the
    // library's class; both end up in one class.
    t_object *theirs = attr_offset_new("f32", gensym("float32"), 0, nullptr, nullptr, offsetof(t_owner, f32));
    t_owner *x = owner_with({own, theirs});
    t_object *client = listener();
    // The owner has to be registered under the name before the client can attach by that name.
    pxm_object_register(x, gensym("pxmtest_announcing"));
    pxm_object_attach(gensym("pxmtest_announcing"), client);
    // Dropping earlier entries lets the comparison below demand exactly two notices, in the order
    // of the two sets.
    g_modified.clear();
    EXPECT_EQ(pxm_attr_setlong(x, gensym("l"), 41), PXM_ERR_NONE);
    EXPECT_EQ(pxm_attr_setfloat(x, gensym("f32"), 2.5f), PXM_ERR_NONE);
    EXPECT_EQ(x->l, 41);
    EXPECT_EQ(x->f32, 2.5f);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("l")), 41);
    EXPECT_EQ(pxm_attr_getfloat(x, gensym("f32")), 2.5f);
    EXPECT_EQ(pxm_attr_getsym(x, gensym("l")), object_attr_getsym(x, gensym("l")));
    EXPECT_EQ(g_modified, (std::vector<void *>{own, theirs}));
    // The client is detached and the name given up before either object is freed, so no notice can
    // go to a client that is gone.
    pxm_object_detach(gensym("pxmtest_announcing"), client);
    pxm_object_unregister(x);
    object_free(client);
    object_free(x);
}

TEST_F(Attributes, WithNeitherAttributeNorGetterNothingIsRead) {
    t_owner *plain = owner_with({});
    // A missing attribute gives a null symbol, whereas reading a symbol from a mistyped atom gives
    // the empty one, so callers must be ready for null here.
    EXPECT_EQ(pxm_attr_getsym(plain, gensym("colour")), nullptr);
    EXPECT_EQ(pxm_attr_getlong(plain, gensym("colour")), 0);
    EXPECT_EQ(pxm_attr_setlong(nullptr, gensym("colour"), 1), PXM_ERR_GENERIC);
    // The null output array is acceptable in this case because there are no values to copy.
    EXPECT_EQ(pxm_attr_getlong_array(plain, gensym("colour"), 4, nullptr), 0);
    object_free(plain);
}

// "getwidth" answers the width in new atoms; "width" sets it.
long g_width = 0;
void *getwidth(t_object *, long *ac, t_atom **av) {
    *av = static_cast<t_atom *>(pxm_getbytes(2 * static_cast<long>(sizeof(t_atom))));
    *ac = 2;
    pxm_atom_setlong(*av, static_cast<t_atom_long>(g_width));
    // The second atom makes the answer longer than what a caller asks for, which lets the array
    // test tell the whole count from the number of values copied.
    pxm_atom_setsym(*av + 1, gensym("wide"));
    return nullptr;
}
void *width(t_object *, t_symbol *, long ac, t_atom *av) {
    g_width = ac > 0 ? pxm_atom_getlong(av) : -1;
    // Answering the number of atoms gives the test a value to recognise when the accessor hands
    // the method's answer back.
    return reinterpret_cast<void *>(static_cast<intptr_t>(ac));
}

// The class has no attribute called "width", so the typed accessors fall back to messages: a read
// sends "getwidth" and a write sends "width" with the values as its arguments.
TEST_F(Attributes, GettersAndSettersByMessageStandInForAttributes) {
    t_class *c = pxm_class_new("pxmtest_messages", nullptr, nullptr, sizeof(t_owner), A_CANT, 0);
    class_obexoffset_set(c, offsetof(t_owner, obex));
    pxm_class_addmethod(c, reinterpret_cast<t_method>(getwidth), "getwidth", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(width), "width", A_GIMME, 0);
    pxm_class_register(c);
    auto *x = static_cast<t_object *>(object_alloc(c));
    EXPECT_EQ(pxm_attr_setlong(x, gensym("width"), 12), 1) << "the method's answer";
    EXPECT_EQ(g_width, 12);
    EXPECT_EQ(pxm_attr_getlong(x, gensym("width")), 12);
    EXPECT_EQ(pxm_attr_getfloat(x, gensym("width")), 12.0f);
    const double values[] = {3.7, 4.2, 5.0};
    // All three values reach the method, but it keeps the first only: 3.7 is read as a long and
    // becomes 3.
    pxm_attr_setdouble_array(x, gensym("width"), 3, values);
    EXPECT_EQ(g_width, 3) << "doubles travel as float atoms, read back as a truncated long";
    t_atom_long back[1] = {};
    // The output has room for one value and the answer is 2, so the answer must not be taken as
    // the number of places filled.
    EXPECT_EQ(pxm_attr_getlong_array(x, gensym("width"), 1, back), 2) << "the whole count";
    EXPECT_EQ(back[0], 3);
    object_free(x);
}

// The owner is a bare zeroed struct and not an allocated object, which is enough because the
// messages go straight to the attribute with the owner as an argument.
TEST_F(Attributes, ValuesConvertByTheAttributesType) {
    t_owner x{};
    const struct {
        const char *type;
        size_t offset;
        t_atom in;
        short out_type;
        double out;
    } cases[] = {
        {"char", offsetof(t_owner, c), {A_LONG, {.w_long = 300}}, A_LONG, 44},
        {"char", offsetof(t_owner, c), {A_FLOAT, {.w_float = 200.9f}}, A_LONG, 200},
        {"long", offsetof(t_owner, l), {A_FLOAT, {.w_float = -2.7f}}, A_LONG, -2},
        {"long", offsetof(t_owner, l), {A_SYM, {.w_sym = nullptr}}, A_LONG, 0},
        {"float32", offsetof(t_owner, f32), {A_LONG, {.w_long = 3}}, A_FLOAT, 3},
        {"float64", offsetof(t_owner, f64), {A_FLOAT, {.w_float = 0.25f}}, A_FLOAT, 0.25},
    };
    for (const auto &c : cases) {
        t_object *attr = offset_attr("v", c.type, c.offset);
        t_atom in = c.in;
        set_atoms(attr, &x, {in});
        long ac = 0;
        t_atom *av = nullptr;
        pxm_object_method(attr, gensym("get"), &x, &ac, &av);
        ASSERT_EQ(ac, 1) << c.type;
        EXPECT_EQ(av[0].a_type, c.out_type) << c.type;
        EXPECT_EQ(pxm_atom_getfloat(av), c.out) << c.type;
        // The attribute allocated these atoms, as ac and av started out empty; the size given back
        // must cover all ac of them.
        pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
        object_free(attr);
    }
    t_object *s = offset_attr("s", "symbol", offsetof(t_owner, s));
    set_atoms(s, &x, longs({5}));
    EXPECT_EQ(x.s, gensym("")) << "a number read as a symbol is the empty symbol";
    object_free(s);
}

// When flags are combined, one wins in a fixed order: usurp-low (68), usurp (66), defer-low (67),
// defer (65). With none of them the answer is 8. Get and set flags are looked at separately, so a
// flag for one side leaves the other at 8.
TEST_F(Attributes, TheCallKindComesFromTheFlags) {
    const struct {
        long flags;
        long get, set;
    } cases[] = {
        {0, 8, 8},
        {ATTRFLAG_GET_USURP_LOW | ATTRFLAG_GET_USURP, 68, 8},
        {ATTRFLAG_GET_USURP | ATTRFLAG_GET_DEFER_LOW, 66, 8},
        {ATTRFLAG_GET_DEFER_LOW | ATTRFLAG_GET_DEFER, 67, 8},
        {ATTRFLAG_GET_DEFER, 65, 8},
        {ATTRFLAG_SET_USURP_LOW | ATTRFLAG_SET_DEFER, 8, 68},
        {ATTRFLAG_SET_USURP, 8, 66},
        {ATTRFLAG_SET_DEFER_LOW, 8, 67},
        {ATTRFLAG_SET_DEFER, 8, 65},
    };
    for (const auto &c : cases) {
        // Offset 0 does no harm here, as the attribute is asked about its flags and no value is
        // read or written.
        t_object *attr = offset_attr("k", "long", 0, c.flags);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getmethodtype"), gensym("get"))), c.get);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getmethodtype"), gensym("set"))), c.set);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getmethodtype"), gensym("other"))), 8);
        object_free(attr);
    }
    // The two flags act on different questions: the first stops "canset" but not "usercanset", the
    // second stops "usercanget" but not "canget".
    t_object *attr = offset_attr("k", "long", 0, ATTRFLAG_NOSET | ATTRFLAG_USER_NOGET);
    const struct {
        const char *message;
        intptr_t answer;
    } access[] = {{"canget", 1}, {"canset", 0}, {"usercanget", 0}, {"usercanset", 1}, {"class_pxm_attribute", 1}};
    for (const auto &a : access)
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym(a.message))), a.answer) << a.message;
    EXPECT_EQ(pxm_object_method(attr, gensym("getname")), gensym("k"));
    EXPECT_EQ(pxm_object_method(attr, gensym("gettype")), gensym("long"));
    object_free(attr);
}

TEST_F(Attributes, OnlyFiltersAreAcceptedAsFilters) {
    t_object *attr = offset_attr("l", "long", offsetof(t_owner, l));
    t_object *notfilter = stored_attr("other", "long");
    // The setter before any filter is kept as a reference: it must still be answered after a
    // refused filter, and no longer after an accepted one.
    void *plain = pxm_object_method(attr, gensym("getmethod"), gensym("set"));
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("filterset"), notfilter)), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_object_method(attr, gensym("getmethod"), gensym("set")), plain);
    // With a filter, "getmethod" answers the filtering path instead of the plain setter.
    ASSERT_EQ(pxm_attr_addfilterset_clip(attr, 0, 5, 1, 1), PXM_ERR_NONE);
    EXPECT_NE(pxm_object_method(attr, gensym("getmethod"), gensym("set")), plain);
    EXPECT_EQ(pxm_object_method(attr, gensym("getmethod"), gensym("other")), nullptr);
    object_free(notfilter);
    object_free(attr);
}

TEST_F(Attributes, AStoredValueIsReplacedWholeAndClonedApart) {
    t_object *attr = stored_attr("kept", "long");
    int owner = 0;
    set_atoms(attr, &owner, longs({1, 2, 3}));
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getsize"))), 3);
    // An empty list is not a way to clear the value; the three atoms stay.
    set_atoms(attr, &owner, {});
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(attr, gensym("getsize"))), 3) << "nothing changes nothing";
    auto *copy = static_cast<t_object *>(pxm_object_method(attr, gensym("object_clone")));
    ASSERT_NE(copy, nullptr);
    // Changing the original after cloning shows that the copy has atoms of its own: it still holds
    // 1, 2, 3, with 3 at index 2.
    set_atoms(attr, &owner, longs({9}));
    long ac = 0;
    t_atom *av = nullptr;
    pxm_object_method(copy, gensym("get"), &owner, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(pxm_atom_getlong(av + 2), 3);
    pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    object_free(copy);
    object_free(attr);
}

// An attribute whose own getter works its value out and that has no setter has nothing a setter
// could store: when it may not be set, or has no field (offset 0: the owner's header), setting it
// through the interface answers an error and changes nothing, in either library's classes.
TEST_F(Attributes, ComputedAttributesRefuseToBeSet) {
    auto long_getter = [](void *, void *, long *ac, t_atom **av) -> void * {
        // The getter fills the caller's atom if there is one and allocates one otherwise, so it
        // serves both ways of calling.
        if (!*ac || !*av) *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        *ac = 1;
        atom_setlong(*av, 42);
        return nullptr;
    };
    // The unary plus turns the lambda into a plain function pointer, which the cast needs. This
    // works only while the lambda captures nothing.
    const t_method computed = reinterpret_cast<t_method>(+long_getter);
    // The stored class takes no offset argument, so the two constructors need separate calls; the
    // offset is ignored for "pxm_attribute".
    auto library = [&](const char *cls, long flags, long offset) {
        return static_cast<t_object *>(
            std::string(cls) == "pxm_attribute"
                ? pxm_object_new(gensym(cls), "a", gensym("long"), flags, computed, nullptr)
                : pxm_object_new(gensym(cls), "a", gensym("long"), flags, computed, nullptr, offset));
    };
    const struct {
        const char *what;
        t_object *attr;
    } cases[] = {
        {"library, stored in the attribute, read only", library("pxm_attribute", 0x202, 0)},
        {"library, with a field, read only", library("pxm_attr_offset", 0x202, offsetof(t_owner, l))},
        {"library, without a field, settable by code", library("pxm_attr_offset", 0x200, 0)},
        {"library array without a field",
         static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), "a", gensym("long"), 4L, 0L, computed,
                                                nullptr, 0L, 0L))},
        {"runtime, stored in the attribute, read only", attribute_new("a", gensym("long"), ATTRFLAG_NOSET, computed, nullptr)},
        {"runtime, with a field, read only",
         attr_offset_new("a", gensym("long"), ATTRFLAG_NOSET, computed, nullptr, offsetof(t_owner, l))},
        {"runtime, without a field", attr_offset_new("a", gensym("long"), 0, computed, nullptr, 0)},
        {"runtime array without a field", attr_offset_array_new("a", gensym("long"), 4, 0, computed, nullptr, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a class of its own, since the attributes are all called "a".
        t_owner *x = owner_with({c.attr});
        // The class is noted before the set because a write to offset 0 would land in the header,
        // where the object's class is found.
        t_class *cls = object_class(x);
        x->l = 5;
        std::vector<t_atom> v = longs({7});
        // Library and runtime attributes alike go through the runtime's interface here. The 7 must
        // be refused: the field keeps its 5, and reading still gives the computed 42.
        EXPECT_NE(object_attr_setvalueof(x, gensym("a"), 1, v.data()), RUX_ERR_NONE);
        EXPECT_EQ(object_class(x), cls) << "the header is intact";
        EXPECT_EQ(x->l, 5);
        EXPECT_EQ(object_attr_getlong(x, gensym("a")), 42);
        object_free(x);
    }
}

TEST_F(Attributes, AnUnknownTypeIsReported) {
    t_object *attr = stored_attr("odd", "banana");
    int owner = 0;
    // The posts are gathered around the set alone, and the comparison demands exactly one line, so
    // a second report for the same value would fail the test.
    const auto lines = posts_of([&] { set_atoms(attr, &owner, longs({1})); });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.attribute: unknown type"});
    object_free(attr);
}

}  // namespace
