// The patcher controller: transactions, undo and redo, and the edits it records.
#include "loaded_patchers.h"
#include "patcher_test_util.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rux_jpatchercontroller.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "rux_msgstack.h"
#include "rux_classic.h"
#include "rux_path.h"
#include "rux_string.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "kernel/objects/displayname.h"
#include "kernel/kernel_test_util.h"
#include "kernel/containers/linklist.h"
#include "kernel/messages/msgstack.h"
#include "patcher/editing/clipboard.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/editing/jpatchercontroller_internal.h"
#include "patcher/cords/jpatchline.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using rux::t_jpatcher;
using rux::t_jpatchercontroller;
using rux::t_jundo_command;
using rux::t_jundo_commandgroup;
using ruxtest::line_json;
using ruxtest::newobj_json;

// The three makers differ in atom type, and the controller's methods check it: moveboxes takes
// flt(5) as a distance but answers -1 to num(5).
t_atom sym(const char *s) { return ruxtest::S(s); }
t_atom num(long v) { return ruxtest::L(v); }
t_atom flt(double v) { return ruxtest::F(v); }

// The tests drive the controller by sending it named messages through object_method and then look
// at the patcher, its box and cord lists and the two undo stacks. An answer of 0 means the message
// was carried out and -1 that it was refused. Several tests go on to check that a refused message
// left no undo step.
class Controller : public ruxtest::LoadedPatchers {
protected:
    // The names are read once, before the first test. Without them a transaction would go by its
    // bare key, so checks for names such as "Move" or "Delete Objects" would fail.
    static void SetUpTestSuite() { ruxtest::read_transaction_names(); }
    // Probes a, b, c in a row, a -> b -> c.
    t_jpatcher *chain() {
        // The tests use these numbers directly: a stands at 10,10, b at 100,60 and c at 200,110.
        // The second cord enters c at inlet 1, so a lookup of that cord must ask for inlet 1, not
        // 0.
        return build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 60) + "," +
                         newobj_json("c", "lprobe c", 200, 110),
                     line_json("a", 0, "b", 0) + "," + line_json("b", 0, "c", 1));
    }
    static t_jpatchercontroller *ctl(t_jpatcher *p) { return reinterpret_cast<t_jpatchercontroller *>(p->controller); }
    // Looks the box up by id at each call. Undoing a removal or a retyping makes boxes anew, so
    // tests ask again after an undo rather than keep a t_jbox pointer from before it.
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    // Ids in the order of the patcher's box list, which runs from back to front: a box brought to
    // the front becomes the last entry. The boxes of chain() load as c, b, a.
    static std::vector<std::string> order(t_jpatcher *p) {
        std::vector<std::string> ids;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) ids.push_back(b->id->name);
        return ids;
    }
    // The message symbol is passed twice: the first picks the method, the second is that method's
    // own first argument, ahead of the atom count and the atoms. The list is taken by value
    // because data() must give a pointer to atoms that are not const.
    static long call(t_jpatcher *p, const char *message, std::vector<t_atom> av = {}) {
        return reinterpret_cast<intptr_t>(
            object_method(p->controller, gensym(message), gensym(message), static_cast<long>(av.size()), av.data()));
    }
    // For methods that take no arguments, such as undo, redo and endtransaction. Their integer
    // answer comes back in a pointer and is cast back here.
    static long send(t_jpatcher *p, const char *message) {
        return reinterpret_cast<intptr_t>(object_method(p->controller, gensym(message)));
    }
    // A stack without a step answers with a null name. That becomes "(none)" here, since a
    // std::string must not be built from a null pointer.
    static std::string topname(t_jpatcher *p, bool redo = false) {
        auto *s = static_cast<const char *>(object_method(p->controller, gensym(redo ? "topredoname" : "topundoname")));
        return s ? s : "(none)";
    }
    // Counts the outermost groups, so one edit counts as one step however many records or inner
    // transactions its group holds.
    static long undos(t_jpatcher *p) { return rux::jundo_commandgroup_size(ctl(p)->undo->undostack); }
    static long redos(t_jpatcher *p) { return rux::jundo_commandgroup_size(ctl(p)->undo->redostack); }
    // The result is a plain t_object because an entry of a group is either a single command or
    // another group. The caller casts it to the kind it expects.
    static t_object *item(t_jundo_commandgroup *g, long i) {
        return static_cast<t_object *>(linklist_getindex(g->commands, i));
    }
    // Builds the atoms in the order moveboxes wants them: the name of the rectangle attribute, the
    // two distances as floats, then the id of one or more boxes. An empty id list is refused with
    // -1.
    static long move(t_jpatcher *p, double dx, double dy, std::vector<const char *> ids) {
        std::vector<t_atom> av = {sym("patching_rect"), flt(dx), flt(dy)};
        for (const char *id : ids) av.push_back(sym(id));
        return call(p, "moveboxes", av);
    }
};

// ---- transactions

