// Message evaluation: receivers, separators, dollar arguments and the error texts of both
// evaluators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/ouchstring.h"
#include "kernel/text/binbuf.h"
#include "kernel/text/binbuf_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace binbuftest;

// Makes an atom that holds an object, a kind that the evaluators do not accept inside a message.
t_atom O(void *v) { t_atom a; atom_setobj(&a, v); return a; }

// Every message a listener received, as "name: selector atom atom".
std::vector<std::string> g_heard;

struct t_listener {
    t_object ob;
    const char *name;
};

// Writes each atom as its type number and its text: the int 1 is " 1:1", the float 2.5 is "
// 2:2.50" and the symbol osc is " 3:osc". With the type in front, an int and a symbol of the same
// spelling do not compare equal.
std::string atoms_text(long ac, const t_atom *av) {
    std::string out;
    for (long i = 0; i < ac; ++i) out += std::string(" ") + std::to_string(av[i].a_type) + ":" + atom_string(av + i);
    return out;
}

// Where the arguments of each message a listener received stood.
std::vector<const t_atom *> g_argvs;

void *listener_anything(t_listener *x, t_symbol *s, long ac, t_atom *av) {
    g_heard.push_back(std::string(x->name) + ": " + s->name + atoms_text(ac, av));
    g_argvs.push_back(av);
    // The result tells how many arguments the message had, 101 for one, so a test can see whose
    // result the evaluator returned.
    return reinterpret_cast<void *>(100 + ac);
}

void *listener_die(t_listener *x) {
    g_heard.push_back(std::string(x->name) + ": die");
    // Frees the receiver in the middle of its own message. The name's symbol still points at it,
    // so the test has to clear that before TearDown runs.
    object_free(x);
    return nullptr;
}

// The binbuf under evaluation, for grow and drop: these methods take no arguments, so it reaches
// them through this global.
t_binbuf *g_growing = nullptr;

// Appends a message to the binbuf being evaluated: enough atoms to move its data and to grow
// its type area, so the evaluator must follow both.
void *listener_grow(t_listener *x) {
    g_heard.push_back(std::string(x->name) + ": grow");
    // 300 atoms, with the receiver and the selector written over the first two, leave 298 ints of
    // 9 as arguments.
    std::vector<t_atom> filler(300, L(9));
    filler[0] = S("eval_a");
    filler[1] = S("filler");
    t_atom tail[] = {S("eval_b"), S("appended"), L(42)};
    binbuf_append(g_growing, nullptr, static_cast<long>(filler.size()), filler.data());
    // The semicolon ends the filler message, so that eval_b in the tail is read as a receiver and
    // not as one more argument.
    t_atom semi = SEMI();
    binbuf_append(g_growing, nullptr, 1, &semi);
    binbuf_append(g_growing, nullptr, 3, tail);
    return nullptr;
}

// Frees the binbuf being evaluated.
void *listener_drop(t_listener *x) {
    g_heard.push_back(std::string(x->name) + ": drop");
    freeobject(g_growing);
    // Lets the test see that the drop took place and that there is nothing left for it to free.
    g_growing = nullptr;
    return nullptr;
}

