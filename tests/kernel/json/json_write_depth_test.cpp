// A dictionary nested deeper than the JSON reader takes is never written to a file: a document
// saved so could not be opened again. The file keeps what it held, and the console says why.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "kernel/json/json.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path_test_util.h"

namespace {

// A dictionary holding a chain of `levels` dictionaries and arrays, counting itself.
t_dictionary *nested(int levels) {
    t_dictionary *top = dictionary_new();
    t_dictionary *d = top;
    for (int i = 1; i < levels; ++i) {
        t_dictionary *inner = dictionary_new();
        dictionary_appenddictionary(d, gensym("a"), reinterpret_cast<t_object *>(inner));
        d = inner;
    }
    dictionary_appendlong(d, gensym("n"), 7);
    return top;
}

TEST(JsonWriteDepth, WhatTheReaderWouldRefuseIsNotWritten) {
    ruxtest::TempTree tree;
    tree.file("deep.json", "kept");
    t_dictionary *too_deep = nested(rux::kJsonMaxDepth + 1);
    ruxtest::ConsoleCapture console;
    EXPECT_NE(dictionary_write(too_deep, "deep.json", tree.id()), 0);
    EXPECT_EQ(ruxtest::read_all(tree.at("deep.json")), "kept");
    bool told = false;
    for (const std::string &l : console.lines()) told |= l.find("deep.json not written") != std::string::npos;
    EXPECT_TRUE(told);
    object_free(too_deep);

    // At the bound it is written, and reads back.
    t_dictionary *deepest = nested(rux::kJsonMaxDepth);
    ASSERT_EQ(dictionary_write(deepest, "deep.json", tree.id()), 0);
    object_free(deepest);
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("deep.json", tree.id(), &back), 0);
    ASSERT_NE(back, nullptr);
    object_free(back);
}

}  // namespace