TEST_F(Controller, NestedTransactionsPushOneGroupHoldingTheInnerOnes) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_jpatchercontroller *x = ctl(p);
    // The first name opened becomes the outermost group, so the record made next lands in "inner",
    // the transaction opened last.
    for (const char *name : {"outer", "middle", "inner"}) object_method(x, gensym("begintransaction"), name);
    t_atom one = num(1);
    ASSERT_EQ(rux::jpatchercontroller_record(x, nullptr, nullptr, gensym("setdirty"), 1, &one), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send(p, "endtransaction"), 0);
    EXPECT_EQ(send(p, "endtransaction"), -1);  // nothing open any more
    ASSERT_EQ(undos(p), 1);
    // Only the first entry of the outer group is read, not its size, because closing the outermost
    // transaction can add a setdirty record of its own, as the next test shows.
    auto *outer = reinterpret_cast<t_jundo_commandgroup *>(item(x->undo->undostack, 0));
    EXPECT_STREQ(outer->name, "outer");
    auto *middle = reinterpret_cast<t_jundo_commandgroup *>(item(outer, 0));
    // The class is checked before the entry's name and size are read, since a plain command in
    // this place would have a different layout from a group.
    ASSERT_EQ(object_classname(middle), gensym("jundo_commandgroup"));
    EXPECT_STREQ(middle->name, "middle");
    ASSERT_EQ(rux::jundo_commandgroup_size(middle), 1);
    auto *inner = reinterpret_cast<t_jundo_commandgroup *>(item(middle, 0));
    EXPECT_STREQ(inner->name, "inner");
    ASSERT_EQ(rux::jundo_commandgroup_size(inner), 1);
    EXPECT_EQ(reinterpret_cast<t_jundo_command *>(item(inner, 0))->message, gensym("setdirty"));
}

TEST_F(Controller, AnOutermostCloseOnACleanPatcherEndsWithSetdirtyZero) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(object_attr_getlong(p, gensym("dirty")), 0);
    ASSERT_EQ(move(p, 5, 5, {"a"}), 0);
    auto *g = reinterpret_cast<t_jundo_commandgroup *>(item(ctl(p)->undo->undostack, 0));
    const long n = rux::jundo_commandgroup_size(g);
    // At least two records are wanted, so that the setdirty found at the end stands beside the
    // record of the move and is not the whole group.
    ASSERT_GE(n, 2);
    auto *last = reinterpret_cast<t_jundo_command *>(item(g, n - 1));
    EXPECT_EQ(last->message, gensym("setdirty"));
    ASSERT_EQ(last->argc, 1);
    // Type and value are checked separately: setdirty refuses an atom that is not a long, so a
    // record of another type could not be replayed.
    EXPECT_EQ(last->argv[0].a_type, A_LONG);
    EXPECT_EQ(atom_getlong(last->argv), 0);
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1) << "the edit marks the patcher";
    EXPECT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 0);
    EXPECT_EQ(box(p, "a")->patching_rect.x, 10);
}

// An edit inside a subpatcher marks the document that holds it, which is where it is saved; a
// program quitting without windows names the documents whose changes it did not save.
TEST_F(Controller, ASubpatchersEditMarksItsDocumentAndQuittingSaysWhatWasNotSaved) {
    const std::string inner = "{\"boxes\":[" + newobj_json("x", "lprobe x") + "]}";
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\","
                          "\"text\":\"p s\",\"patching_rect\":[100,10,60,20],\"patcher\":" + inner + "}}");
    ASSERT_NE(p, nullptr);
    // The document is given a name because the console message expected below quotes it.
    object_method(p, gensym("filename"), "mixer.ruxpat", reinterpret_cast<void *>(0L), nullptr);
    auto *sub = reinterpret_cast<t_jpatcher *>(box(p, "s")->object);
    ASSERT_NE(sub, nullptr);
    // Patchers other tests of the program keep alive may have changes of their own.
    const long others = rux::jpatcher_postunsaved();
    ruxtest::ConsoleCapture console;
    ASSERT_EQ(move(sub, 5, 5, {"x"}), 0);
    // The move went to the subpatcher's own controller, yet both patchers carry the mark.
    EXPECT_EQ(sub->dirty, 1);
    EXPECT_EQ(p->dirty, 1);
    EXPECT_EQ(rux::jpatcher_postunsaved(), others + 1) << "the document, not its subpatcher";
    EXPECT_TRUE(console.contains("quit: changes to \"mixer.ruxpat\" were not saved"));
    // Said once: the changes are let go, so no window asks about them after.
    EXPECT_EQ(p->dirty, 0);
    EXPECT_EQ(rux::jpatcher_postunsaved(), 0);
}

TEST_F(Controller, SetdirtyWantsALong) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(call(p, "setdirty", {sym("yes")}), -1);
    EXPECT_EQ(call(p, "setdirty", {}), -1);
    EXPECT_EQ(call(p, "setdirty", {num(1)}), 0);
}

TEST_F(Controller, CancelPutsMovedBoxesBackAndLeavesTheStacks) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // This move of c gives the stack one step before the drag begins. The checks after the cancel
    // can then tell a stack left alone from one that was emptied.
    ASSERT_EQ(move(p, 1, 1, {"c"}), 0);
    const std::string before = topname(p);
    // The moves made from here on nest inside "drag", so none of them becomes an undo step of its
    // own. Cancelling takes them back: a goes from 10,10 to 40,50 and returns, and b goes from
    // 100,60 to 130,100 and returns.
    object_method(p->controller, gensym("begintransaction"), "drag");
    ASSERT_EQ(move(p, 30, 40, {"a", "b"}), 0);
    ASSERT_EQ(box(p, "a")->patching_rect.x, 40);
    EXPECT_EQ(send(p, "canceltransaction"), 0);
    EXPECT_EQ(box(p, "a")->patching_rect.x, 10);
    EXPECT_EQ(box(p, "a")->patching_rect.y, 10);
    EXPECT_EQ(box(p, "b")->patching_rect.x, 100);
    EXPECT_EQ(box(p, "b")->patching_rect.y, 60);
    EXPECT_EQ(undos(p), 1);
    EXPECT_EQ(topname(p), before);
    // The cancel closed the only open transaction, so a second one finds nothing to cancel.
    EXPECT_EQ(send(p, "canceltransaction"), -1);
}