// "anything" takes the selectors without a method of their own, int, float and list among them.
// die, grow and drop are found first and do something to the evaluation itself.
t_class *listener_class() {
    static t_class *c = [] {
        t_class *k = class_new("eval_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_anything), "anything", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_die), "die", 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_grow), "grow", 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_drop), "drop", 0);
        return k;
    }();
    return c;
}

t_listener *listener_new(const char *name) {
    auto *x = static_cast<t_listener *>(object_alloc(listener_class()));
    x->name = name;
    // Binds the listener to its name, which is how a stream finds it. TearDown frees whatever is
    // bound there.
    gensym(name)->thing = x;
    return x;
}

// The instance atom followed by the arguments $1, $2 and so on.
std::vector<t_atom> args(std::vector<t_atom> rest, t_atom_long instance = 1045) {
    // Puts the instance number at index 0, so that $n is found at index n and $0 gives 1045 by
    // default.
    rest.insert(rest.begin(), L(instance));
    return rest;
}

// Runs both evaluators on the same atoms: the binbuf evaluator sees them through binbuf_append.
struct Both {
    void *atoms_result;
    void *binbuf_result;
    std::vector<std::string> atoms_heard, binbuf_heard;
    std::vector<std::string> atoms_posted, binbuf_posted;
};

class Eval : public ::testing::Test {
protected:
    void SetUp() override {
        a = listener_new("eval_a");
        b = listener_new("eval_b");
        // The log and the console are global to the run, so both are emptied before a test body
        // starts.
        g_heard.clear();
        console.clear();
    }
    void TearDown() override {
        for (const char *n : {"eval_a", "eval_b"}) {
            // Frees through the symbol, so a test whose listener is already freed must set thing
            // to null first, or it would be freed twice.
            if (gensym(n)->thing) object_free(gensym(n)->thing);
            gensym(n)->thing = nullptr;
        }
    }

    // Takes the atoms by value, so the caller's stream stays as it was for the second evaluator.
    // The log and the console are cleared first, so the checks after a call see that one run.
    void *eval_atoms(std::vector<t_atom> atoms, std::vector<t_atom> arguments = args({}), t_object *receiver = nullptr) {
        g_heard.clear();
        console.clear();
        return atoms_eval(atoms.data(), static_cast<long>(atoms.size()), static_cast<long>(arguments.size()),
                          arguments.data(), receiver);
    }

    void *eval_binbuf(std::vector<t_atom> atoms, std::vector<t_atom> arguments = args({}), t_object *receiver = nullptr) {
        t_binbuf *bb = binbuf_new();
        for (t_atom &x : atoms)  // keep symbols that set and append would read
            if (x.a_type == A_SYM && (x.a_w.w_sym->name[0] == '$' || x.a_w.w_sym->name[0] == ';'))
                ADD_FAILURE() << "test atoms must not be read by binbuf_append";
        binbuf_append(bb, nullptr, static_cast<long>(atoms.size()), atoms.data());
        g_heard.clear();
        console.clear();
        // The values lie behind the type area, so evaluation starts at the offset b_typesize.
        void *result = binbuf_evalbuffer(bb, bb->b_typesize, static_cast<long>(arguments.size()), arguments.data(), receiver);
        freeobject(bb);
        return result;
    }

    t_listener *a = nullptr;
    t_listener *b = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(Eval, ReceiversSeparatorsAndTheResultOfTheLastMessage) {
    // foo bar 1, baz; qux 2: the thing of foo hears bar 1 and baz, that of qux hears int 2.
    std::vector<t_atom> stream = {S("eval_a"), S("bar"), L(1), COMMA(), S("baz"), SEMI(), S("eval_b"), L(2)};
    const std::vector<std::string> expect = {"eval_a: bar 1:1", "eval_a: baz", "eval_b: int 1:2"};
    // The last message, int 2, has one argument: 100 + 1. The message before it, baz, would have
    // given 100.
    EXPECT_EQ(eval_atoms(stream), reinterpret_cast<void *>(101));
    EXPECT_EQ(g_heard, expect);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(eval_binbuf(stream), reinterpret_cast<void *>(101));
    EXPECT_EQ(g_heard, expect);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(Eval, SelectorsOfNumberMessages) {
    // The stream names no receiver, so the one passed in is used. A lone number gets the selector
    // int or float, several numbers get list whatever the first one is, and a leading symbol is
    // itself the selector.
    std::vector<t_atom> stream = {L(1), L(2), L(3), COMMA(), L(4), COMMA(), F(0.5), COMMA(), F(1.5), L(2), COMMA(),
                                  S("sym"), F(1)};
    const std::vector<std::string> expect = {"eval_a: list 1:1 1:2 1:3", "eval_a: int 1:4", "eval_a: float 2:0.50",
                                             "eval_a: list 2:1.50 1:2", "eval_a: sym 2:1.00"};
    eval_atoms(stream, args({}), &a->ob);
    EXPECT_EQ(g_heard, expect);
    eval_binbuf(stream, args({}), &a->ob);
    EXPECT_EQ(g_heard, expect);
}

TEST_F(Eval, ASemicolonFirstClearsTheCallersReceiver) {
    // Without the semicolon, eval_b would be the selector of a message to a. After it no receiver
    // is set, so the symbol is looked up as one.
    std::vector<t_atom> stream = {SEMI(), S("eval_b"), S("hello")};
    eval_atoms(stream, args({}), &a->ob);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_b: hello"});
    eval_binbuf(stream, args({}), &a->ob);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_b: hello"});
}

TEST_F(Eval, NothingAtomEndsTheEvaluation) {
    t_atom nothing;
    nothing.a_type = A_NOTHING;
    nothing.a_w.w_obj = nullptr;
    // The message before the nothing atom is still sent, without the atoms behind it.
    eval_atoms({S("eval_a"), S("one"), nothing, S("two")});
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: one"});
}

TEST_F(Eval, DollarArgumentsTakeTheCallersArguments) {
    std::vector<t_atom> arguments = args({S("eval_b"), F(2.5), S("osc")});
    // $1 stands in the receiver's place and gives eval_b. "3-freq" becomes the selector osc-freq,
    // and "0-name" takes the instance number. The comma keeps eval_b as the receiver.
    std::vector<t_atom> stream = {D(1), S("set"), D(2), D(3), COMMA(), DS("3-freq"), DS("0-name")};
    const std::vector<std::string> expect = {"eval_b: set 2:2.50 3:osc", "eval_b: osc-freq 3:1045-name"};
    eval_atoms(stream, arguments);
    EXPECT_EQ(g_heard, expect);
    eval_binbuf(stream, arguments);
    EXPECT_EQ(g_heard, expect);
}

TEST_F(Eval, DollarArgumentOutOfRangeIsPostedAndKeptAsASymbol) {
    // The instance number is the one argument here, so both 1 and 4 are out of range. The message
    // still goes out, with the symbols $1 and 4-x in their places.
    std::vector<t_atom> stream = {S("eval_a"), S("m"), D(1), DS("4-x")};
    eval_atoms(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: m 3:$1 3:4-x"});
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"\"$\" variable out of range (1)",
                                                         "\"$\" symbol variable out of range"}));
    eval_binbuf(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: m 3:$1 3:4-x"});
    // The binbuf evaluator posts one text for both kinds, while atoms_eval names the number and
    // has a second text for symbols.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"\"$\" variable out of range", "\"$\" variable out of range"}));
}

TEST_F(Eval, ReceiverErrorsSkipToTheNextSeparator) {
    // $1 is the number 5, which cannot name a receiver, $2 names a symbol with nothing bound to
    // it, and 7 lies beyond the three atoms.
    std::vector<t_atom> arguments = args({L(5), S("eval_nobody")});
    struct Case {
        std::vector<t_atom> stream;
        const char *posted_atoms;
        const char *posted_binbuf;
    };
    // A null posted_binbuf means that both evaluators post the same text; the float receiver is
    // the one case where they differ. In the last case a comma ends the skipping too, and as no
    // receiver was found, eval_a behind it is read as one.
    const Case cases[] = {
        {{S("eval_nobody"), S("x"), SEMI(), S("eval_a"), S("after")}, "eval_nobody: no such object", nullptr},
        {{D(1), S("x"), SEMI(), S("eval_a"), S("after")}, "5: not a symbol", nullptr},
        {{D(2), S("x"), SEMI(), S("eval_a"), S("after")}, "eval_nobody: no such object", nullptr},
        {{D(7), S("x"), SEMI(), S("eval_a"), S("after")}, "$7: argument out of range", nullptr},
        {{DS("7x"), S("x"), SEMI(), S("eval_a"), S("after")}, "$7x: argument out of range", nullptr},
        {{L(3), S("x"), SEMI(), S("eval_a"), S("after")}, "3: not a symbol", nullptr},
        {{F(1.5), S("x"), SEMI(), S("eval_a"), S("after")}, "1.50: not a symbol", "?: not a symbol"},
        {{S("eval_nobody"), S("x"), COMMA(), S("eval_a"), S("after")}, "eval_nobody: no such object", nullptr},
    };
    for (const Case &c : cases) {
        eval_atoms(c.stream, arguments);
        EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: after"}) << c.posted_atoms;
        EXPECT_EQ(console.lines(), std::vector<std::string>{c.posted_atoms});
        eval_binbuf(c.stream, arguments);
        EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: after"}) << c.posted_atoms;
        EXPECT_EQ(console.lines(), std::vector<std::string>{c.posted_binbuf ? c.posted_binbuf : c.posted_atoms});
    }
}

TEST_F(Eval, BadAtomsInAMessageDropIt) {
    t_listener *obj = a;
    // One object atom drops the whole message, the good int behind it included. The comma keeps
    // eval_a as the receiver, so "next" still arrives.
    std::vector<t_atom> stream = {S("eval_a"), S("m"), O(obj), L(1), COMMA(), S("next")};
    eval_atoms(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: next"});
    EXPECT_EQ(console.lines(), std::vector<std::string>{"bad argument (4)"});
    eval_binbuf(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: next"});
    // The binbuf evaluator names the class of the receiver in front of the text.
    EXPECT_EQ(console.lines(), std::vector<std::string>{"eval_listener: bad argument"});
}

TEST_F(Eval, AMessageThatDoesNotStartWithANameOrNumberIsBadlyFormed) {
    std::vector<t_atom> arguments = args({O(a)});
    // The object comes in through $1 and lands in the selector's place after replacement. The
    // receiver itself is good, so this is reported differently from a receiver error.
    eval_atoms({S("eval_b"), D(1), L(2), SEMI(), S("eval_b"), S("ok")}, arguments);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_b: ok"});
    EXPECT_EQ(console.lines(), std::vector<std::string>{"badly formed message"});
}

TEST_F(Eval, TypedPlaceholdersBecomeZerosInAtomListsOnly) {
    // #i and #f with one digit from 1 up are placeholders for an int and a float zero. The digit
    // 0, another letter or a second digit leaves the atom a plain symbol.
    std::vector<t_atom> stream = {S("eval_a"), S("m"), S("#i1"), S("#f2"), S("#i0"), S("#x1"), S("#i12")};
    eval_atoms(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: m 1:0 2:0.00 3:#i0 3:#x1 3:#i12"});
    eval_binbuf(stream);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: m 3:#i1 3:#f2 3:#i0 3:#x1 3:#i12"});
}

TEST_F(Eval, LongListsUseAHeapBufferAndFreeIt) {
    std::vector<t_atom> stream = {S("eval_a"), S("many")};
    for (int i = 0; i < 298; ++i) stream.push_back(L(i));
    ASSERT_EQ(stream.size(), 300u);
    // Two atoms name the receiver and the selector, so 298 of the 300 are arguments and the result
    // is 398.
    EXPECT_EQ(eval_atoms(stream), reinterpret_cast<void *>(100 + 298));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].substr(0, 24), "eval_a: many 1:0 1:1 1:2");
    EXPECT_EQ(g_heard[0].substr(g_heard[0].size() - 6), " 1:297");
}

// A long list whose atoms need no replacing goes without a copy: its long messages are handed on
// where they stand, the short ones through the stack area, and the separators end and keep
// receivers as in any list. With one atom that is replaced, the list is copied as before.
TEST_F(Eval, LongListsOfPlainAtomsAreDeliveredAsTheyStand) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a placeholder in the list" : "plain atoms only");
        std::vector<t_atom> stream = {S("eval_a"), S("long")};
        for (int i = 0; i < 300; ++i) stream.push_back(L(i));
        // The one atom that differs between the two rounds sits in the short message, yet it
        // decides how the long ones are delivered.
        stream.insert(stream.end(), {COMMA(), S("short"), replaced ? S("#i1") : L(1), SEMI(), S("eval_b"), S("words")});
        for (int i = 0; i < 400; ++i) stream.push_back(S("w"));
        stream.insert(stream.end(), {SEMI(), S("eval_a"), F(2.5f)});
        g_heard.clear();
        // eval_atoms does not clear this list, so it is done here.
        g_argvs.clear();
        t_atom instance = L(0);
        // Called directly and not through eval_atoms, which would copy the vector; the addresses
        // below are compared with this stream's own data.
        EXPECT_EQ(atoms_eval(stream.data(), static_cast<long>(stream.size()), 1, &instance, nullptr),
                  reinterpret_cast<void *>(101));
        ASSERT_EQ(g_heard.size(), 4u);
        ASSERT_EQ(g_argvs.size(), 4u);
        EXPECT_EQ(g_argvs[0] == stream.data() + 2, !replaced) << "the long message's own atoms";
        // The first w stands at 308: 2 + 300 atoms of the first message, a comma, short and its
        // argument, a semicolon, eval_b and words.
        EXPECT_EQ(g_argvs[2] == stream.data() + 308, !replaced);
        EXPECT_EQ(g_heard[0].substr(0, 24), "eval_a: long 1:0 1:1 1:2");
        EXPECT_EQ(g_heard[0].substr(g_heard[0].size() - 6), " 1:299");
        // An argument such as " 1:5" takes 4 characters. The 90 numbers from 10 to 99 take one
        // more each, and the 200 from 100 to 299 take two more.
        EXPECT_EQ(g_heard[0].size(), std::string("eval_a: long").size() + 300 * 4 + 90 + 200 * 2);
        EXPECT_EQ(g_heard[1], "eval_a: short 1:" + std::string(replaced ? "0" : "1"));
        EXPECT_EQ(g_heard[2].size(), std::string("eval_b: words").size() + 400 * 4);
        EXPECT_EQ(g_heard[3], "eval_a: float 2:2.50");
    }
}

TEST_F(Eval, AFullMessageBufferRaisesTheAlertAndDropsTheMessage) {
    t_binbuf *bb = binbuf_new();
    t_atom stream[] = {S("eval_a"), S("long"), L(1), L(2), COMMA(), S("short"), L(1)};
    binbuf_append(bb, nullptr, 7, stream);
    rux::ouchstring_clearhistory();
    // Room for two atoms. "long 1 2" has three with its selector and is dropped whole; "short 1"
    // has two and fits, and the comma has kept its receiver.
    t_atom buffer[2];
    t_atom instance = L(0);
    binbuf_evaluate(2, bb->b_typesize, bb, 1, &instance, nullptr, buffer);
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: short 1:1"});
    EXPECT_EQ(rux::ouchstring_history(), std::vector<std::string>{"Message stack overflow"});
    freeobject(bb);
}

TEST_F(Eval, BinbufEvalPadsTheArguments) {
    t_binbuf *bb = binbuf_new();
    // binbuf_insert reads the # spellings as dollar arguments, which is why values and not symbols
    // arrive below.
    t_atom stream[] = {S("eval_a"), S("m"), S("#1"), S("#2"), S("#3"), S("#0-x")};
    binbuf_insert(bb, nullptr, 6, stream);
    t_atom given[] = {S("first"), L(2)};
    // The arguments are passed without an instance atom in front, unlike those of the evaluators
    // above: the first one given is already $1.
    binbuf_eval(bb, 2, given, nullptr);
    ASSERT_EQ(g_heard.size(), 1u);
    // $3 is padded with 0; #0 names the instance number that argpad gave.
    EXPECT_EQ(g_heard[0].substr(0, 30), "eval_a: m 3:first 1:2 1:0 3:10");
    EXPECT_EQ(g_heard[0].substr(g_heard[0].size() - 2), "-x");
    freeobject(bb);
}

TEST_F(Eval, MessagesAppendedWhileEvaluatingAreEvaluatedInTurn) {
    g_growing = binbuf_new();
    t_atom stream[] = {S("eval_a"), S("grow")};
    // binbuf_insert closes the message with a semicolon, so the filler that grow appends starts a
    // message of its own.
    binbuf_insert(g_growing, nullptr, 2, stream);
    int32_t typesize = g_growing->b_typesize;
    binbuf_eval(g_growing, 0, nullptr, nullptr);
    EXPECT_GT(g_growing->b_typesize, typesize);  // the values moved up behind a larger type area
    // All three are heard within the one binbuf_eval call, so the evaluator has to look up the end
    // and the data again after a message instead of keeping what it read at the start.
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0], "eval_a: grow");
    EXPECT_EQ(g_heard[1].substr(0, 20), "eval_a: filler 1:9 1");
    EXPECT_EQ(g_heard[2], "eval_b: appended 1:42");
    freeobject(g_growing);
    g_growing = nullptr;
}

