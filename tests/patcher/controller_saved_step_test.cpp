// The patcher's unsaved-changes mark follows its undo history: undo and redo move away from the
// step the file holds and back to it, a save moves that step, a new edit after undoing past it
// leaves it behind; changes undo does not take back keep the mark until the next save; a
// subpatcher saved inside its document marks the document while it differs.
#include "loaded_patchers.h"
#include "patcher_test_util.h"

#include <string>
#include <vector>

#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_dirty.h"
#include "patcher/editing/jpatchercontroller.h"

namespace {

using rux::t_jpatcher;
using ruxtest::line_json;
using ruxtest::newobj_json;

class SavedStep : public ruxtest::LoadedPatchers {
protected:
    static void SetUpTestSuite() { ruxtest::read_transaction_names(); }

    t_jpatcher *chain() {
        return build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 60),
                     line_json("a", 0, "b", 0));
    }
    // A document holding [p s] with a probe x inside, and a probe a of its own.
    t_jpatcher *document() {
        const std::string inner = "{\"boxes\":[" + newobj_json("x", "lprobe x") + "]}";
        return build(newobj_json("a", "lprobe a") + ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\","
                     "\"text\":\"p s\",\"patching_rect\":[100,10,60,20],\"patcher\":" + inner + "}}");
    }
    static t_jpatcher *sub(t_jpatcher *p) {
        return reinterpret_cast<t_jpatcher *>(rux::jpatcher_boxwithid(p, gensym("s"))->object);
    }
    static long call(t_jpatcher *p, const char *message, std::vector<t_atom> av = {}) {
        return reinterpret_cast<intptr_t>(
            object_method(p->controller, gensym(message), gensym(message), static_cast<long>(av.size()), av.data()));
    }
    static long send(t_jpatcher *p, const char *message) {
        return reinterpret_cast<intptr_t>(object_method(p->controller, gensym(message)));
    }
    static long move(t_jpatcher *p, const char *id) {
        return call(p, "moveboxes", {ruxtest::S("patching_rect"), ruxtest::F(20), ruxtest::F(0), ruxtest::S(id)});
    }
    // What the window of a save does once the file is written.
    static void save(t_jpatcher *p) { rux::jpatcher_documentsaved(reinterpret_cast<t_object *>(p)); }
    static bool dirty(t_jpatcher *p) { return object_attr_getlong(p, gensym("dirty")) != 0; }
};

// Steps: m a move, s a save, u undo, r redo, d "dirty" (a change undo does not take back), c
// "clean". After each step the patcher is marked ('*') or not ('-').
struct Sequence {
    const char *what;
    const char *steps;
    const char *marks;
};

TEST_F(SavedStep, TheMarkSaysWhetherTheHistoryStandsAtTheSavedStep) {
    const Sequence cases[] = {
        {"undo past a save", "msu", "*-*"},
        {"two moves, save, two undos", "mmsuu", "**-**"},
        {"redo forward to the saved step", "msur", "*-*-"},
        {"undo and redo back to the step read from the file", "mur", "*-*"},
        {"two saves: only the step saved last is clean", "msmsuurr", "*-*-***-"},
        {"a save after an undo moves the step", "mmusrur", "***-*-*"},
        {"an edit after undoing past the save leaves the step behind", "msumur", "*-****"},
        {"a change undo does not take back stays until the save", "msduru", "*-****"},
        {"clean makes the present step the saved one", "mmcuur", "**-***"},
        {"an edit after a save at an undone step keeps that step", "mmusmu", "***-*-"},
    };
    for (const Sequence &c : cases) {
        SCOPED_TRACE(c.what);
        t_jpatcher *p = chain();
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(dirty(p));
        std::string marks;
        for (const char *step = c.steps; *step; ++step) {
            switch (*step) {
            case 'm': ASSERT_EQ(move(p, "a"), 0); break;
            case 's': save(p); break;
            case 'u': ASSERT_EQ(send(p, "undo"), 0); break;
            case 'r': ASSERT_EQ(send(p, "redo"), 0); break;
            case 'd': object_method(p, gensym("dirty")); break;
            case 'c': object_method(p, gensym("clean")); break;
            }
            marks += dirty(p) ? '*' : '-';
        }
        EXPECT_EQ(marks, c.marks) << c.steps;
    }
}

// Steps as above, in the subpatcher (m, u, r) or the document (s, and M a move of its own box):
// the marks of the subpatcher and of the document after each step.
struct Nested {
    const char *what;
    const char *steps;
    const char *submarks;
    const char *docmarks;
};

TEST_F(SavedStep, ASubpatcherMarksItsDocumentWhileItDiffersFromTheFile) {
    const Nested cases[] = {
        {"undo in the subpatcher past the document's save", "msu", "*-*", "*-*"},
        {"redo in the subpatcher back to the saved step", "msur", "*-*-", "*-*-"},
        {"undone in the subpatcher before any save", "mu", "*-", "*-"},
        {"the document's own edit keeps it marked", "Mmu", "-*-", "***"},
        {"the document saved after an undo in the subpatcher", "mMusr", "**--*", "***-*"},
    };
    for (const Nested &c : cases) {
        SCOPED_TRACE(c.what);
        t_jpatcher *p = document();
        ASSERT_NE(p, nullptr);
        t_jpatcher *s = sub(p);
        ASSERT_NE(s, nullptr);
        std::string submarks, docmarks;
        for (const char *step = c.steps; *step; ++step) {
            switch (*step) {
            case 'm': ASSERT_EQ(move(s, "x"), 0); break;
            case 'M': ASSERT_EQ(move(p, "a"), 0); break;
            case 's': save(s); break;  // saved from the subpatcher's window: the whole document
            case 'u': ASSERT_EQ(send(s, "undo"), 0); break;
            case 'r': ASSERT_EQ(send(s, "redo"), 0); break;
            }
            submarks += dirty(s) ? '*' : '-';
            docmarks += dirty(p) ? '*' : '-';
        }
        EXPECT_EQ(submarks, c.submarks) << c.steps;
        EXPECT_EQ(docmarks, c.docmarks) << c.steps;
    }
}

// The copy of a box holding a subpatcher is written as a save writes it, but saves nothing: the
// subpatcher's changes still mark the document.
TEST_F(SavedStep, CopyingASubpatcherBoxLeavesItsChangesMarked) {
    t_jpatcher *p = document();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(move(sub(p), "x"), 0);
    ASSERT_TRUE(dirty(p));
    ASSERT_EQ(call(p, "copy", {ruxtest::S("s")}), 0);
    EXPECT_TRUE(dirty(sub(p)));
    EXPECT_TRUE(dirty(p));
}

// A subpatcher box deleted with changes of its own comes back by undo as it was deleted, not as
// the file holds it: the document stays marked.
TEST_F(SavedStep, UndoingTheDeletionOfAChangedSubpatcherLeavesTheDocumentMarked) {
    t_jpatcher *p = document();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(move(sub(p), "x"), 0);
    ASSERT_EQ(call(p, "removeobjects", {ruxtest::S("s")}), 0);
    ASSERT_EQ(send(p, "undo"), 0);
    ASSERT_NE(rux::jpatcher_boxwithid(p, gensym("s")), nullptr);
    EXPECT_TRUE(dirty(p));
    // Saved, the document is clean again, the subpatcher with it.
    save(p);
    EXPECT_FALSE(dirty(p));
    EXPECT_FALSE(dirty(sub(p)));
}

}  // namespace
