// The test class of obex storage and attributes.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_typedcall.h"
#include "kernel/kernel_test_util.h"

namespace {

// Creates the obex_tester class by name and drives it with typed messages, checking its console
// and stderr reports, its return values and its attributes. The messages are sent while both
// outputs are being captured, because a report made outside the capture would be missed. A second
// test reads the attribute defaults and then replaces one through a dictionary argument.
TEST(ObexTester, ReportsWhatItReceivesAndAnswersSquares) {
    ruxtest::ConsoleCapture console;
    auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("obex_tester"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    testing::internal::CaptureStderr();
    t_atom a;
    atom_setlong(&a, 3);
    typedmess(x, gensym("int"), 1, &a);
    typedmess(x, gensym("bang"), 0, nullptr);
    typedmess(x, gensym("whatever"), 1, &a);
    std::string debugger = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(console.contains("obex tester int 3"));
    EXPECT_TRUE(console.contains("obex tester bang"));
    EXPECT_TRUE(console.contains("obex tester anything: whatever"));
    EXPECT_NE(debugger.find("obex tester int 3\n"), std::string::npos);
    t_atom rv;
    atom_setlong(&a, 7);
    // The answer is the square, so 7 gives 49; the call without an argument further down gives -1.
    EXPECT_EQ(object_method_typed(x, gensym("gimmeback"), 1, &a, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 49);
    object_method_typed(x, gensym("gimmeback"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
    object_free(x);
}

TEST(ObexTester, AttributesHaveDefaultsAndTakeDictionaryValues) {
    auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("obex_tester"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("attrint")), 42);
    EXPECT_EQ(object_attr_getsym(x, gensym("attrsym")), gensym("hello"));
    object_free(x);

    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("attrint"), 5);
    t_atom a;
    atom_setobj(&a, d);
    // The entry in the dictionary takes the place of the default, so attrint reads 5 instead of
    // 42.
    auto *y = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("obex_tester"), 1, &a));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_attr_getlong(y, gensym("attrint")), 5);
    object_free(y);
    // The new object does not take over the dictionary, so the test frees it itself.
    object_free(d);
}

}  // namespace