TEST_F(Controller, AnEditThatRecordsNothingLeavesNoUndoStep) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The atoms are the attribute, the number of values, the value and then the object. No box is
    // called "nobody", so nothing is recorded. The call still answers 0, which is why the test
    // looks at the stack and not at the answer.
    EXPECT_EQ(call(p, "setattr", {sym("hidden"), num(1), num(1), sym("nobody")}), 0);
    EXPECT_EQ(undos(p), 0);
    EXPECT_EQ(send(p, "canundo"), 0);
}

TEST_F(Controller, TransactionsAreNamedFromTheTableOrTheirKey) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_jpatchercontroller *x = ctl(p);
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing. It lets one
        // table hold both ways of opening a transaction, by key and by command.
        long (*open)(t_jpatchercontroller *);
        const char *name;
    };
    const Case cases[] = {
        {[](t_jpatchercontroller *c) { return rux::jpatchercontroller_begintransaction(gensym("move"), c); }, "Move"},
        {[](t_jpatchercontroller *c) { return rux::jpatchercontroller_begintransaction(gensym("nosuchkey"), c); },
         "nosuchkey"},
        {[](t_jpatchercontroller *c) {
             return rux::jpatchercontroller_begintransaction_forcommand(gensym("nosuchcommand"), c);
         },
         ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.open(x), 0);
        EXPECT_STREQ(rux::jpatchercontroller_currenttransaction(x)->name, c.name);
        // Cancelling after each case makes the next one open an outermost transaction again
        // instead of nesting in this one.
        EXPECT_EQ(rux::jpatchercontroller_canceltransaction(x), 0);
    }
}

// ---- undo and redo

TEST_F(Controller, TopUndoNameIsTheNewestEdit) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // Three different kinds of edit follow, and the name is read after each. The move and the
    // resize overlap in neither box nor name, so a stale name would show at once.
    ASSERT_EQ(move(p, 5, 0, {"a"}), 0);
    EXPECT_EQ(topname(p), "Move");
    ASSERT_EQ(call(p, "sizeboxes", {sym("patching_rect"), flt(5), flt(5), sym("b")}), 0);
    EXPECT_EQ(topname(p), "Resize");
    // The 2 is the number of values that follow, here the two parts of the grid size.
    ASSERT_EQ(call(p, "setpatcherattr", {sym("gridsize"), num(2), flt(20), flt(20)}), 0);
    EXPECT_EQ(topname(p), "Patcher Attribute Change");
    EXPECT_EQ(undos(p), 3);
    EXPECT_EQ(topname(p, true), "(none)");
}

TEST_F(Controller, UndoingAGroupThatRecordsNothingLeavesAnEmptyGroupToRedo) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_jpatchercontroller *x = ctl(p);
    object_method(x, gensym("begintransaction"), "Quiet");
    t_atom one = num(1);
    // The record is written straight into the open group without carrying out an edit. Replaying a
    // setdirty on undo records nothing in return, so the group that goes to the redo stack has a
    // name but no entries.
    rux::jpatchercontroller_record(x, nullptr, nullptr, gensym("setdirty"), 1, &one);
    ASSERT_EQ(send(p, "endtransaction"), 0);
    ASSERT_EQ(send(p, "undo"), 0);
    ASSERT_EQ(redos(p), 1);
    EXPECT_EQ(topname(p, true), "Quiet");
    EXPECT_EQ(rux::jundo_commandgroup_size(reinterpret_cast<t_jundo_commandgroup *>(item(x->undo->redostack, 0))), 0);
    const std::vector<std::string> before = order(p);
    // Redoing the empty group changes no box, but the step still moves back to the undo stack
    // under its name. An edit that records nothing is different: it never becomes a step.
    EXPECT_EQ(send(p, "redo"), 0);
    EXPECT_EQ(order(p), before);
    EXPECT_EQ(topname(p), "Quiet");
}

TEST_F(Controller, ANewEditEmptiesTheRedoStackButARedoDoesNot) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The two moves take a from x 10 to 15 and b from y 60 to 67. They are undone newest first, so
    // the first redo brings back the move of a and leaves the move of b waiting.
    ASSERT_EQ(move(p, 5, 0, {"a"}), 0);
    ASSERT_EQ(move(p, 0, 7, {"b"}), 0);
    ASSERT_EQ(send(p, "undo"), 0);
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(box(p, "a")->patching_rect.x, 10);
    EXPECT_EQ(box(p, "b")->patching_rect.y, 60);
    ASSERT_EQ(redos(p), 2);
    ASSERT_EQ(send(p, "redo"), 0);
    EXPECT_EQ(box(p, "a")->patching_rect.x, 15);  // the move is made again
    EXPECT_EQ(redos(p), 1);
    EXPECT_EQ(undos(p), 1);
    // Only an edit made afresh drops the waiting steps. The redo above also changed the patcher,
    // yet it left the move of b on the redo stack.
    ASSERT_EQ(move(p, 3, 3, {"c"}), 0);
    EXPECT_EQ(redos(p), 0);
    EXPECT_EQ(send(p, "canredo"), 0);
}

TEST_F(Controller, UndoAndRedoOnEmptyStacksAnswerMinusOne) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // Loading a patcher records no steps, so a new one has nothing to undo or redo.
    EXPECT_EQ(send(p, "undo"), -1);
    EXPECT_EQ(send(p, "redo"), -1);
    EXPECT_EQ(topname(p), "(none)");
}