TEST_F(Eval, ABinbufFreedByItsOwnMessageEndsItsEvaluation) {
    g_growing = binbuf_new();
    t_atom stream[] = {S("eval_a"), S("drop"), COMMA(), S("never")};
    binbuf_append(g_growing, nullptr, 4, stream);
    binbuf_eval(g_growing, 0, nullptr, nullptr);
    // After drop returns, the atoms of "never" are in freed memory. The evaluator has to notice
    // that the binbuf is gone before it reads on.
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: drop"});
    EXPECT_EQ(g_growing, nullptr);
}

TEST_F(Eval, AReceiverFreedByItsMessageIsNotSentTheNextOne) {
    t_symbol *name = gensym("eval_a");
    eval_atoms({S("eval_a"), S("die"), COMMA(), S("after")});
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: die"});
    // The comma would keep the receiver, but it has been freed, so the second message is refused
    // and reported by its selector.
    EXPECT_EQ(console.lines(), std::vector<std::string>{"typedmess: after: corrupt object"});
    // The symbol still holds the freed listener, which TearDown would free again.
    name->thing = nullptr;
}

TEST_F(Eval, AThingThatIsNoObjectIsNotRead) {
    int not_an_object = 0;
    // A thing may be any pointer. It has to be recognised as no object before a method is looked
    // up through it, and the message after the semicolon must still arrive.
    gensym("eval_plain")->thing = &not_an_object;
    eval_atoms({S("eval_plain"), S("m"), SEMI(), S("eval_a"), S("ok")});
    EXPECT_EQ(g_heard, std::vector<std::string>{"eval_a: ok"});
    EXPECT_EQ(console.lines(), std::vector<std::string>{"typedmess: m: corrupt object"});
    // The symbol outlives this test, and would be left pointing at a local variable that is gone.
    gensym("eval_plain")->thing = nullptr;
}

