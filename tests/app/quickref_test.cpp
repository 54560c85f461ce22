// The quick reference of a class: which methods an object shows, in which order, under the
// documentation records the class keeps for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "app/quickref.h"

namespace {

// Builds one class that has a method for each rule of the quick reference, marks some of those
// methods through their documentation records, and asks rux::quickref_collectmethods which ones an
// object shows. What depends on the object, its help name and its number of signal inlets, comes
// from the fields of t_documented through "helpname" and "nsiginlets". The collect and has helpers
// turn the resulting list into names and look one up. The last test applies the same call to the
// real control object.
struct t_documented {
    t_object ob;
    const char *help;  // the answer to "helpname", none when null
    // Zero, the default in Object, is what makes "signal" disappear from the list.
    long siginlets;
};

void *nothing(t_documented *) { return nullptr; }
void *helpname(t_documented *x, char *buffer) {
    // With no help name the buffer stays as the caller passed it.
    if (x->help) std::strcpy(buffer, x->help);
    return nullptr;
}
// The count travels inside the pointer-sized return value; it is not an address to follow.
void *nsiginlets(t_documented *x) { return reinterpret_cast<void *>(x->siginlets); }

t_method M(void *(*f)(t_documented *)) { return reinterpret_cast<t_method>(f); }

// Every method of the class; "secret" is hidden for the help names "first" to "thirty-second"
// of its record, "late" only for the thirty-third, which no one reads.
t_class *documented_class() {
    // Built once and shared by all the tests, so the marks below are added a single time and must
    // suit every case.
    static t_class *c = [] {
        t_class *k = class_new("quickreftest_documented", nullptr, nullptr, sizeof(t_documented), nullptr, 0);
        for (const char *s : {"list", "bang", "set", "anything", "signal", "help", "assist", "importattrs",
                              "secret", "late", "old", "clear", "summary", "draw"})
            class_addmethod(k, M(nothing), s, A_GIMME, 0);
        // A_CANT methods cannot be called by a message. They are hidden unless the UI events flag
        // is given, and some of them even then.
        for (const char *s : {"mousedown", "mouseup", "dblclick", "paint", "describe"})
            class_addmethod(k, M(nothing), s, A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(helpname), "helpname", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(nsiginlets), "nsiginlets", A_CANT, 0);
        std::string names;
        // Each name ends with a space, so "help33" appended below becomes the thirty-third word
        // and falls just past the last one that is read.
        for (int i = 1; i <= 32; ++i) names += "help" + std::to_string(i) + " ";
        // The record hangs on the method's own object, so the method must have been added before
        // it can be marked. Here "secret" is hidden from objects whose help name is "help7" or
        // "otherhelp".
        object_addattr_parse(class_getmethod_object(k, gensym("secret")), "undocumentedfor", gensym("atom"), 0,
                             "help7 otherhelp");
        object_addattr_parse(class_getmethod_object(k, gensym("late")), "undocumentedfor", gensym("atom"), 0,
                             (names + "help33").c_str());
        object_addattr_parse(class_getmethod_object(k, gensym("old")), "obsolete", gensym("long"), 0, "1");
        object_addattr_parse(class_getmethod_object(k, gensym("mouseup")), "undocumented", gensym("long"), 0, "1");
        object_addattr_parse(class_getmethod_object(k, gensym("describe")), "documentable", gensym("long"), 0, "1");
        return k;
    }();
    return c;
}

struct Object {
    explicit Object(const char *help = nullptr, long siginlets = 0) {
        x = static_cast<t_documented *>(object_alloc(documented_class()));
        // Only the pointer is kept, so the string must outlive the object; the tests pass
        // literals.
        x->help = help;
        x->siginlets = siginlets;
    }
    ~Object() { object_free(x); }
    t_object *ob() { return &x->ob; }
    t_documented *x;
};

std::vector<std::string> collect(t_object *x, long flags) {
    t_class *c = documented_class();
    // Starts null and is filled in by the call. The list then belongs to this function, which
    // copies the names out before freeing it.
    t_linklist *list = nullptr;
    EXPECT_EQ(rux::quickref_collectmethods(c->messlist, c->messcount, c, x, &list, flags), 0);
    std::vector<std::string> out;
    for (long i = 0; i < linklist_getsize(list); ++i)
        out.push_back(static_cast<t_messlist *>(linklist_getindex(list, i))->sym->name);
    object_free(list);
    return out;
}

bool has(const std::vector<std::string> &v, const char *s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(Quickref, TheShownMethodsComeInTheirOrder) {
    Object plain("plain");
    // "bang", "list" and "anything" come first although "list" was added before "bang"; the rest
    // follow alphabetically. "old", "help" and "signal" are missing because they are obsolete,
    // dropped by the strict flag, and without signal inlets.
    EXPECT_EQ(collect(plain.ob(), rux::kQuickrefStrict | rux::kQuickrefKeepDraw),
              (std::vector<std::string>{"bang", "list", "anything", "clear", "draw", "late", "secret", "set",
                                        "summary"}));
}

TEST(Quickref, WhatEachRuleHides) {
    // Four objects of one class that differ only in help name or signal inlets, so a difference
    // between two cases with equal flags comes from the object.
    Object plain("plain"), help7("help7"), help33("help33"), signals("plain", 2);
    const long kStrict = rux::kQuickrefStrict;
    const struct Case {
        const char *what;
        // A reference, because Object frees its instance in its destructor and a copy would free
        // it a second time.
        Object &object;
        long flags;
        const char *selector;
        bool shown;
    } cases[] = {
        {"help name among undocumentedfor", help7, kStrict, "secret", false},
        {"another help name", plain, kStrict, "secret", true},
        {"the 33rd help name is not read", help33, kStrict, "late", true},
        {"obsolete", plain, 0, "old", false},
        {"signal without signal inlets", plain, 0, "signal", false},
        {"signal with signal inlets", signals, 0, "signal", true},
        {"help without the strict flag", plain, 0, "help", true},
        {"help with the strict flag", plain, kStrict, "help", false},
        {"plumbing", plain, 0, "assist", false},
        {"importattrs", plain, rux::kQuickrefUIEvents, "importattrs", false},
        {"an event without 0x4", plain, 0, "mousedown", false},
        {"an event with 0x4", plain, rux::kQuickrefUIEvents, "mousedown", true},
        {"a hidden event with 0x4", plain, rux::kQuickrefUIEvents, "mouseup", false},
        {"a documentable uncallable method", plain, rux::kQuickrefUIEvents, "describe", true},
        {"an undocumented uncallable method", plain, rux::kQuickrefUIEvents, "paint", false},
        {"a matrix object's own message", plain, rux::kQuickrefMatrix, "summary", false},
        {"clear of an operator", plain, rux::kQuickrefMatrix | rux::kQuickrefHideMop, "clear", false},
        {"clear of an operator, kept", plain, rux::kQuickrefMatrix | rux::kQuickrefHideMop | rux::kQuickrefKeepDraw,
         "clear", true},
        {"draw of a 3-D object", plain, rux::kQuickrefMatrix | rux::kQuickrefHide3D, "draw", false},
        {"draw without the matrix flag", plain, rux::kQuickrefHide3D, "draw", true},
    };
    // Each case collects afresh with its own flags and looks at one selector. Many cases come in
    // pairs with one thing changed: "mousedown" is hidden with flags 0 and shown with
    // kQuickrefUIEvents.
    for (const Case &c : cases) EXPECT_EQ(has(collect(c.object.ob(), c.flags), c.selector), c.shown) << c.what;
}

TEST(Quickref, ASelectorIsListedOnceAndNothingWithoutAList) {
    Object plain("plain");
    t_class *c = documented_class();
    t_messlist bang{};
    // Begins at 1, leaving out the first entry, and stops at the count or at an entry without a
    // symbol, whichever comes first.
    for (long i = 1; i < c->messcount && c->messlist[i].sym; ++i)
        if (c->messlist[i].sym == gensym("bang")) bang = c->messlist[i];
    // The class's first entry, "bang" twice, then an empty entry to end the list. The expected
    // size of 1 shows that the repeat is dropped and that neither the first nor the last entry is
    // listed.
    t_messlist doubled[4] = {c->messlist[0], bang, bang, {}};
    t_linklist *list = nullptr;
    ASSERT_EQ(rux::quickref_collectmethods(doubled, 4, c, plain.ob(), &list, 0), 0);
    EXPECT_EQ(linklist_getsize(list), 1);
    object_free(list);
    // A missing message list, a count of zero and no place for the result are each refused with
    // -1.
    EXPECT_EQ(rux::quickref_collectmethods(nullptr, 4, c, plain.ob(), &list, 0), -1);
    EXPECT_EQ(rux::quickref_collectmethods(doubled, 0, c, plain.ob(), &list, 0), -1);
    EXPECT_EQ(rux::quickref_collectmethods(doubled, 4, c, plain.ob(), nullptr, 0), -1);
    // Without an object only the callable methods' rules lack their object: none is shown.
    list = nullptr;
    // A missing object is not an error: the call still answers 0, with an empty list.
    EXPECT_EQ(rux::quickref_collectmethods(c->messlist, c->messcount, c, nullptr, &list, 0), 0);
    EXPECT_EQ(linklist_getsize(list), 0);
    object_free(list);
    EXPECT_EQ(rux::classname_getpxmgroup(plain.ob()), nullptr);
}

// The control object's public messages are its quick reference; the others are undocumented.
TEST(Quickref, TheControlObjectShowsItsDocumentedMessages) {
    // The local name does not hide the namespace in the call below, since a name before :: is
    // looked up only among namespaces, types and templates.
    auto *rux = static_cast<t_object *>(gensym("rux")->thing);
    t_class *c = object_class(rux);
    t_linklist *list = nullptr;
    ASSERT_EQ(rux::quickref_collectmethods(c->messlist, c->messcount, c, rux, &list, 9), 0);
    std::vector<std::string> names;
    for (long i = 0; i < linklist_getsize(list); ++i)
        names.push_back(static_cast<t_messlist *>(linklist_getindex(list, i))->sym->name);
    object_free(list);
    EXPECT_TRUE(has(names, "getsleep"));
    EXPECT_TRUE(has(names, "hidecursor"));
    EXPECT_FALSE(has(names, "quitnow"));
    EXPECT_FALSE(has(names, "updatecommand"));
    EXPECT_TRUE(has(names, "dspstatus")) << "it carries no undocumented mark at all";
}

}  // namespace
