// Symbol objects and their list test.
#include <gtest/gtest.h>

#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_symobject.h"

namespace {

// Checks the small object that carries one symbol, and the match function that finds such an
// object by its symbol in a linked list. A null symbol is stored as the empty symbol, so sym can
// be compared without a null check.
TEST(SymObject, CarriesItsSymbolAndTwoEmptyWords) {
    t_symobject *a = symobject_new(gensym("alpha"));
    t_symobject *none = symobject_new(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(a->sym, gensym("alpha"));
    EXPECT_EQ(none->sym, gensym(""));
    EXPECT_EQ(a->data1, nullptr);
    EXPECT_EQ(a->data2, nullptr);
    EXPECT_EQ(object_classname(a), gensym("symobject"));
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("symobject")), nullptr);
    freeobject(a);
    freeobject(none);
}

TEST(SymObject, FindsItsSymbolInAList) {
    t_linklist *list = linklist_new();
    for (const char *s : {"red", "green", "blue"}) linklist_append(list, symobject_new(gensym(s)));
    void *found = nullptr;
    // The result is the position in the list: green is second, so 1. The object itself arrives
    // through found.
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("green")), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<t_symobject *>(found)->sym, gensym("green"));
    found = nullptr;
    // A miss answers -1 and leaves found null.
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("violet")), -1);
    EXPECT_EQ(found, nullptr);
    freeobject(list);
}

}  // namespace