TEST_F(Controller, CopyjundoWritesBothStacks) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(move(p, 5, 0, {"a"}), 0);
    ASSERT_EQ(send(p, "copyjundo"), 0);
    // This clipboard object is made after the copy and still finds what copyjundo wrote, so the
    // contents do not belong to one clipboard object.
    t_object *clip = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
    ASSERT_NE(clip, nullptr);
    t_dictionary *d = nullptr;
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(clip, gensym("todictionary"), &d)), 0);
    object_free(clip);
    ASSERT_NE(d, nullptr);
    // These pointers reach into d and are not freed on their own; freeing d at the end lets go of
    // the whole tree. The variables head and commands serve twice, first for the stack and then
    // for the group found on it.
    t_object *undo = nullptr, *stack = nullptr, *head = nullptr, *commands = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("undo"), &undo), RUX_ERR_NONE);
    auto *u = reinterpret_cast<t_dictionary *>(undo);
    EXPECT_TRUE(dictionary_hasentry(u, gensym("redostack")));
    ASSERT_EQ(dictionary_getdictionary(u, gensym("undostack"), &stack), RUX_ERR_NONE);
    auto *s = reinterpret_cast<t_dictionary *>(stack);
    // A stack is written in the same form as a transaction: a "commandgroup" entry holding the
    // name, with a "commands" array beside it. The same two lookups are therefore repeated one
    // level down for the "Move" group.
    ASSERT_EQ(dictionary_getdictionary(s, gensym("commandgroup"), &head), RUX_ERR_NONE);
    const char *name = nullptr;
    dictionary_getstring(reinterpret_cast<t_dictionary *>(head), gensym("name"), &name);
    EXPECT_STREQ(name, "undostack");
    ASSERT_EQ(dictionary_getatomarray(s, gensym("commands"), &commands), RUX_ERR_NONE);
    // The one group on the stack: the move, then its rectangle record and the final "setdirty".
    t_atom group;
    ASSERT_EQ(atomarray_getindex(reinterpret_cast<t_atomarray *>(commands), 0, &group), RUX_ERR_NONE);
    auto *g = reinterpret_cast<t_dictionary *>(atom_getobj(&group));
    ASSERT_EQ(dictionary_getdictionary(g, gensym("commandgroup"), &head), RUX_ERR_NONE);
    dictionary_getstring(reinterpret_cast<t_dictionary *>(head), gensym("name"), &name);
    EXPECT_STREQ(name, "Move");
    ASSERT_EQ(dictionary_getatomarray(g, gensym("commands"), &commands), RUX_ERR_NONE);
    t_atom first;
    ASSERT_EQ(atomarray_getindex(reinterpret_cast<t_atomarray *>(commands), 0, &first), RUX_ERR_NONE);
    t_object *command = nullptr;
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(&first)), gensym("command"), &command),
              RUX_ERR_NONE);
    t_symbol *message = nullptr;
    dictionary_getsym(reinterpret_cast<t_dictionary *>(command), gensym("message"), &message);
    EXPECT_EQ(message, gensym("setboxrect"));
    EXPECT_TRUE(dictionary_entryisatomarray(reinterpret_cast<t_dictionary *>(command), gensym("argv")));
    object_free(d);
    // The stacks still hold their records: undo still works after the copy.
    EXPECT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(box(p, "a")->patching_rect.x, 10);
}

// ---- editing operations

TEST_F(Controller, UndoingARemovalRemakesTheBoxesInOrderWithTheirCords) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> before = order(p);
    // Both cords go as well, since each has at least one end on a removed box: a to b loses both
    // ends, b to c its source. Undo has to bring back two boxes and two cords from this one step.
    ASSERT_EQ(call(p, "removeobjects", {sym("a"), sym("b")}), 0);
    EXPECT_EQ(order(p), std::vector<std::string>{"c"});
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    EXPECT_EQ(topname(p), "Delete Objects");
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(order(p), before);
    // The ends are looked up anew because the boxes were remade. Finding the cords by box, outlet
    // and inlet shows that they were tied to the new boxes at the same places.
    ASSERT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), nullptr);
    ASSERT_NE(rux::jpatcher_findline(p, box(p, "b"), 0, box(p, "c"), 1), nullptr);
    // The cords deliver again: a sends n + 1 to b, which sends it on to c.
    ruxtest::probe_heard().clear();
    object_method(box(p, "a")->object, gensym("int"), reinterpret_cast<void *>(4));
    EXPECT_EQ(ruxtest::probe_heard(), (std::vector<std::string>{"a int 4", "b int 5"}));
    ASSERT_EQ(send(p, "redo"), 0);
    EXPECT_EQ(order(p), std::vector<std::string>{"c"});
}

TEST_F(Controller, ABoxInUseByTheDebuggerIsNotRemoved) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    t_msg_stack_node *node = rux::msg_stack_push(stack, gensym("int"), 0, nullptr);
    ASSERT_NE(node, nullptr);
    // A node on the message stack whose destination is b's object makes b look as if it were in
    // the middle of handling a message. One such box is enough to refuse the whole request, so a
    // stays too.
    node->destination = box(p, "b")->object;
    ruxtest::ConsoleCapture console;
    const long result = call(p, "removeobjects", {sym("a"), sym("b")});
    // The node is popped before any result is checked, so it does not stay on the stack for the
    // tests that follow.
    rux::msg_stack_pop(stack);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(order(p).size(), 3u);
    EXPECT_EQ(undos(p), 0);
    bool posted = false;
    for (const std::string &l : console.lines())
        posted = posted || l.find("Delete Objects: object in use by debugger") != std::string::npos;
    EXPECT_TRUE(posted);
}

