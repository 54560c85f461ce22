// Atoms across the bridge: Java atoms and their arrays into atoms and back, answers of typed
// messages, numeric arrays of the cell messages, counts beyond 16 bits, and text.
#include <string>

#include "java_test_util.h"

namespace {

using namespace jtest;

// Stands in a method signature both as an argument type and as the return type, so send("echo",
// kAtoms, ...) looks up a method that takes a String and an Atom[] and returns an Atom[].
const char kAtoms[] = "[Lcom/orvane/rux/Atom;";

// Each test talks to one echo object: a call goes from Java through the bridge to the peer,
// heard() shows the atoms that arrived there, and the returned array shows what came back.
class JavaAtoms : public JavaTest {
protected:
    void SetUp() override {
        JavaTest::SetUp();
        // Without a VM environment o stays null, and TearDown then has nothing to close.
        if (env) o = pixmo_object("pxmtest.echo");
    }
    void TearDown() override {
        if (o) call(o, "close", "()V");
        JavaTest::TearDown();
    }
    // The argument type is spliced into the signature: "I" gives a method taking a String and an
    // int. A jvalue carries no type of its own, so arg must match argtype.
    jobject send(const char *msg, const char *argtype, jvalue arg) {
        const std::string sig = std::string("(Ljava/lang/String;") + argtype + ")" + kAtoms;
        return call(o, "send", sig.c_str(), {jv(str(msg)), arg}).l;
    }
    // A PixmoMatrix whose peer is the echo object, to see the cell messages it sends.
    jobject matrix_on_echo() {
        // AllocObject runs no constructor, so no library matrix is made and the peer field can be
        // set by hand. The peer still belongs to o; a test using this must clear the field when it
        // is done.
        jobject m = env->AllocObject(cls("com/orvane/pixmo/PixmoMatrix"));
        set_peer(m, peer_of(o));
        return m;
    }
    std::string last_heard() {
        const std::vector<Heard> h = heard();
        return h.empty() ? "<nothing>" : h.back().selector + ": " + describe(h.back().atoms);
    }
    jobject o = nullptr;
};

TEST_F(JavaAtoms, AFloatCrossesAsAnAtomOfTheFloatFactory) {
    // Without a selector the value goes out as a plain float message, which the echo object does
    // not answer; only "echo" sends the atoms back.
    jobject answer = call(o, "send", ("(F)" + std::string(kAtoms)).c_str(), {jv(0.5f)}).l;
    EXPECT_EQ(describe(answer), "<null>");
    jobject echoed = send("echo", "F", jv(0.5f));
    ASSERT_EQ(env->GetArrayLength(static_cast<jarray>(echoed)), 1);
    jobject a = env->GetObjectArrayElement(static_cast<jobjectArray>(echoed), 0);
    EXPECT_EQ(call(a, "getType", "()I").i, 2);
    EXPECT_TRUE(call(a, "isFloat", "()Z").z);
    EXPECT_EQ(call(a, "getFloat", "()F").f, 0.5f);
}

TEST_F(JavaAtoms, AnAtomArrayGivesLongFloatAndSymbolAtomsInOrder) {
    jobject echoed = send("echo", kAtoms, jv(atom_array({atom(3), atom(0.5f), atom("x")})));
    // Both ends are compared, so a failure tells whether the atoms went wrong on the way in or on
    // the way out.
    EXPECT_EQ(last_heard(), "echo: 3 0.5f 'x'");
    EXPECT_EQ(describe(echoed), "3 0.5f 'x'");
}

TEST_F(JavaAtoms, AnswersBecomeArraysAndAnswerListsAreFreed) {
    EXPECT_EQ(describe(send("tell", "I", jv(1))), "<null>");
    EXPECT_EQ(describe(send("one", "I", jv(1))), "7");
    EXPECT_EQ(describe(send("three", "I", jv(1))), "1 2.5f 'three'");
    // A null pointer would make the next check pass without proving anything, so the answer's
    // address must be known first.
    ASSERT_NE(last_three(), nullptr);
    EXPECT_FALSE(rux_object_isalive(last_three())) << "the answer's atom list was not freed";
}

TEST_F(JavaAtoms, CellMessagesTakeAtMost32ValuesOfAnArray) {
    jobject m = matrix_on_echo();
    // Element i holds i, so the last atom received tells how many were taken: 31 means the first
    // 32.
    std::vector<jint> forty(40);
    for (jint i = 0; i < 40; ++i) forty[i] = i;
    call(m, "setcell3d", "(III[I)V", {jv(1), jv(2), jv(3), jv(ints(forty))});
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().back().selector, "setcell3d");
    // The three coordinates do not count towards the 32, which makes 35 atoms in all.
    EXPECT_EQ(heard().back().atoms.size(), 3u + 32u);
    EXPECT_EQ(heard().back().atoms.back().a_w.w_long, 31);

