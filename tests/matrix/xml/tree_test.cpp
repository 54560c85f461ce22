// Trees of library objects: building them by message, what each removal frees, the order of
// "methodall", and nodes that move between parents.
#include "xml_test_util.h"

#include <cstdint>

#include "matrix/core/pxm_tree.h"

namespace {

using namespace pxmtest;

class Tree : public Library {
protected:
    void SetUp() override { probe_log().clear(); }

    // A label gives the node a probe as its thing, which logs "free" and the label when it dies. A
    // null label gives a node without a thing.
    static void *node(const char *thing_label) {
        void *thing = thing_label ? make_probe(thing_label) : nullptr;
        return pxm_object_new(gensym("pxm_tree_node"), thing);
    }
    static void *tree() { return pxm_object_new(gensym("pxm_tree")); }
    static void *call(void *x, const char *m) { return pxm_object_method(x, gensym(m)); }
    // Arguments go on with the types they have at the call, which is why indices are written as
    // longs, such as 1L.
    template <typename... A> static void *call(void *x, const char *m, A... a) {
        return pxm_object_method(x, gensym(m), a...);
    }
    static long count(void *x) { return static_cast<long>(reinterpret_cast<intptr_t>(call(x, "getchildcount"))); }
};

TEST_F(Tree, AFreshNodeHasNoChildrenAndANullAppendOnlyMakesTheList) {
    void *n = node(nullptr);
    EXPECT_EQ(count(n), 0);
    EXPECT_EQ(call(n, "getchildren"), nullptr);
    // The list of children is made on the first append, even when there is no child to add. Until
    // then "getchildren" answers null.
    call(n, "appendchild", nullptr);
    EXPECT_NE(call(n, "getchildren"), nullptr);
    EXPECT_EQ(count(n), 0);
    pxm_object_free(n);
}

TEST_F(Tree, ChildrenKeepTheirOrderAndKnowTheirParent) {
    void *root = tree();
    void *a = node("a"), *b = node("b"), *c = node("c");
    call(root, "appendchild", a);
    call(root, "appendchild", c);
    // Inserting at 1 moves c to index 2.
    call(root, "insertchild", b, 1L);
    ASSERT_EQ(count(root), 3);
    EXPECT_EQ(call(root, "getchild", 0L), a);
    EXPECT_EQ(call(root, "getchild", 1L), b);
    EXPECT_EQ(call(root, "getchild", 2L), c);
    // An index past the end answers null.
    EXPECT_EQ(call(root, "getchild", 3L), nullptr);
    EXPECT_EQ(call(b, "getparent"), root);
    // Freeing the root frees its children and their things, in child order.
    pxm_object_free(root);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free a", "free b", "free c"}));
}

TEST_F(Tree, ChuckChildFreesTheSubtreesNodesButNoThing) {
    void *root = tree();
    void *child = node("child");
    void *grandchild = node("grandchild");
    call(child, "appendchild", grandchild);
    call(root, "appendchild", child);
    // The things are fetched while the nodes still exist. They survive the nodes, so the test has
    // to free them itself.
    void *child_thing = call(child, "getthing");
    void *grandchild_thing = call(grandchild, "getthing");
    call(root, "chuckchild", 0L);
    EXPECT_EQ(count(root), 0);
    EXPECT_FALSE(rux_object_isalive(child));
    EXPECT_FALSE(rux_object_isalive(grandchild));
    EXPECT_TRUE(rux_object_isalive(child_thing));
    EXPECT_TRUE(rux_object_isalive(grandchild_thing));
    EXPECT_TRUE(probe_log().empty());
    pxm_object_free(child_thing);
    pxm_object_free(grandchild_thing);
    pxm_object_free(root);
}

TEST_F(Tree, DeleteChildFreesTheChildAndItsThing) {
    void *root = tree();
    void *child = node("child");
    call(root, "appendchild", child);
    // Unlike "chuckchild", this frees the thing along with the node.
    call(root, "deletechild", 0L);
    EXPECT_EQ(count(root), 0);
    EXPECT_FALSE(rux_object_isalive(child));
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free child"}));
    pxm_object_free(root);
}

TEST_F(Tree, ClearFreesChildrenAndThingButKeepsTheNode) {
    void *n = node("self");
    call(n, "appendchild", node("kid"));
    call(n, "clear");
    EXPECT_EQ(count(n), 0);
    // The thing's pointer must be null after the clear, or freeing the node later would free the
    // thing a second time.
    EXPECT_EQ(call(n, "getthing"), nullptr);
    // The children go before the node's own thing.
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free kid", "free self"}));
    pxm_object_free(n);
}

TEST_F(Tree, MethodAllReachesChildrenBeforeTheRootAndPassesWordsAndDoublesApart) {
    void *root = node("root");
    void *a = node("a"), *b = node("b");
    call(a, "appendchild", node("a1"));
    call(root, "appendchild", a);
    call(root, "appendchild", b);
    probe_log().clear();
    // The long and the double must each reach the probe unchanged, and a mix-up would show in the
    // logged numbers. The order is depth first, children before their parent: a1, a, b, root.
    call(root, "methodall", gensym("tick"), 7L, 0.25);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"a1 tick 7 0.25", "a tick 7 0.25", "b tick 7 0.25",
                                                     "root tick 7 0.25"}));
    probe_log().clear();
    call(root, "methodchild", 1L, gensym("tick"), 3L, 1.5);
    EXPECT_TRUE(probe_log().empty()) << "the child node itself, which has no such method, not its thing";
    pxm_object_free(root);
}

