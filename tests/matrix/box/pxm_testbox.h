// A matrix operator library class of two inputs and two outputs and the box class that wraps
// it, shared by the library-core tests and the test plug-in. "matrix_calc" adds input 2 to
// input 1 cell by cell into "out" (char cells only; other types fail with a type mismatch) and
// copies input 1 into "out2".
#pragma once

#include <string>
#include <vector>

#include "pxm_wrapper.h"

namespace pxmtest {

// What the test classes saw: one line per call ("calc", "tick 3", "later 1", "poke 2 <box>"...).
std::vector<std::string> &box_log();

// The library class "pxm_testop" (registered once) and its box class, defined inside an open
// class definition with the given wrap flags.
void testop_register();
void testbox_define(long wrapflags);
// The box class's handle (the plug-in defines one class, the core tests two).
t_classhandle *testbox_handle(long wrapflags);

// A new box of the class defined with `wrapflags`, from creation arguments.
void *testbox_new(long wrapflags, short ac, t_atom *av);
void testbox_free(void *box);

// The library object's "foo" attribute, and how many calculations it ran.
long testop_calcs();

}  // namespace pxmtest
