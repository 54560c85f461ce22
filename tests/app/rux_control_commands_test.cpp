// The key-command definitions of the control object: "definecommand" stores an atom block under
// a context and a name, "lookupcommand" answers it.
#include <gtest/gtest.h>

#include "rux.h"
#include "app/control/rux_control_methods.h"

namespace {

// Sends "definecommand" and "lookupcommand" to the control object bound to the symbol "rux" and
// inspects the atom block that comes back. Both messages take the name first and the context
// second; a definition adds a selector and its arguments. The stored commands belong to that one
// shared object and stay from test to test, so each test uses names of its own.
t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

t_atom lookup(const char *name, const char *context) {
    t_atom av[2], rv;
    atom_setsym(av, gensym(name));
    atom_setsym(av + 1, gensym(context));
    // Preset to a number, so a lookup that wrote nothing could not pass for a symbol or an object.
    atom_setlong(&rv, 99);
    object_method_typed(rux_object(), gensym("lookupcommand"), 2, av, &rv);
    return rv;
}

TEST(RuxControlCommands, DefineStoresCountZeroSelectorAndArguments) {
    ASSERT_NE(rux_object(), nullptr);
    t_atom av[5];
    atom_setsym(av, gensym("cmdtest_k"));
    atom_setsym(av + 1, gensym("cmdtest_ctx"));
    atom_setsym(av + 2, gensym("set"));
    atom_setlong(av + 3, 3);
    atom_setfloat(av + 4, 4.5);
    object_method_typed(rux_object(), gensym("definecommand"), 5, av, nullptr);
    t_atom rv = lookup("cmdtest_k", "cmdtest_ctx");
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    // The answer is typed as an object but points at an array of atoms, hence the cast.
    auto *block = reinterpret_cast<t_atom *>(atom_getobj(&rv));
    ASSERT_NE(block, nullptr);
    // The first atom counts the arguments after the selector, here 3 and 4.5, so the block is five
    // atoms long: count, zero, selector and two arguments.
    EXPECT_EQ(atom_getlong(block), 2);
    EXPECT_EQ(atom_getlong(block + 1), 0);
    EXPECT_EQ(atom_getsym(block + 2), gensym("set"));
    EXPECT_EQ(atom_getlong(block + 3), 3);
    EXPECT_DOUBLE_EQ(atom_getfloat(block + 4), 4.5);
    // Swapped context and name find nothing.
    rv = lookup("cmdtest_ctx", "cmdtest_k");
    EXPECT_EQ(atom_gettype(&rv), A_SYM);
    EXPECT_EQ(atom_getsym(&rv), gensym(""));
}

TEST(RuxControlCommands, RedefiningReplacesAndShortMessagesStoreNothing) {
    t_atom av[3];
    atom_setsym(av, gensym("cmdtest_r"));
    atom_setsym(av + 1, gensym("cmdtest_ctx"));
    atom_setsym(av + 2, gensym("first"));
    object_method_typed(rux_object(), gensym("definecommand"), 3, av, nullptr);
    atom_setsym(av + 2, gensym("second"));
    object_method_typed(rux_object(), gensym("definecommand"), 3, av, nullptr);
    t_atom rv = lookup("cmdtest_r", "cmdtest_ctx");
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    auto *block = reinterpret_cast<t_atom *>(atom_getobj(&rv));
    // No arguments follow the selector, so the count is 0 and the block ends with the selector at
    // index 2.
    EXPECT_EQ(atom_getlong(block), 0);
    EXPECT_EQ(atom_getsym(block + 2), gensym("second"));

    atom_setsym(av, gensym("cmdtest_short"));
    // The third atom still holds "second", but a count of 2 keeps it out of the message. Without a
    // selector nothing is stored.
    object_method_typed(rux_object(), gensym("definecommand"), 2, av, nullptr);
    rv = lookup("cmdtest_short", "cmdtest_ctx");
    EXPECT_EQ(atom_gettype(&rv), A_SYM);
    // Too few arguments to look up answer the empty symbol.
    t_atom one = av[0];
    // Set to a number first, so the empty symbol found below must have been written by the lookup.
    atom_setlong(&rv, 5);
    object_method_typed(rux_object(), gensym("lookupcommand"), 1, &one, &rv);
    EXPECT_EQ(atom_getsym(&rv), gensym(""));
}

TEST(RuxControlCommands, ForgettingLeavesNoCommandAndDefiningStartsAgain) {
    t_atom av[3];
    atom_setsym(av, gensym("cmdtest_f"));
    atom_setsym(av + 1, gensym("cmdtest_fctx"));
    atom_setsym(av + 2, gensym("sel"));
    object_method_typed(rux_object(), gensym("definecommand"), 3, av, nullptr);
    t_atom rv = lookup("cmdtest_f", "cmdtest_fctx");
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    rux::ctl::forgetcommands();
    // Looks the command up afresh; the block answered before forgetting is not touched again.
    rv = lookup("cmdtest_f", "cmdtest_fctx");
    EXPECT_EQ(atom_gettype(&rv), A_SYM);
    EXPECT_EQ(atom_getsym(&rv), gensym(""));
    rux::ctl::forgetcommands();  // nothing left to forget
    // The atoms are unchanged, so this is the same definition as before, now made on an emptied
    // store.
    object_method_typed(rux_object(), gensym("definecommand"), 3, av, nullptr);
    rv = lookup("cmdtest_f", "cmdtest_fctx");
    EXPECT_EQ(atom_gettype(&rv), A_OBJ);
}

}  // namespace