    call(m, "setall", "([D)V", {jv(doubles({1.75}))});
    EXPECT_EQ(last_heard(), "setall: 1.75f");
    // The echo peer answers a getcell message with the coordinates it was sent, so these results
    // are coordinates, not cell values. Forty of them are cut to 32 on the way out.
    EXPECT_EQ(doubles_of(call(m, "getcellDouble", "([I)[D", {jv(ints(forty))}).l).size(), 32u);
    EXPECT_EQ(ints_of(call(m, "getcellInt", "([I)[I", {jv(ints({4, 5}))}).l), (std::vector<jint>{4, 5}));
    EXPECT_EQ(floats_of(call(m, "getcell3dFloat", "(III)[F", {jv(1), jv(2), jv(3)}).l),
              (std::vector<jfloat>{1, 2, 3}));
    EXPECT_EQ(describe(call(m, "getcell3d", "(III)[Lcom/orvane/rux/Atom;", {jv(7), jv(8), jv(9)}).l), "7 8 9");
    // Coordinates come first, then 'plane' with its number when one is given, then 'val' and the
    // values. A null value array leaves out 'val' as well.
    call(m, "setcell", "([IIF)V", {jv(ints({1, 2})), jv(3), jv(0.5f)});
    EXPECT_EQ(last_heard(), "setcell: 1 2 'plane' 3 'val' 0.5f");
    call(m, "setcell", "([I[D)V", {jv(ints({1})), jv(doubles({0.25, 4}))});
    EXPECT_EQ(last_heard(), "setcell: 1 'val' 0.25f 4f");
    call(m, "setcell", "([I[I)V", {jv(ints({1})), jv(static_cast<jobject>(nullptr))});
    EXPECT_EQ(last_heard(), "setcell: 1");
    // The echo object is closed through o, so the borrowed peer is taken away from m here.
    set_peer(m, nullptr);
}

// Counts are 32-bit: 40,000 values are 40,000 atoms (a 16-bit count would be negative).
TEST_F(JavaAtoms, ArraysLongerThan16BitsCrossWhole) {
    std::vector<jint> many(40000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<jint>(i);
    jobject echoed = send("echo", "[I", jv(ints(many)));
    ASSERT_NE(echoed, nullptr);
    ASSERT_EQ(env->GetArrayLength(static_cast<jarray>(echoed)), 40000);
    // The last element is read too, since a right length alone would not show that the tail was
    // filled.
    jobject last = env->GetObjectArrayElement(static_cast<jobjectArray>(echoed), 39999);
    EXPECT_EQ(call(last, "getInt", "()I").i, 39999);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().back().atoms.size(), 40000u);
}

// Text crosses as UTF-16: characters beyond the basic plane arrive whole, bytes that are no
// UTF-8 and unpaired surrogates as U+FFFD.
TEST_F(JavaAtoms, TextCrossesWholeInBothDirections) {
    // The words need one, two, three and four bytes a character in UTF-8; the last kind is a
    // surrogate pair in Java. The empty string must still arrive as one atom.
    for (const char *word : {"plain", "\xc3\xa9t\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "smile \xf0\x9f\x98\x80!", ""}) {
        jobject echoed = send("echo", "Ljava/lang/String;", jv(str(word)));
        EXPECT_EQ(last_heard(), std::string("echo: '") + word + "'");
        ASSERT_EQ(env->GetArrayLength(static_cast<jarray>(echoed)), 1) << word;
        jobject a = env->GetObjectArrayElement(static_cast<jobjectArray>(echoed), 0);
        EXPECT_EQ(text(call(a, "getString", "()Ljava/lang/String;").l), word);
    }
    // The literal is split because a hex escape takes every hex digit that follows, and 'b' is
    // one.
    EXPECT_EQ(describe(send("bad", "I", jv(0))), "'a\xef\xbf\xbd" "b'");

    // The 'x' keeps the high and the low surrogate apart, so neither finds a partner. NewString
    // takes the UTF-16 units as they are, which a UTF-8 string could not express.
    const jchar lone[] = {0xD800, 'x', 0xDE00};
    send("echo", "Ljava/lang/String;", jv(env->NewString(lone, 3)));
    EXPECT_EQ(last_heard(), "echo: '\xef\xbf\xbdx\xef\xbf\xbd'");
}

}  // namespace
