// The sample patcher's boxes were laid out for their texts at the font size the file gives:
// each text fits its box on one line, as the document was laid out.
#include <gtest/gtest.h>

#include <string>

#include "rux_jtextlayout.h"
#include "rux_textfield.h"
#include "window/hello_loaded.h"

namespace {

using namespace windowtest;

TEST(HelloText, EveryBoxTextFitsItsBoxOnOneLine) {
    const PatchFile file = read_patch(hello_file());
    rux::t_jpatcher *patcher = load_hello();
    ASSERT_NE(patcher, nullptr);
    ASSERT_FALSE(file.boxes.empty());
    for (const Box &b : file.boxes) {
        t_jbox *box = rux::jpatcher_boxwithid(patcher, gensym(b.id.c_str()));
        ASSERT_NE(box, nullptr) << b.id;
        ASSERT_NE(box->textfield, nullptr) << b.id;
        t_jtextlayout *layout = nullptr;
        object_method(box->textfield, gensym("newtextlayout"), nullptr, &layout);
        ASSERT_NE(layout, nullptr) << b.id;
        double width = 0, height = 0;
        long lines = 0;
        jtextlayout_measure(layout, 0, -1, 0, &width, &height, &lines);
        jtextlayout_destroy(layout);
        double left = 0, top = 0, right = 0, bottom = 0;
        textfield_get_textmargins(box->textfield, &left, &top, &right, &bottom);
        EXPECT_EQ(lines, 1) << b.id << " wraps in its " << b.rect.width << "-pixel box";
        EXPECT_LE(width, b.rect.width - left - right) << b.id;
    }
    freeobject(&patcher->ob);
}

}  // namespace
