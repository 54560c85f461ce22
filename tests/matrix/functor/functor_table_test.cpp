// The functor table: which classes are filed under which keys, lookups with and without a
// category, creation by name, class set-up (defaults, second set-ups, long names), the messages
// "eval", "evaluate" and "setattr", and the wrapper.
#include <map>
#include <string>

#include "functor_test_util.h"

#include "pxm_memory.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "rux_class.h"
#include "rux_mess.h"

namespace {

using namespace functortest;
using pxmtest::posts_of;

// Turns a failed lookup into the text "(null)", so that the case tables can list misses beside
// class names.
std::string class_name(t_class *c) { return c ? class_nameget(c)->name : "(null)"; }

// A null category is passed on as null, which searches the whole table instead of one category.
t_class *lookup(const char *category, const char *name) {
    return pxm_functor_lookup(category ? gensym(category) : nullptr, gensym(name));
}

// How many entries of each of this library's functor classes the list holds; classes the tests
// make are left out.
std::map<std::string, int> entries(const char *category) {
    std::map<std::string, int> count;
    // The holder releases the list on every way out of the function.
    List list(pxm_functor_classlist_in_category(category ? gensym(category) : nullptr));
    // A null list counts as no entries, so callers cannot tell it from an empty one.
    if (!list) return count;
    for (long i = 0; i < pxm_linklist_getsize(list.get()); ++i) {
        const std::string name = class_name(static_cast<t_class *>(pxm_linklist_getindex(list.get(), i)));
        // rfind from position 0 is a test for the prefix. A class filed under two keys appears
        // twice in the list, so the map counts keys, not distinct classes.
        if (name.rfind("pxm_functor_", 0) == 0) ++count[name];
    }
    return count;
}

// The last parts of the class names, each filed under two keys. The linear transfer is left out
// because it has only one, and the test adds it by hand.
const char *const kTransfers[] = {"bias", "cubic", "gain", "pulse", "quintic", "saw", "sine",
                                  "smoothstep", "smoothpulse", "step", "solarize"};
const char *const kFilters[] = {"bessel", "box", "catmullrom", "disk", "gaussian",
                                "lanczossinc", "mitchell", "sinc", "triangle"};
const char *const kDistances[] = {"chebychev", "euclidean", "euclidean_squared", "manhattan",
                                  "manhattan_radial", "minkovsky", "superquadratic"};
// Class names are joined with underscores but keys with dots: value_cubicspline is looked up as
// "value.cubicspline".
const char *const kNoises[] = {"cell",      "checker", "distorted",         "gradient",
                                "simplex",   "sparse_convolution", "value_convolution", "value_cubicspline",
                                "voronoi"};

TEST_F(FunctorTest, EveryClassIsFiledUnderItsNameAndItsJoinedKey) {
    // The linear transfer has one entry because the short key "linear" belongs to the linear
    // curve; the transfer is reached only through "transfer.linear".
    std::map<std::string, int> expected{{"pxm_functor_curve_linear", 2},
                                        {"pxm_functor_curve_cubicspline", 2},
                                        {"pxm_functor_transfer_linear", 1}};
    for (const char *t : kTransfers) expected[std::string("pxm_functor_transfer_") + t] = 2;
    for (const char *t : kFilters) expected[std::string("pxm_functor_filter_") + t] = 2;
    for (const char *t : kDistances) expected[std::string("pxm_functor_distance_") + t] = 2;
    for (const char *t : kNoises) expected[std::string("pxm_functor_noise_") + t] = 2;
    // Kept in a map of its own so that it can also be compared with the "fractal" category below.
    std::map<std::string, int> fractals;
    for (const char *f : {"mono", "multi", "hetero", "multi_hybrid", "multi_ridged", "turbulence"})
        fractals[std::string("pxm_functor_fractal_") + f] = 2;
    expected.insert(fractals.begin(), fractals.end());
    const std::map<std::string, int> all = entries(nullptr);
    EXPECT_EQ(all, expected);
    int total = 0;
    for (const auto &e : all) total += e.second;
    // 5 for the two curves and the linear transfer, 22 for the other transfers, 18 for filters, 14
    // for distances, 18 for noises and 12 for fractals.
    EXPECT_EQ(total, 89);
    // The two curves, each under its two keys.
    EXPECT_EQ(entries("curve"),
              (std::map<std::string, int>{{"pxm_functor_curve_linear", 2}, {"pxm_functor_curve_cubicspline", 2}}));

    // Each filter and distance is filed under its short and its joined name in its category.
    for (const char *category : {"filter", "distance"}) {
        int n = 0;
        for (const auto &e : entries(category)) {
            // Each class found must carry the category in its name, so a class filed in the wrong
            // category fails even when the totals agree.
            EXPECT_EQ(e.first.rfind(std::string("pxm_functor_") + category + "_", 0), 0u) << e.first;
            n += e.second;
        }
        // Two keys for each of the 9 filters and 7 distances.
        EXPECT_EQ(n, category == std::string("filter") ? 18 : 14) << category;
    }
    EXPECT_EQ(entries("fractal"), fractals);

    std::map<std::string, int> transfers = entries("transfer");
    int transfer_total = 0;
    for (const auto &e : transfers) transfer_total += e.second;
    // 11 transfers with two keys each, and the linear one with its joined key alone.
    EXPECT_EQ(transfer_total, 23);
    EXPECT_EQ(transfers.count("pxm_functor_curve_linear"), 0u);
    EXPECT_EQ(entries("nosuchcategory").size(), 0u);
}

TEST_F(FunctorTest, LookupsByNameAndCategory) {
    struct Case {
        const char *category, *name, *cls;
    };
    // A lookup takes the name as one whole key, and a given category must also be one the class
    // belongs to. So "linear" in "transfer" finds nothing, since that key leads to the curve, and
    // "x.gradient" finds nothing, since no leading part is stripped as it is when an object is
    // created.
    const Case cases[] = {
        {nullptr, "linear", "pxm_functor_curve_linear"},
        {"curve", "linear", "pxm_functor_curve_linear"},
        {nullptr, "curve.linear", "pxm_functor_curve_linear"},
        {nullptr, "transfer.linear", "pxm_functor_transfer_linear"},
        {"transfer", "transfer.linear", "pxm_functor_transfer_linear"},
        {"transfer", "linear", "(null)"},
        {nullptr, "gradient", "pxm_functor_noise_gradient"},
        {nullptr, "noise.gradient", "pxm_functor_noise_gradient"},
        {"noise", "gradient", "pxm_functor_noise_gradient"},
        {"noise", "noise.gradient", "pxm_functor_noise_gradient"},
        {"filter", "gradient", "(null)"},
        {"filter", "noise.gradient", "(null)"},
        {"curve", "noise.gradient", "(null)"},
        {nullptr, "cubic", "pxm_functor_transfer_cubic"},
        {nullptr, "transfer.smoothpulse", "pxm_functor_transfer_smoothpulse"},
        {nullptr, "x.gradient", "(null)"},
        {nullptr, "cubicspline", "pxm_functor_curve_cubicspline"},
        {"curve", "curve.cubicspline", "pxm_functor_curve_cubicspline"},
        {nullptr, "cell", "pxm_functor_noise_cell"},
        {nullptr, "noise.cell", "pxm_functor_noise_cell"},
        {nullptr, "checker", "pxm_functor_noise_checker"},
        {"noise", "noise.checker", "pxm_functor_noise_checker"},
        {nullptr, "distorted", "pxm_functor_noise_distorted"},
        {nullptr, "noise.distorted", "pxm_functor_noise_distorted"},
        {nullptr, "value.cubicspline", "pxm_functor_noise_value_cubicspline"},
        {"noise", "noise.value.cubicspline", "pxm_functor_noise_value_cubicspline"},
        {"curve", "value.cubicspline", "(null)"},
        {nullptr, "nosuch", "(null)"},
    };
    for (const Case &c : cases) EXPECT_EQ(class_name(lookup(c.category, c.name)), c.cls) << c.name;
    // A null name is answered with null.
    EXPECT_EQ(pxm_functor_lookup(nullptr, nullptr), nullptr);
}

TEST_F(FunctorTest, CreationByNameTriesTheTextAfterEveryDot) {
    struct Case {
        const char *name, *cls;
    };
    // The whole name is tried first, then what follows each dot from left to right:
    // "a.b.gradient", "b.gradient", "gradient". The order matters for "transfer.linear", which
    // would become the linear curve if the part after the dot were tried before the whole.
    const Case cases[] = {
        {"a.b.gradient", "pxm_functor_noise_gradient"},
        {"x.noise.gradient", "pxm_functor_noise_gradient"},
        {"noise.gradient", "pxm_functor_noise_gradient"},
        {"transfer.linear", "pxm_functor_transfer_linear"},
        {"linear", "pxm_functor_curve_linear"},
        {"q.cubic", "pxm_functor_transfer_cubic"},
    };
    for (const Case &c : cases) {
        Functor f = make(c.name);
        EXPECT_EQ(std::string(object_classname(f.get())->name), c.cls) << c.name;
    }
    // The joined key gives the transfer, which evaluates as one; the short name the knotless curve.
    EXPECT_DOUBLE_EQ(make("transfer.linear").f64({0.25}), 0.25);
    // The holder made here is a temporary that lives to the end of the statement, so the object is
    // still there while it is evaluated and is freed right after.
    EXPECT_DOUBLE_EQ(make("linear").f64({0.25}), 0.0);
}

TEST_F(FunctorTest, CreationRefusesNullsAndUnknownNamesWithoutTouchingTheResults) {
    // Marker addresses that are compared but never followed. They show that a failed creation
    // writes nothing at all, not even null.
    void *o = reinterpret_cast<void *>(0x10);
    t_pxm_functor_interface *iface = reinterpret_cast<t_pxm_functor_interface *>(0x20);
    // Both dots are tried before the name is given up. An unknown name returns the same code as a
    // null argument.
    EXPECT_EQ(pxm_functor_new_object_with_interface(&o, &iface, nullptr, gensym("a.b.nosuch")), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(o, reinterpret_cast<void *>(0x10));
    EXPECT_EQ(iface, reinterpret_cast<t_pxm_functor_interface *>(0x20));
    EXPECT_EQ(pxm_functor_new_object_with_interface(nullptr, &iface, nullptr, gensym("cubic")), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_functor_new_object_with_interface(&o, nullptr, nullptr, gensym("cubic")), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_functor_new_object_with_interface(&o, &iface, nullptr, nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(FunctorTest, WrapperReplacesItsFunctor) {
    // Starts empty, so the first init has no functor to free.
    t_pxm_functor_wrapper w{nullptr, nullptr};
    ASSERT_EQ(pxm_functor_wrapper_init(&w, nullptr, gensym("cubic")), PXM_ERR_NONE);
    ASSERT_NE(w.object, nullptr);
    // One input tells the two functors apart: the cubic gives 0.5 there, and solarize, 2 |x -
    // 0.5|, gives 0. The second init therefore must have changed both the object and the interface
    // used with it.
    double half = 0.5;
    EXPECT_DOUBLE_EQ(w.iface->evalfloat64(w.object, 1, &half), 0.5);
    ASSERT_EQ(pxm_functor_wrapper_init(&w, nullptr, gensym("solarize")), PXM_ERR_NONE);
    EXPECT_DOUBLE_EQ(w.iface->evalfloat64(w.object, 1, &half), 0.0);
    // An unknown name frees the held functor and leaves none.
    EXPECT_EQ(pxm_functor_wrapper_init(&w, nullptr, gensym("nosuch")), PXM_ERR_INVALID_PTR);
    // With no functor left in the wrapper, the test has nothing to free at its end.
    EXPECT_EQ(w.object, nullptr);
    EXPECT_EQ(pxm_functor_wrapper_init(nullptr, nullptr, gensym("cubic")), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_functor_wrapper_init(&w, nullptr, nullptr), PXM_ERR_INVALID_PTR);
}

// A class of the tests: its float64 evaluator triples the first coordinate.
struct Tripler {
    // The object header. The size of this struct is what test_class gives the runtime as the
    // instance size.
    t_object ob;
};
// Answers -1 without reading v when the count is zero or less, which cannot be mistaken for a
// tripled coordinate of the tests or for the 0 of an absent evaluator.
double tripler64(void *, int32_t n, const double *v) { return n > 0 ? 3.0 * v[0] : -1.0; }

// A fresh, unregistered class of a name no other test uses.
t_class *test_class(bool with_float64) {
    // Shared by all calls, so every class made in one run of the program gets its own number.
    // Several tests use the class name as a key or category and rely on this, because what they
    // file stays visible to later lookups.
    static int counter = 0;
    // The name does not begin with "pxm_functor_", which is how entries() leaves these classes out
    // of its counts.
    const std::string name = "test_functor_class_" + std::to_string(++counter);
    t_class *c = pxm_class_new(name.c_str(), reinterpret_cast<t_method>(nullfn), nullptr,
                               static_cast<long>(sizeof(Tripler)), 0L);
    // Without this method the set-up has no float64 evaluator to build on, the case of the test
    // for an absent one.
    if (c && with_float64) pxm_class_addmethod(c, reinterpret_cast<t_method>(tripler64), "evalfloat64", A_CANT, 0);
    return c;
}

// The set-up stores the interface with the class under this name, so the result is null for a
// class that has not been set up or whose set-up was refused.
t_pxm_functor_interface *interface_of(t_class *c) {
    return static_cast<t_pxm_functor_interface *>(class_extra_lookup(c, gensym("functor_interface")));
}

TEST_F(FunctorTest, SetUpGivesDefaultsThroughFloat64AndFillsEverySlot) {
    t_class *c = test_class(true);
    ASSERT_NE(c, nullptr);
    // The class name doubles as the functor name, which gives the test a short key nobody else has
    // taken.
    const std::string name = std::string(class_nameget(c)->name);
    ASSERT_EQ(pxm_functor_setup_class(c, "testcat", name.c_str()), PXM_ERR_NONE);
    t_pxm_functor_interface *i = interface_of(c);
    ASSERT_NE(i, nullptr);
    // The defaults find the object's own float64 evaluator.
    Obj t(object_alloc(c));
    // A real object is needed here, since the default fixed and float32 evaluators reach tripler64
    // through the object they are given.
    ASSERT_NE(t, nullptr);
    // 0.5 in 16.16. The default converts it to float64, triples it to 1.5 and converts back: 1.5 *
    // 65536 = 98304.
    const int32_t fixed_half = 32768;
    const float f_half = 0.5f;
    EXPECT_EQ(i->evalfixed(t.get(), 1, &fixed_half), 98304);
    EXPECT_FLOAT_EQ(i->evalfloat32(t.get(), 1, &f_half), 1.5f);
    // The special forms are the general evaluators.
    EXPECT_EQ(i->evalfixed_1d, i->evalfixed);
    EXPECT_EQ(i->evalfloat32_3d, i->evalfloat32);
    // The class's own function sits in the slot directly, with no default wrapped around it.
    EXPECT_EQ(i->evalfloat64_2d, reinterpret_cast<t_pxm_functor_evalfloat64>(tripler64));
    EXPECT_EQ(lookup("testcat", name.c_str()), c);
    // Without a category the class is also found under category, dot and name, so one set-up files
    // two keys.
    EXPECT_EQ(lookup(nullptr, ("testcat." + name).c_str()), c);
}

TEST_F(FunctorTest, AnAbsentFloat64EvaluatorAnswersZeroInEveryForm) {
    t_class *c = test_class(false);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(pxm_functor_setup_class(c, "testcat", class_nameget(c)->name), PXM_ERR_NONE);
    t_pxm_functor_interface *i = interface_of(c);
    ASSERT_NE(i, nullptr);
    // A zeroed struct with no class behind its header, so the evaluators in these slots must
    // answer without asking the object for anything.
    Tripler t{};
    // The inputs are not 0, so an evaluator that handed its input back would be noticed.
    const double d = 7.0;
    const float f = 7.0f;
    // 7.0 in 16.16.
    const int32_t x = 7 << 16;
    // Each slot is a typed evaluator: a float answer comes back as 0, not as whatever a register held.
    EXPECT_EQ(i->evalfloat64(&t, 1, &d), 0.0);
    EXPECT_EQ(i->evalfloat64_3d(&t, 1, &d), 0.0);
    EXPECT_EQ(i->evalfloat32(&t, 1, &f), 0.0f);
    EXPECT_EQ(i->evalfixed(&t, 1, &x), 0);
}

TEST_F(FunctorTest, ASecondSetUpOnlyAddsTheCategory) {
    t_class *c = test_class(true);
    ASSERT_NE(c, nullptr);
    const std::string name = class_nameget(c)->name;
    ASSERT_EQ(pxm_functor_setup_class(c, "testcat", name.c_str()), PXM_ERR_NONE);
    // Kept to show by address that the second set-up does not build a new interface, so pointers
    // fetched earlier stay current.
    t_pxm_functor_interface *first = interface_of(c);
    ASSERT_EQ(pxm_functor_setup_class(c, "othercat", name.c_str()), PXM_ERR_NONE);
    EXPECT_EQ(interface_of(c), first);
    t_pxm_linklist *cats = pxm_functor_getcategorylist(c);
    ASSERT_NE(cats, nullptr);
    // Asserted before the entries are read by index. Categories stand in the order in which they
    // were added.
    ASSERT_EQ(pxm_linklist_getsize(cats), 2);
    EXPECT_EQ(pxm_linklist_getindex(cats, 0), gensym("testcat"));
    EXPECT_EQ(pxm_linklist_getindex(cats, 1), gensym("othercat"));
    EXPECT_EQ(lookup("othercat", name.c_str()), c);
    // The second set-up files no new key: the class is found in "othercat" by its short name, but
    // "othercat." with the name leads nowhere.
    EXPECT_EQ(lookup(nullptr, ("othercat." + name).c_str()), nullptr);
    EXPECT_EQ(pxm_functor_getcategorylist(nullptr), nullptr);
}

TEST_F(FunctorTest, ASecondClassOfATakenShortNameIsFiledUnderItsJoinedKey) {
    t_class *c = test_class(true);
    ASSERT_NE(c, nullptr);
    // The class's own name serves as the category, so the joined key is unique even though the
    // short name "gradient" already belongs to the noise.
    ASSERT_EQ(pxm_functor_setup_class(c, class_nameget(c)->name, "gradient"), PXM_ERR_NONE);
    // The first class to take a short name keeps it.
    EXPECT_EQ(class_name(lookup(nullptr, "gradient")), "pxm_functor_noise_gradient");
    EXPECT_EQ(lookup(nullptr, (std::string(class_nameget(c)->name) + ".gradient").c_str()), c);
    // Losing the short name does not stop the rest of the set-up; the interface is still stored.
    EXPECT_NE(interface_of(c), nullptr);
}

TEST_F(FunctorTest, AJoinedKeyLongerThan255CharactersIsRefused) {
    t_class *c = test_class(true);
    ASSERT_NE(c, nullptr);
    std::string category = class_nameget(c)->name;  // a key of its own on every run
    // Pads the unique name to exactly 200 characters. The number stays at the front, so the
    // padding does not make two categories equal.
    category.resize(200, 'c');
    const std::string fits(54, 'n');  // 200 + 1 + 54 = 255 characters
    // One character more than fits: 200 + 1 + 55 = 256.
    const std::string too_long(55, 'n');
    // Collects what is posted while the call runs; the refusal must post exactly one line.
    std::vector<std::string> lines = posts_of([&] {
        EXPECT_EQ(pxm_functor_setup_class(c, category.c_str(), too_long.c_str()), PXM_ERR_GENERIC);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("longer than 255 characters"), std::string::npos) << lines[0];
    // Nothing was done: no category, no interface, nothing filed under the cut key.
    EXPECT_EQ(pxm_functor_getcategorylist(c), nullptr);
    EXPECT_EQ(interface_of(c), nullptr);
    // The short name by itself is not too long, but it must not be filed either when the joined
    // key is refused.
    EXPECT_EQ(lookup(nullptr, too_long.c_str()), nullptr);
    // The refused key cut to 255 characters would be exactly this one, the category, a dot and 54
    // times n, so a truncated entry would be found here.
    EXPECT_EQ(lookup(nullptr, (category + "." + fits).c_str()), nullptr);

    // The same class can be set up afterwards, because the refusal left nothing on it that would
    // make this count as a second set-up.
    ASSERT_EQ(pxm_functor_setup_class(c, category.c_str(), fits.c_str()), PXM_ERR_NONE);
    EXPECT_EQ(lookup(nullptr, (category + "." + fits).c_str()), c);
    EXPECT_EQ(pxm_functor_setup_class(nullptr, "a", "b"), PXM_ERR_INVALID_PTR);
}

// "eval" through the runtime, as a patcher box would send it.
float eval_message(void *x, const char *selector, std::vector<t_atom> atoms) {
    t_atom result;
    // The call itself must return 0; the value comes back through the result atom, which is
    // checked to be a float before it is read.
    EXPECT_EQ(object_method_typed(x, gensym(selector), static_cast<long>(atoms.size()), atoms.data(), &result), 0);
    EXPECT_EQ(result.a_type, A_FLOAT);
    return atom_getfloat(&result);
}

TEST_F(FunctorTest, EvalUsesTheFirst256AtomsAndCountsNonNumbersAsZero) {
    Functor step = make("step");  // 1 from 1.0 up: the product is 1 only while every input is
    // Integer atoms, which must count as numbers just as floats do.
    std::vector<t_atom> atoms(300, lng(1));
    // Everything from the 257th atom on is 0, so reading a single one of them would turn the
    // product into 0.
    for (size_t i = 256; i < atoms.size(); ++i) atoms[i] = num(0.0);
    EXPECT_EQ(eval_message(step.get(), "eval", atoms), 1.0f);
    // Index 255 is the last one used. 0.5 lies below the threshold of 1, so its factor and with it
    // the product become 0, which shows that the limit is not lower than 256.
    atoms[255] = num(0.5);
    EXPECT_EQ(eval_message(step.get(), "evaluate", atoms), 0.0f);

    Functor solarize = make("solarize");  // 2 |x - 0.5|: 1 at 0, 0 at 0.5
    // The word counts as 0: 2 |0 - 0.5| = 1. Skipping it would leave no atoms, which gives the
    // same answer.
    EXPECT_EQ(eval_message(solarize.get(), "eval", {sym("word")}), 1.0f);
    EXPECT_EQ(eval_message(solarize.get(), "eval", {num(0.5)}), 0.0f);
    // The factors are multiplied: 2 |1 - 0.5| = 1 and 2 |0.75 - 0.5| = 0.5.
    EXPECT_EQ(eval_message(solarize.get(), "eval", {lng(1), num(0.75)}), 0.5f);
    // No atoms: the one coordinate 0; a count without atoms reads nothing.
    EXPECT_EQ(eval_message(solarize.get(), "eval", {}), 1.0f);
    t_atom result;
    // Called directly, so that a count of 300 can be paired with a null pointer. The answer is
    // again the value at 0.
    pxm_functor_class_eval(solarize.get(), gensym("eval"), 300, nullptr, &result);
    EXPECT_EQ(atom_getfloat(&result), 1.0f);
}

TEST_F(FunctorTest, SetattrSetsAnAttributeByName) {
    Functor step = make("step");
    // The first atom names the attribute and the rest are its value.
    EXPECT_EQ(setattr(step.get(), {sym("threshold"), num(0.25)}), PXM_ERR_NONE);
    EXPECT_DOUBLE_EQ(getf(step.get(), "threshold"), 0.25);
    // 0.3 is above the new threshold but below the initial 1.0, so the result shows that the
    // evaluator uses the value just set.
    EXPECT_DOUBLE_EQ(step.f64({0.3}), 1.0);
    // The same through the message.
    std::vector<t_atom> atoms{sym("threshold"), num(0.5)};
    // The message is sent with no place for a result, and its success is seen in the return value.
    EXPECT_EQ(object_method_typed(step.get(), gensym("setattr"), 2, atoms.data(), nullptr), 0);
    EXPECT_DOUBLE_EQ(getf(step.get(), "threshold"), 0.5);
}

TEST_F(FunctorTest, SetattrRefusesAFirstAtomThatIsNoName) {
    Functor step = make("step");
    // Among them a number in front of an otherwise fitting value, an integer alone, and no atoms
    // at all.
    const std::vector<std::vector<t_atom>> refused{
        {num(3.0), num(0.25)}, {lng(1)}, {}, {sym("")}};
    for (const auto &atoms : refused) EXPECT_EQ(setattr(step.get(), atoms), PXM_ERR_GENERIC);
    // A count of 2 without atoms is refused before anything is read.
    EXPECT_EQ(pxm_functor_setattr(step.get(), gensym("setattr"), 2, nullptr), PXM_ERR_GENERIC);
    // Still the initial threshold, so none of the refused calls, not even the one carrying 0.25,
    // changed it.
    EXPECT_DOUBLE_EQ(getf(step.get(), "threshold"), 1.0);
    // An attribute the functor does not have.
    EXPECT_NE(setattr(step.get(), {sym("nosuch"), num(1)}), PXM_ERR_NONE);
}

}  // namespace