TEST_F(Tree, ReplaceChildPastTheEndFreesNothingAndAppends) {
    void *root = tree();
    void *a = node("a"), *b = node("b");
    call(root, "appendchild", a);
    // Index 5 is past the end, so there is nothing to replace: b is appended at index 1 and
    // nothing is freed.
    call(root, "replacechild", b, 5L);
    EXPECT_TRUE(probe_log().empty());
    ASSERT_EQ(count(root), 2);
    EXPECT_EQ(call(root, "getchild", 1L), b);
    void *c = node("c");
    // Within range, the replaced child's thing is freed as well, where "chuckchild" keeps it. The
    // new child takes the index and gets root as its parent.
    call(root, "replacechuckchild", c, 0L);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free a"}));
    EXPECT_EQ(call(root, "getchild", 0L), c);
    EXPECT_EQ(call(c, "getparent"), root);
    pxm_object_free(root);
}

// A node lives in one list: moving it leaves the old parent, and freeing both trees frees it once.
TEST_F(Tree, AppendingANodeThatHasAParentMovesIt) {
    void *first = tree(), *second = tree();
    void *n = node("n");
    call(first, "appendchild", n);
    call(second, "appendchild", n);
    // The append takes the node out of its old parent first. If it stayed in both lists, freeing
    // the two trees would free it twice.
    EXPECT_EQ(count(first), 0);
    EXPECT_EQ(count(second), 1);
    EXPECT_EQ(call(n, "getparent"), second);
    pxm_object_free(first);
    pxm_object_free(second);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free n"}));
}

TEST_F(Tree, ANodeIsNeverPutBelowItself) {
    void *root = tree();
    void *a = node("a"), *b = node("b");
    call(root, "appendchild", a);
    call(a, "appendchild", b);
    // Four refused moves: the root below its grandchild, a below its own child, a in place of its
    // own child, and a below itself. Any of them would close a loop.
    call(b, "appendchild", root);
    call(b, "insertchild", a, 0L);
    // The check has to come before the removal. Otherwise b would already be gone when the move is
    // refused, and a would not still count one child.
    call(a, "replacechild", a, 0L);
    call(a, "appendchild", a);
    EXPECT_EQ(count(b), 0);
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(call(a, "getparent"), root);
    pxm_object_free(root);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free b", "free a"}));
}

TEST_F(Tree, ChuckOnAChildTakesItOutOfItsParent) {
    void *root = tree();
    void *a = node("a"), *b = node("b");
    call(root, "appendchild", a);
    call(root, "appendchild", b);
    void *thing = call(a, "getthing");
    // Sent to the child itself, not to its parent. The parent's list must close up, leaving b at
    // index 0, and the thing survives for the test to free.
    call(a, "chuck");
    ASSERT_EQ(count(root), 1);
    EXPECT_EQ(call(root, "getchild", 0L), b);
    pxm_object_free(thing);
    pxm_object_free(root);
}

TEST_F(Tree, DetachTakesAChildOutWhole) {
    void *root = tree();
    void *a = node("a");
    call(a, "appendchild", node("a1"));
    call(root, "appendchild", a);
    // The detached node comes back to the caller, who now owns it. It keeps its own children and
    // has no parent.
    EXPECT_EQ(pxm::pxm_tree_node_detachchild(root, 0), a);
    EXPECT_EQ(count(root), 0);
    EXPECT_EQ(call(a, "getparent"), nullptr);
    EXPECT_EQ(count(a), 1);
    // With no child left, the index is out of range and the answer is null.
    EXPECT_EQ(pxm::pxm_tree_node_detachchild(root, 0), nullptr);
    pxm_object_free(root);
    // Freeing the old tree must not touch the detached node. Only its own freeing below logs a1
    // and then a.
    EXPECT_TRUE(probe_log().empty());
    pxm_object_free(a);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free a1", "free a"}));
}

}  // namespace
