// The search field box: its text goes to its clients on Return, or at every change when asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_newobject.h"
#include "rux_textfield.h"
#include "searchentry_class.h"
#include "tools/service_patcher.h"

namespace {

// The heard pointer is borrowed from the fixture, which owns the vector, so the listener must not
// outlive the test that made it.
struct t_listener {
    t_object ob;
    std::vector<std::string> *heard;
};

// The class is built and registered on the first call and kept in a static, so later tests get the
// same pointer and the name is not registered twice.
t_class *listener_class() {
    static t_class *c = [] {
        t_class *k = class_new("searchentry_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        // Only "searchtext" is recorded, and its data is read as a symbol. Other notices that
        // reach the listener are dropped, so they can't upset the expected lists.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_listener *x, t_symbol *, t_symbol *msg, void *, void *data) {
                            if (msg == gensym("searchtext")) x->heard->push_back(static_cast<t_symbol *>(data)->name);
                            return static_cast<void *>(nullptr);
                        }),
                        "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class SearchEntry : public ::testing::Test {
protected:
    void SetUp() override {
        ruxsearchentry::initclass();
        patcher = rux::service_patcher_new("@defrect 0 0 300 100 @title s");
        ASSERT_NE(patcher, nullptr);
        listener = static_cast<t_listener *>(object_alloc(listener_class()));
        listener->heard = &heard;
    }
    // The patcher goes first, with the box in it, so the listener still exists for whatever the
    // box sends while it is freed.
    void TearDown() override {
        object_free(patcher);
        object_free(listener);
    }
    // The options come last in the box text, after the fixed attributes. A null box is returned
    // without being attached, so callers assert on it before use.
    t_object *make(const char *options) {
        t_object *box = newobject_sprintf(patcher,
                                          "@ruxclass searchentry @emptytext \"Search Documentation\" @patching_rect "
                                          "1. 1. 298. 22. @fontname Arial @fontsize 11.6 %s",
                                          options);
        if (box) object_attach_byptr(listener, box);
        return box;
    }
    // This sets the whole text instead of adding to it: "tem" and then "tempo" leaves "tempo".
    void type(t_object *box, const char *text) { object_method(box, gensym("settext"), const_cast<char *>(text)); }
    void key(t_object *box, long code, long ch) {
        long mods = 0;
        object_method(box, gensym("keyfilter"), nullptr, &code, &mods, &ch);
    }

    t_object *patcher = nullptr;
    t_listener *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(SearchEntry, ReturnTellsTheTextAndRepetitiousTellsItAgain) {
    t_object *box = make("@output_on_keypress 0 @repetitious 1");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(textfield_get_emptytext(jbox_get_textfield(box))->name, "Search Documentation");
    type(box, "tem");
    type(box, "tempo");
    EXPECT_TRUE(heard.empty());
    key(box, 'a', 'a');
    // Code -4 with character 13 is Return. The 'a' key before it tells nothing, so the two entries
    // come from the two Returns.
    key(box, -4, 13);
    key(box, -4, 13);
    EXPECT_EQ(heard, (std::vector<std::string>{"tempo", "tempo"}));
}

TEST_F(SearchEntry, WithoutRepetitiousTheSameTextIsToldOnce) {
    t_object *box = make("@output_on_keypress 1 @repetitious 0");
    ASSERT_NE(box, nullptr);
    type(box, "a");
    type(box, "ab");
    // Return adds nothing here, because "ab" was already told when the text changed.
    key(box, -4, 13);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "ab"}));
}

}  // namespace