TEST_F(Controller, ARemovalThePatcherRefusesLeavesNoUndoStep) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The hold is shared by the whole program, so it is raised only around the one call and
    // lowered before the answer is looked at. The refused removal must also leave no empty "Delete
    // Objects" step behind.
    rux::msgstack_hold.store(1);  // the debugger holds execution: the patcher removes nothing
    const long result = call(p, "removeobjects", {sym("a")});
    rux::msgstack_hold.store(0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(order(p).size(), 3u);
    EXPECT_EQ(undos(p), 0);
}

// The first box is the first by position, not the first one named. In the first case a is named
// first, but b lies leftmost at x 10, so the row forms at b's y, 30.
TEST_F(Controller, AlignBoxesLinesUpOnTheFirstBox) {
    struct Case {
        double xs[3], ys[3];
        bool row;
        double target;
    };
    const Case cases[] = {
        {{110, 10, 210}, {10, 30, 20}, true, 30},     // 200 wide, 20 high: a row at the leftmost box's y
        {{30, 10, 20}, {110, 210, 10}, false, 20},    // 20 wide, 200 high: a column at the topmost box's x
        {{10, 20, 0}, {10, 0, 20}, false, 20},        // equal spreads: a column
    };
    for (const Case &c : cases) {
        t_jpatcher *p = build(newobj_json("a", "lprobe a", c.xs[0], c.ys[0]) + "," +
                              newobj_json("b", "lprobe b", c.xs[1], c.ys[1]) + "," +
                              newobj_json("c", "lprobe c", c.xs[2], c.ys[2]));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(call(p, "alignboxes", {sym("patching_rect"), sym("a"), sym("b"), sym("c")}), 0);
        for (int i = 0; i < 3; ++i) {
            const t_rect &r = box(p, std::string(1, static_cast<char>('a' + i)).c_str())->patching_rect;
            EXPECT_EQ(c.row ? r.y : r.x, c.target) << i;
            // Only one coordinate may change: a row keeps every x and a column keeps every y.
            EXPECT_EQ(c.row ? r.x : r.y, c.row ? c.xs[i] : c.ys[i]) << i;
        }
        ASSERT_EQ(send(p, "undo"), 0);
        for (int i = 0; i < 3; ++i) {
            const t_rect &r = box(p, std::string(1, static_cast<char>('a' + i)).c_str())->patching_rect;
            EXPECT_EQ(r.x, c.xs[i]);
            EXPECT_EQ(r.y, c.ys[i]);
        }
    }
}

TEST_F(Controller, SetzorderInOrderChangesNothingButRecords) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> before = order(p);
    ASSERT_EQ(before.size(), 3u);
    // Each pair asks for its first box to lie right behind its second. With the loaded order c, b,
    // a the pairs are c behind b and b behind a, which already holds. The step is recorded all the
    // same.
    ASSERT_EQ(call(p, "setzorder", {sym(before[0].c_str()), sym(before[1].c_str()), sym(before[1].c_str()),
                                    sym(before[2].c_str())}),
              0);
    EXPECT_EQ(order(p), before);
    EXPECT_EQ(undos(p), 1);
}

TEST_F(Controller, SetzorderReordersAndUndoes) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(order(p), (std::vector<std::string>{"c", "b", "a"}));  // loaded boxes go to the back in turn
    // a goes right behind c, and c to the front.
    ASSERT_EQ(call(p, "setzorder", {sym("a"), sym("c"), sym("c"), sym("")}), 0);
    EXPECT_EQ(order(p), (std::vector<std::string>{"b", "a", "c"}));
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(order(p), (std::vector<std::string>{"c", "b", "a"}));
    // An odd number of atoms leaves a box without a partner and is refused.
    EXPECT_EQ(call(p, "setzorder", {sym("a")}), -1);  // pairs only
}

TEST_F(Controller, SetzorderStopsOnPairsThatCannotAllHold) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    const std::vector<std::vector<t_atom>> cases = {
        {sym("a"), sym("b"), sym("b"), sym("a")},  // each before the other
        {sym("a"), sym("a")},                      // a box before itself
        {sym("a"), sym("c"), sym("b"), sym("c")},  // two boxes before one
    };
    for (const auto &pairs : cases) {
        // These requests contradict themselves, so no order can satisfy them, and following the
        // pairs from box to box could go round forever. The call answers 0 and the resulting order
        // is left open; what must hold is that no box is lost or doubled.
        EXPECT_EQ(call(p, "setzorder", pairs), 0);  // returns at all
        EXPECT_EQ(order(p).size(), 3u);
    }
}

