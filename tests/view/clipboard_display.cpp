// The clipboard through the toolkit's system clipboard of a display: patchers copied as plain or
// compressed JSON text come back whole, and text keeps its characters and its UTF-16 size.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

#include "rux_clipboard.h"
#include "rux_jpatchercontroller.h"
#include "rux_loader.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "patcher/editing/clipboard.h"
#include "patcher/document/jpatcher.h"

namespace {

// Methods sent by name answer through a pointer-sized value. Going through intptr_t reads that
// value back as the number it carries, such as 0 for success or 12 for a size.
long answer_of(void *v) { return static_cast<long>(reinterpret_cast<intptr_t>(v)); }

TEST(SystemClipboard, CopiedPatchersComeBackThroughTheDisplay) {
    ruxtest::probe_class();
    const std::string json = ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," +
                                                       ruxtest::newobj_json("b", "lprobe b", 10, 60),
                                                   ruxtest::line_json("a", 0, "b", 0));
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    t_atom ids[2];
    atom_setsym(ids, gensym("a"));
    atom_setsym(ids + 1, gensym("b"));
    // Both rounds copy "a" and "b" out of the same patcher and paste back into it, so the size is
    // taken anew in each round instead of being compared with a fixed number.
    for (long compressed : {0L, 1L}) {
        ASSERT_EQ(jpatchercontroller_copy(p->controller, 2, ids, compressed), 0);
        const std::string held = juce::SystemClipboard::getTextFromClipboard().toStdString();
        EXPECT_EQ(held.find("----------begin_rux5_patcher----------") != std::string::npos, compressed == 1) << held;
        EXPECT_EQ(clipboard_getdatatypes(), 1 | 4);
        const long before = linklist_getsize(p->boxes);
        ASSERT_EQ(jpatchercontroller_paste(p->controller), 0);
        EXPECT_EQ(linklist_getsize(p->boxes), before + 2);
    }
    // One line came with the JSON and each of the two pastes brought its own copy: 1 + 2 = 3.
    EXPECT_EQ(linklist_getsize(p->lines), 3);
    freeobject(p);
}

TEST(SystemClipboard, TextKeepsItsCharacters) {
    t_object *x = rux::clipboard_make();
    ASSERT_NE(x, nullptr);
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8. In UTF-16 they take 1 + 1 + 1 + 2 = 5
    // units, the last being a surrogate pair, so 10 bytes, and a 2-byte terminator makes the 12
    // expected below.
    const char *text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5";
    ASSERT_EQ(answer_of(object_method(x, gensym("setdata"), reinterpret_cast<void *>(0), reinterpret_cast<void *>(1), text)), 0);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), juce::String::fromUTF8(text));
    EXPECT_EQ(answer_of(object_method(x, gensym("getdatasize"), reinterpret_cast<void *>(1))), 12);
    // The handle starts with no bytes, so "getdata" has to grow it. Growing may move the block,
    // which is why *h is read only after the call.
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(answer_of(object_method(x, gensym("getdata"), h, reinterpret_cast<void *>(1))), 0);
    EXPECT_STREQ(*h, text);
    sysmem_freehandle(h);
    object_free(x);
}

}  // namespace