TEST(DollarSym, ExpandsTheLeadingArgumentDigit) {
    t_atom arguments[] = {L(1045), S("osc"), F(0.5)};
    EXPECT_EQ(dollarsym_expand(gensym("0-name"), 3, arguments), gensym("1045-name"));
    EXPECT_EQ(dollarsym_expand(gensym("1-freq"), 3, arguments), gensym("osc-freq"));
    // The digit alone is enough: the whole name becomes the argument's text, with a float written
    // to two places.
    EXPECT_EQ(dollarsym_expand(gensym("2"), 3, arguments), gensym("0.50"));
    // With 3 atoms the highest index is 2, so 3 gives null. A name with no leading digit, an empty
    // name and an empty argument list give null as well.
    EXPECT_EQ(dollarsym_expand(gensym("3-x"), 3, arguments), nullptr);
    EXPECT_EQ(dollarsym_expand(gensym("x"), 3, arguments), nullptr);
    EXPECT_EQ(dollarsym_expand(gensym(""), 3, arguments), nullptr);
    EXPECT_EQ(dollarsym_expand(gensym("0-x"), 0, arguments), nullptr);
    // "osc" and 2,000 letters would make 2,003 characters; the result is cut to 1,023 and is still
    // a symbol, not null.
    std::string long_name = "1" + std::string(2000, 'y');
    t_symbol *cut = dollarsym_expand(gensym(long_name.c_str()), 3, arguments);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->name).size(), 1023u);
}

}  // namespace