TEST_F(Controller, RetypingAnObjectBoxIsUndoneToTheOldBoxWithItsCords) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("plus", "+ 1", 10, 60) + "," +
                              newobj_json("b", "lprobe b", 10, 110),
                          line_json("a", 0, "plus", 0) + "," + line_json("plus", 0, "b", 0));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(object_classname(box(p, "plus")->object), gensym("+"));
    const std::vector<std::string> before = order(p);
    // The test owns this string and frees it right after the call, before the answer is checked.
    // The undo further down therefore works without it.
    t_string *text = string_new("accum 100");
    const long result = call(p, "entertext", {sym("plus"), num(0), [&] {
                                                  t_atom a;
                                                  atom_setobj(&a, text);
                                                  return a;
                                              }()});
    object_free(text);
    ASSERT_EQ(result, 0);
    // The box keeps its id through the retyping although its object is now of another class, so it
    // can still be found as "plus".
    ASSERT_NE(box(p, "plus"), nullptr);
    EXPECT_EQ(object_classname(box(p, "plus")->object), gensym("accum"));
    EXPECT_EQ(topname(p), "Typing");
    // These fields serve only while the text is being entered. Left set, they would carry the old
    // box or its text into a later edit.
    EXPECT_EQ(ctl(p)->savedbox, nullptr);
    EXPECT_EQ(ctl(p)->savedtext, nullptr);
    EXPECT_EQ(p->createdboxes, nullptr);
    ASSERT_EQ(send(p, "undo"), 0);
    ASSERT_NE(box(p, "plus"), nullptr);
    EXPECT_EQ(object_classname(box(p, "plus")->object), gensym("+"));
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "plus"), 0), nullptr);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "plus"), 0, box(p, "b"), 0), nullptr);
    EXPECT_EQ(order(p), before);
}

TEST_F(Controller, TypedOperationsRefuseBadArguments) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *message;
        std::vector<t_atom> av;
    };
    // The rows without a remark fail in these ways: sizeboxes gets a number where the attribute
    // name belongs, setboxrect has three of the four rectangle values, completeconnection lacks
    // the inlet, setattr announces one value and gives none or announces a negative count, and
    // entertext has a box but no text.
    const std::vector<Case> cases = {
        {"moveboxes", {sym("patching_rect"), num(5), flt(5), sym("a")}},  // dx must be a float
        {"moveboxes", {sym("patching_rect"), flt(5), flt(5)}},            // no boxes
        {"sizeboxes", {num(1), flt(5), flt(5), sym("a")}},
        {"setboxrect", {sym("patching_rect"), num(1), sym("a"), flt(0), flt(0), flt(1)}},
        {"newobjects", {}},
        {"removeobjects", {}},
        {"completeconnection", {sym("a"), sym("b"), num(0)}},
        {"setattr", {sym("hidden"), num(1)}},
        {"setattr", {sym("hidden"), num(-1), num(1), sym("a")}},
        {"setattr", {sym("hidden"), num(1), num(1)}},  // no object after the value
        {"entertext", {sym("a")}},
    };
    for (const Case &c : cases) EXPECT_EQ(call(p, c.message, c.av), -1) << c.message;
    EXPECT_EQ(box(p, "a")->patching_rect.x, 10);
    EXPECT_EQ(undos(p), 0);
}

TEST_F(Controller, SetpatcherattrChecksTheCountAgainstTheAtoms) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The count is compared with the atoms that were really passed: 3 is announced and 2 follow.
    // Trusting the 3 would read past the end of the list.
    EXPECT_EQ(call(p, "setpatcherattr", {sym("gridsize"), num(3), flt(20), flt(20)}), -1);
    EXPECT_EQ(call(p, "setpatcherattr", {sym("gridsize"), num(-1)}), -1);
    EXPECT_EQ(undos(p), 0);
    t_atom g[2] = {flt(25), flt(30)};
    // The exported function takes the count as an argument of its own, so no count atom goes in
    // front of the values. The change still becomes an undo step.
    ASSERT_EQ(jpatchercontroller_setpatcherattr_atoms(2, p->controller, gensym("gridsize"), g), 0);
    EXPECT_EQ(p->gridsize[0], 25);
    EXPECT_EQ(p->gridsize[1], 30);
    ASSERT_EQ(send(p, "undo"), 0);
    // The old grid size was not noted beforehand, so the check only asks that the new value is
    // gone.
    EXPECT_NE(p->gridsize[0], 25);
}

TEST_F(Controller, FailedCordAndBoxEditsLeaveNoUndoStep) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // An entry without a cord in it makes no cord.
    t_dictionary *entry = dictionary_new();
    dictionary_appendlong(entry, gensym("nothing"), 1);
    t_atom e;
    atom_setobj(&e, entry);
    // The answers of newlines and removelines are not looked at. What counts is that the two cords
    // of chain() are still there and that no step was recorded.
    call(p, "newlines", {e});
    object_free(entry);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
    call(p, "removelines", {sym("nobody")});
    EXPECT_EQ(call(p, "removeobjects", {sym("nobody"), sym("noone")}), -1);
    EXPECT_EQ(undos(p), 0);
    EXPECT_EQ(order(p).size(), 3u);
}

TEST_F(Controller, CordsMadeAndRemovedAreUndone) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_atom ref;
    // A cord is named to removelines by an atom made for it. That atom holds an object which the
    // test must free itself once the call is over.
    ASSERT_TRUE(rux::controller_refatom(reinterpret_cast<t_object *>(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0)), &ref));
    ASSERT_EQ(call(p, "removelines", {ref}), 0);
    object_free(atom_getobj(&ref));
    EXPECT_EQ(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), nullptr);
    EXPECT_EQ(topname(p), "Delete Patch Cord");
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), nullptr);
    ASSERT_EQ(send(p, "redo"), 0);
    EXPECT_EQ(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), nullptr);
}

TEST_F(Controller, NewCordsAreUndoneAndRedone) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    t_dictionary *entry = dictionary_new();
    // The entry has the form {patchline: {source: [a, 0], destination: [c, 0]}}, each end being a
    // box id with its outlet or inlet. The inner dictionary goes into the entry, so only the entry
    // is freed.
    t_dictionary *line = dictionary_new();
    t_atom src[2] = {sym("a"), num(0)}, dst[2] = {sym("c"), num(0)};
    dictionary_appendatoms(line, gensym("source"), 2, src);
    dictionary_appendatoms(line, gensym("destination"), 2, dst);
    dictionary_appenddictionary(entry, gensym("patchline"), reinterpret_cast<t_object *>(line));
    t_atom e;
    atom_setobj(&e, entry);
    call(p, "newlines", {e});
    object_free(entry);
    ASSERT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0), nullptr);
    EXPECT_EQ(topname(p), "New Patch Cord");
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0), nullptr);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
    // The entry was freed long before this redo, so the cord is made again from what the undo
    // recorded and not from the caller's dictionary.
    ASSERT_EQ(send(p, "redo"), 0);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0), nullptr);
}

// An edit of one box of a large patcher touches that box and its cords, not the whole box list:
// the list is neither copied nor searched, so the nodes passed over are as many with 2,000 boxes
// as with 40.
TEST_F(Controller, AnEditOfOneBoxDoesNotWalkTheBoxList) {
    auto patcher_of = [this](int n) {
        std::string boxes, lines;
        for (int i = 0; i < n; ++i) {
            const std::string id = "b" + std::to_string(i);
            // Boxes are laid out 40 to a row; b41, for example, lands at x 70, y 50. The cords
            // join them in one chain, so b20 has one cord in and one out whether there are 40
            // boxes or 2,000, and its edit has the same work to do in both.
            boxes += (i ? "," : "") + newobj_json(id, "lprobe " + id, 10 + (i % 40) * 60, 10 + (i / 40) * 40);
            if (i) lines += (i > 1 ? "," : "") + line_json("b" + std::to_string(i - 1), 0, id, 0);
        }
        return build(boxes, lines);
    };
    // Edits that add, remove or move something are followed by their undo, so undoing is measured
    // too and the counts of boxes and cords come out as they began.
    const struct {
        const char *edit;
        std::function<void(t_jpatcher *)> run;
    } edits[] = {
        {"bring to front", [](t_jpatcher *p) { call(p, "bringtofront", {sym("b20")}); }},
        {"bring forward", [](t_jpatcher *p) { call(p, "bringforward", {sym("b20")}); }},
        {"duplicate, undo", [](t_jpatcher *p) { call(p, "duplicate", {sym("b20")}); send(p, "undo"); }},
        {"copy, paste, undo",
         [](t_jpatcher *p) {
             call(p, "copy", {sym("b20")});
             call(p, "paste");
             send(p, "undo");
         }},
        {"remove, undo", [](t_jpatcher *p) { call(p, "removeobjects", {sym("b20")}); send(p, "undo"); }},
        {"hide, show", [](t_jpatcher *p) { call(p, "hide", {sym("b20")}); call(p, "show", {sym("b20")}); }},
        {"move, undo", [](t_jpatcher *p) { move(p, 5, 5, {"b20"}); send(p, "undo"); }},
    };
    for (const auto &e : edits) {
        auto steps = [&](int n) {
            t_jpatcher *p = patcher_of(n);
            const long boxes = linklist_getsize(p->boxes), cords = linklist_getsize(p->lines);
            // The counter runs on through the whole program, so the cost of an edit is the
            // difference between two readings. Building the patcher lies before the first reading
            // and the size checks after the second.
            const long before = rux::linklist_walk_steps();
            e.run(p);
            const long walked = rux::linklist_walk_steps() - before;
            EXPECT_EQ(linklist_getsize(p->boxes), boxes) << e.edit;
            EXPECT_EQ(linklist_getsize(p->lines), cords) << e.edit;
            return walked;
        };
        // The counts must be equal, not merely close. A single pass over the whole box list would
        // already set them 1,960 apart.
        EXPECT_EQ(steps(2000), steps(40)) << e.edit;
    }
}

TEST_F(Controller, RestackingIsUndoneToTheOldOrder) {
    for (const char *message : {"bringtofront", "sendtoback", "bringforward", "sendbackward"}) {
        t_jpatcher *p = chain();
        ASSERT_NE(p, nullptr);
        const std::vector<std::string> before = order(p);  // c, b, a
        // b lies in the middle of c, b, a, so each of the four messages has somewhere to move it.
        // A box already at the front or back would make two of them change nothing.
        ASSERT_EQ(call(p, message, {sym("b")}), 0) << message;
        EXPECT_NE(order(p), before) << message;
        ASSERT_EQ(send(p, "undo"), 0) << message;
        EXPECT_EQ(order(p), before) << message;
    }
}

TEST_F(Controller, HideAndShowAreUndoable) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // One message over two boxes gives one step, so a single undo shows both again.
    ASSERT_EQ(call(p, "hide", {sym("a"), sym("b")}), 0);
    EXPECT_EQ(box(p, "a")->hidden, 1);
    EXPECT_EQ(box(p, "b")->hidden, 1);
    EXPECT_EQ(undos(p), 1);
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(box(p, "a")->hidden, 0);
    EXPECT_EQ(box(p, "b")->hidden, 0);
    ASSERT_EQ(send(p, "redo"), 0);
    EXPECT_EQ(box(p, "a")->hidden, 1);
}

// ---- the exported functions

TEST_F(Controller, CreateobjectReturnsTheNewBoxAndKeepsNoList) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The new box is described by the same keys a box has in a patcher file: its class, its text
    // and its rectangle.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("ruxclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), "lprobe made");
    t_atom r[4] = {flt(300), flt(10), flt(60), flt(20)};
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    t_object *made = jpatchercontroller_createobject(p->controller, d, 0);
    object_free(d);
    ASSERT_NE(made, nullptr);
    // An index of 0 or more shows that the returned object is the box in the patcher's own list
    // and not some other object.
    EXPECT_GE(linklist_objptr2index(p->boxes, made), 0);
    // The list of created boxes and the creatingone flag are used only during the call. Both must
    // be cleared by the time it returns, or the next edit would start with them set.
    EXPECT_EQ(p->createdboxes, nullptr);
    EXPECT_EQ(ctl(p)->creatingone, 0);
    EXPECT_EQ(topname(p), "New Object");
    ASSERT_EQ(send(p, "undo"), 0);
    EXPECT_EQ(order(p).size(), 3u);
}

TEST_F(Controller, ConnectobjectsMakesACordAndRecordsNothing) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    // The ends are passed as objects, through the header at the start of each box, and not as ids.
    // Unlike newlines, this call leaves nothing to undo.
    ASSERT_EQ(jpatchercontroller_connectobjects(p->controller, &box(p, "a")->header, 0, &box(p, "c")->header, 0), 0);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0), nullptr);
    EXPECT_EQ(undos(p), 0);
    EXPECT_EQ(jpatchercontroller_connectobjects(nullptr, &box(p, "a")->header, 0, &box(p, "c")->header, 0), -1);
}

// ---- what the patcher keeps for later: window messages and pvar updates

TEST_F(Controller, QueuedWindowMessagesReplayInTheOrderQueued) {
    t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    // No view exists yet, so the patcher keeps these messages until it has one. Three different
    // flags are sent so that a changed order would show.
    for (const char *flag : {"nogrow", "float", "nomenu"}) {
        std::vector<t_atom> av = {sym("flags"), sym(flag)};
        object_method_typed(p, gensym("window"), 2, av.data(), nullptr);
    }
    rux::jpatcher_vis(p, false);
    ASSERT_EQ(linklist_getsize(p->views), 1);
    const std::vector<std::string> *heard = rux::patcherview_heard(static_cast<t_object *>(linklist_getindex(p->views, 0)));
    ASSERT_NE(heard, nullptr);
    std::vector<std::string> windows;
    // The view logs other messages as well, so only those starting with "window " are compared.
    for (const std::string &h : *heard)
        if (h.rfind("window ", 0) == 0) windows.push_back(h);
    EXPECT_EQ(windows, (std::vector<std::string>{"window flags nogrow", "window flags float", "window flags nomenu"}));
    // The queue is let go after the replay, so the same messages are not waiting to be sent to a
    // later view.
    EXPECT_EQ(p->windowmessages, nullptr);
}

// The t_object header has to come first, because the kernel handles the spy through a pointer to
// it. The other fields keep what the last pupdate call passed and what the default folder was
// while it ran.
struct PupdateSpy {
    t_object ob;
    void *patcher;
    long path;
    short during;
};

t_class *pupdate_spy_class() {
    // The static makes the class once, at first use, however many tests ask for it, so it is
    // registered only a single time.
    static t_class *c = [] {
        t_class *k = class_new("controllertest_pupdatespy", nullptr, nullptr, sizeof(PupdateSpy), nullptr, 0);
        // The unary plus turns the lambda into a plain function pointer, which the cast to
        // t_method needs. Of the five arguments after the object, the first is the patcher and the
        // last the folder; the three between are ignored.
        class_addmethod(k, reinterpret_cast<t_method>(+[](PupdateSpy *x, void *patcher, void *, void *, void *, void *path) -> void * {
                            x->patcher = patcher;
                            x->path = reinterpret_cast<intptr_t>(path);
                            x->during = defvolume();
                            return nullptr;
                        }),
                        "pupdate", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Controller, PupdateRunsWithThePatchersFolderAsTheDefault) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    short folder = 0;
    char name[512];
    ASSERT_EQ(path_frompathname(RUX_INTERFACES_DIR, &folder, name), 0);
    ASSERT_LT(folder, 0);
    // The patcher's real folder is put back after the call, so the borrowed one is in force only
    // while the message runs.
    const int32_t saved = p->path;
    p->path = folder;
    auto *spy = static_cast<PupdateSpy *>(object_alloc(pupdate_spy_class()));
    ASSERT_NE(spy, nullptr);
    const short before = defvolume();
    object_method(p, gensym("pupdate"), spy);
    p->path = saved;
    EXPECT_EQ(spy->patcher, p);
    EXPECT_EQ(spy->during, folder);
    // The folder that was the default before the call is handed to the object as its last
    // argument, while the patcher's own folder is the default during the call. Afterwards the
    // earlier default must be back.
    EXPECT_EQ(spy->path, before);
    EXPECT_EQ(defvolume(), before);
    object_free(spy);
}

TEST_F(Controller, PvarsJoinAndLeaveThePatchersList) {
    t_jpatcher *p = chain();
    ASSERT_NE(p, nullptr);
    auto *spy = static_cast<t_object *>(object_alloc(pupdate_spy_class()));
    object_method(p, gensym("addpvar"), spy);
    EXPECT_GE(linklist_objptr2index(p->pvarlisteners, spy), 0);
    // The spy leaves the list before it is freed; otherwise the patcher would keep a pointer to a
    // dead object among its listeners.
    object_method(p, gensym("deletepvar"), spy);
    EXPECT_LT(linklist_objptr2index(p->pvarlisteners, spy), 0);
    object_free(spy);
}

}  // namespace
