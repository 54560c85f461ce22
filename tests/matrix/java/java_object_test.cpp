// PixmoObject's natives: making library objects by class name, their registered names,
// messages of every argument shape, attributes, questions, matrix calculations, and objects
// without a living peer.
#include <cstdint>
#include <string>

#include "java_test_util.h"
#include "pxm_object.h"

namespace {

using namespace jtest;

const char kAtoms[] = "[Lcom/orvane/rux/Atom;";
// The slashed form without "L" and ";" is the one used to look up a class; inside a method
// signature the type needs both.
const char kObject[] = "com/orvane/pixmo/PixmoObject";

// Unlike a fixture with one shared object, this one leaves each test to make its objects and close
// them. The echo object records what reaches it, and last_heard turns the latest message into
// text.
class JavaObject : public JavaTest {
protected:
    jobject echo() { return pixmo_object("pxmtest.echo"); }
    // The separator is added even when there are no atoms, so a bare message reads "bang: " with a
    // blank at the end. "<nothing>" means that no message arrived.
    std::string last_heard() {
        const std::vector<Heard> h = heard();
        return h.empty() ? "<nothing>" : h.back().selector + ": " + describe(h.back().atoms);
    }
};

TEST_F(JavaObject, MakesTheLibraryClassOfTheDottedName) {
    struct Case {
        const char *java, *library;
    };
    // Dots become underscores, with one exception in this list: "pxm.matrix" makes a
    // "pxm_matrix_wrapper", the object around a matrix.
    for (const Case &c : {Case{"pxm.matrix", "pxm_matrix_wrapper"}, Case{"pxm.op", "pxm_op"},
                          Case{"pxmtest.echo", "pxmtest_echo"}, Case{"pxm.listener", "pxm_listener"}}) {
        jobject o = pixmo_object(c.java);
        void *peer = peer_of(o);
        ASSERT_NE(peer, nullptr) << c.java;
        EXPECT_EQ(object_classname(peer), gensym(c.library)) << c.java;
        EXPECT_EQ(text(call(o, "getPixmoClass", "()Ljava/lang/String;").l), c.library);
        call(o, "close", "()V");
        // Closing clears the peer field, so later calls on the Java object find no peer.
        EXPECT_EQ(peer_of(o), nullptr) << c.java;
    }
    // An unknown class still gives a Java object, only with a null peer, so callers cannot take
    // the object's existence as proof of success. What is posted meanwhile is caught by posts_of.
    std::string log = posts_of([&] { EXPECT_EQ(peer_of(pixmo_object("pxmtest.no.such.class")), nullptr); });
}

// Names are at most 255 bytes: a longer one is refused before anything is copied or looked up.
TEST_F(JavaObject, AClassNameLongerThanAnyClassNameIsRefused) {
    // Eight bytes of prefix and 300 of 'x' make the 308 that the message reports.
    const std::string name = "pxmtest." + std::string(300, 'x');
    // Declared outside the lambda because the object is examined after the posts have been
    // collected.
    jobject o = nullptr;
    const std::string log = posts_of([&] { o = pixmo_object(name.c_str()); });
    EXPECT_EQ(peer_of(o), nullptr);
    EXPECT_NE(log.find("pxm_java_pxmobj_new: a class name of 308 bytes is too long (at most 255)"), std::string::npos)
        << log;
}

TEST_F(JavaObject, EveryMadeObjectHasARegisteredName) {
    jobject plain = echo();
    const std::string name = text(call(plain, "getRegisteredName", "()Ljava/lang/String;").l);
    ASSERT_NE(name, "<null>");
    // The name must lead back to the very same peer, not just to some registered object.
    EXPECT_EQ(pxm_object_findregistered(gensym(name.c_str())), peer_of(plain));

    // A class with a "registeredname" attribute is named through it.
    jobject named = pixmo_object("pxmtest.named");
    void *peer = peer_of(named);
    // The name is read from the attribute, from Java and from the registry, and all three must
    // agree.
    t_symbol *attr = object_attr_getsym(peer, gensym("registeredname"));
    ASSERT_NE(attr, nullptr);
    EXPECT_NE(attr->name[0], 0);
    EXPECT_EQ(text(call(named, "getRegisteredName", "()Ljava/lang/String;").l), attr->name);
    EXPECT_EQ(pxm_object_findregistered(attr), peer);
    call(plain, "close", "()V");
    call(named, "close", "()V");
}

TEST_F(JavaObject, SendsTheMessageOfEveryArgumentShape) {
    jobject o = echo();
    // The call is kept as a function and not made while the table is built, so the record can be
    // cleared just before each one runs.
    struct Case {
        const char *what;
        std::function<jvalue()> send;
        const char *heard;
    };
    // A std::string, so that the signatures below can be put together with +; two literals could
    // not be.
    const std::string A = kAtoms;
    // bang and the one-argument sends use fixed selectors, "bang", "int" and "float"; the other
    // forms pass the selector as their first argument.
    const Case cases[] = {
        {"bang", [&] { return call(o, "bang", ("()" + A).c_str()); }, "bang: "},
        {"send int", [&] { return call(o, "send", ("(I)" + A).c_str(), {jv(5)}); }, "int: 5"},
        {"send float", [&] { return call(o, "send", ("(F)" + A).c_str(), {jv(0.5f)}); }, "float: 0.5f"},
        {"atoms, one null",
         [&] {
             // A null element is not skipped: it becomes an atom of type nothing, so the atoms
             // after it would keep their positions.
             return call(o, "send", ("(Ljava/lang/String;" + A + ")" + A).c_str(),
                         {jv(str("tell")), jv(atom_array({atom(1), atom(0.5f), atom("x"), nullptr}))});
         },
         "tell: 1 0.5f 'x' nothing"},
        {"no atoms",
         [&] {
             // A null array is accepted and means a message without atoms. The cast marks the null
             // as an object argument.
             return call(o, "send", ("(Ljava/lang/String;" + A + ")" + A).c_str(),
                         {jv(str("tell")), jv(static_cast<jobject>(nullptr))});
         },
         "tell: "},
        {"int", [&] { return call(o, "send", ("(Ljava/lang/String;I)" + A).c_str(), {jv(str("tell")), jv(3)}); },
         "tell: 3"},
        {"int[]",
         [&] {
             return call(o, "send", ("(Ljava/lang/String;[I)" + A).c_str(), {jv(str("tell")), jv(ints({1, -2, 3}))});
         },
         "tell: 1 -2 3"},
        {"float",
         [&] { return call(o, "send", ("(Ljava/lang/String;F)" + A).c_str(), {jv(str("tell")), jv(2.5f)}); },
         "tell: 2.5f"},
        {"float[]",
         [&] { return call(o, "send", ("(Ljava/lang/String;[F)" + A).c_str(), {jv(str("tell")), jv(floats({}))}); },
         "tell: "},
        {"String",
         [&] {
             return call(o, "send", ("(Ljava/lang/String;Ljava/lang/String;)" + A).c_str(),
                         {jv(str("tell")), jv(str("word"))});
         },
         "tell: 'word'"},
        {"String[], one null",
         [&] {
             // The null sits between two words to show that "b" stays third.
             return call(o, "send", ("(Ljava/lang/String;[Ljava/lang/String;)" + A).c_str(),
                         {jv(str("tell")), jv(strings({"a", nullptr, "b"}))});
         },
         "tell: 'a' nothing 'b'"},
    };
    for (const Case &c : cases) {
        // Without this, a call that sent nothing would be compared with the text of the case
        // before it.
        clear_heard();
        const jvalue answer = c.send();
        EXPECT_EQ(last_heard(), c.heard) << c.what;
        // The echo object answers "int", so that case is left out here and its answer is checked
        // after the loop.
        if (std::string(c.what) != "send int") {
            EXPECT_EQ(describe(answer.l), "<null>") << c.what;
        }
    }
    // "int" answers its value.
    EXPECT_EQ(describe(call(o, "send", ("(I)" + A).c_str(), {jv(9)}).l), "9");
    call(o, "close", "()V");
}

TEST_F(JavaObject, AMessageThePeerDoesNotAnswerGivesNull) {
    jobject o = echo();
    const std::string sig = "(Ljava/lang/String;I)" + std::string(kAtoms);
    EXPECT_EQ(describe(call(o, "send", sig.c_str(), {jv(str("nosuchmessage")), jv(1)}).l), "<null>");
    // An unknown selector produces a null answer and no message in the record, so nothing was
    // delivered under another name.
    EXPECT_TRUE(heard().empty());
    // A null message name is treated like an unknown one.
    EXPECT_EQ(describe(call(o, "send", sig.c_str(), {jv(static_cast<jobject>(nullptr)), jv(1)}).l), "<null>");
    // understands puts the question without sending the message, so it has no effect on the peer.
    EXPECT_FALSE(call(o, "understands", "(Ljava/lang/String;)Z", {jv(str("nosuchmessage"))}).z);
    EXPECT_TRUE(call(o, "understands", "(Ljava/lang/String;)Z", {jv(str("echo"))}).z);
    call(o, "close", "()V");
}

TEST_F(JavaObject, SetsAndGetsAttributesInEveryShape) {
    jobject o = echo();
    // The signature picks the overload, and v has to hold the matching kind of value, as the
    // jvalue itself does not say which it is.
    auto set = [&](const char *sig, jvalue v) {
        return call(o, "setAttr", sig, {jv(str("value")), v}).z;
    };
    // Reads "value" unless told otherwise; the name is given only for the attribute that has no
    // value.
    auto get = [&](const char *method, const char *sig, const char *name = "value") {
        return call(o, method, sig, {jv(str(name))});
    };
    // One stored list is read through several getters. The array forms convert every atom, to int
    // or float as asked, and the single form takes the first, here 1.
    EXPECT_TRUE(set("(Ljava/lang/String;[I)Z", jv(ints({1, 2, 3}))));
    EXPECT_EQ(ints_of(get("getAttrIntArray", "(Ljava/lang/String;)[I").l), (std::vector<jint>{1, 2, 3}));
    EXPECT_EQ(describe(get("getAttr", "(Ljava/lang/String;)[Lcom/orvane/rux/Atom;").l), "1 2 3");
    EXPECT_EQ(get("getAttrInt", "(Ljava/lang/String;)I").i, 1);
    EXPECT_EQ(floats_of(get("getAttrFloatArray", "(Ljava/lang/String;)[F").l), (std::vector<jfloat>{1, 2, 3}));

    EXPECT_TRUE(set("(Ljava/lang/String;F)Z", jv(0.25f)));
    EXPECT_EQ(get("getAttrFloat", "(Ljava/lang/String;)F").f, 0.25f);
    EXPECT_TRUE(set("(Ljava/lang/String;I)Z", jv(-4)));
    EXPECT_EQ(get("getAttrInt", "(Ljava/lang/String;)I").i, -4);
    // Each set replaces the whole list: two floats take the place of the single int, and nothing
    // of the old value remains.
    EXPECT_TRUE(set("(Ljava/lang/String;[F)Z", jv(floats({0.5f, 1.5f}))));
    EXPECT_EQ(describe(get("getAttr", "(Ljava/lang/String;)[Lcom/orvane/rux/Atom;").l), "0.5f 1.5f");
    EXPECT_TRUE(set("(Ljava/lang/String;Ljava/lang/String;)Z", jv(str("word"))));
    EXPECT_EQ(text(get("getAttrString", "(Ljava/lang/String;)Ljava/lang/String;").l), "word");
    EXPECT_TRUE(set("(Ljava/lang/String;[Ljava/lang/String;)Z", jv(strings({"a", "b"}))));
    EXPECT_EQ(strings_of(get("getAttrStringArray", "(Ljava/lang/String;)[Ljava/lang/String;").l),
              (std::vector<std::string>{"a", "b"}));
    // A list may mix types, and getAttr is the getter that returns it with the type of each atom
    // kept.
    EXPECT_TRUE(set("(Ljava/lang/String;[Lcom/orvane/rux/Atom;)Z", jv(atom_array({atom(7), atom("z")}))));
    EXPECT_EQ(describe(get("getAttr", "(Ljava/lang/String;)[Lcom/orvane/rux/Atom;").l), "7 'z'");

    // A null array sets the attribute to no atoms.
    EXPECT_TRUE(set("(Ljava/lang/String;[Lcom/orvane/rux/Atom;)Z", jv(static_cast<jobject>(nullptr))));
    // No atoms read back as null, not as an array of length 0.
    EXPECT_EQ(describe(get("getAttr", "(Ljava/lang/String;)[Lcom/orvane/rux/Atom;").l), "<null>");

    // An attribute without a value, and one the object lacks.
    EXPECT_EQ(get("getAttrInt", "(Ljava/lang/String;)I", "empty").i, 0);
    EXPECT_EQ(get("getAttrFloat", "(Ljava/lang/String;)F", "empty").f, 0.f);
    EXPECT_EQ(text(get("getAttrString", "(Ljava/lang/String;)Ljava/lang/String;", "empty").l), "<null>");
    EXPECT_EQ(ints_of(get("getAttrIntArray", "(Ljava/lang/String;)[I", "empty").l), std::vector<jint>{});
    // The boolean result reports the failure; setting an attribute the object lacks gives false.
    EXPECT_FALSE(call(o, "setAttr", "(Ljava/lang/String;I)Z", {jv(str("nosuchattribute")), jv(1)}).z);
    call(o, "close", "()V");
}

TEST_F(JavaObject, MatrixcalcHandsTheMatricesItIsGivenToTheCalculation) {
    // The echo object stands in for a calculation: it notes how many matrices it got, and
    // calc_sizes returns the number of inputs and stores that of outputs.
    jobject calc = echo();
    jobject a = pixmo_matrix(1, "char", {2, 2});
    jobject b = pixmo_matrix(1, "char", {2, 2});
    jobject out = pixmo_matrix(1, "char", {2, 2});
    const std::string na = text(call(a, "getName", "()Ljava/lang/String;").l);
    const std::string nb = text(call(b, "getName", "()Ljava/lang/String;").l);
    const char *sig = "(Ljava/lang/Object;Ljava/lang/Object;)Z";
    long outputs = 0;
    // Inputs are given here as an array of names, the output as a single matrix object without an
    // array around it.
    EXPECT_TRUE(call(calc, "matrixcalc", sig, {jv(strings({na.c_str(), nb.c_str()})), jv(out)}).z);
    EXPECT_EQ(calc_sizes(&outputs), 2);
    EXPECT_EQ(outputs, 1);

    // A PixmoMatrix, a name, and an array of both.
    jobjectArray both = env->NewObjectArray(2, cls("java/lang/Object"), nullptr);
    env->SetObjectArrayElement(both, 0, a);
    env->SetObjectArrayElement(both, 1, str(nb.c_str()));
    // The output is given by name this time, so names are accepted on both sides.
    EXPECT_TRUE(call(calc, "matrixcalc", sig, {jv(both), jv(str(na.c_str()))}).z);
    EXPECT_EQ(calc_sizes(&outputs), 2);
    EXPECT_EQ(outputs, 1);

    // Anything else is left out, with an error naming its class.
    jobject number = call_static("java/lang/Integer", "valueOf", "(I)Ljava/lang/Integer;", {jv(3)}).l;
    const std::string log = posts_of([&] { call(calc, "matrixcalc", sig, {jv(number), jv(out)}); });
    EXPECT_NE(log.find("vqj: PixmoObject.matrixcalc() argument is not String, or PixmoMatrix: java.lang.Integer"),
              std::string::npos)
        << log;
    // The rejected argument is dropped rather than passed on as an empty entry, so the calculation
    // has no inputs.
    EXPECT_EQ(calc_sizes(&outputs), 0);
    for (jobject o : {calc, a, b, out}) call(o, "close", "()V");
}

// A class name longer than the buffer it is read into is cut there, at a whole character.
TEST_F(JavaObject, MatrixcalcCutsALongClassNameAtAWholeCharacter) {
    jobject calc = echo();
    // The "x" and the 200 repeats of a two-byte character give a class name well beyond 255 bytes.
    jobject odd = call_static("com/orvane/pixmotest/LongNames", "arrayOfClassNamed",
                              "(Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/Object;",
                              {jv(str("com.orvane.pixmotest.x")), jv(str("\xc3\xa9")), jv(200)})
                     .l;
    ASSERT_NE(odd, nullptr);
    // An array passed directly would be read as a list of matrices. Wrapped in another array, the
    // odd object is an element, and its own class is the one named in the error.
    jobjectArray args = env->NewObjectArray(1, cls("java/lang/Object"), nullptr);
    env->SetObjectArrayElement(args, 0, odd);
    const std::string log = posts_of([&] {
        call(calc, "matrixcalc", "(Ljava/lang/Object;Ljava/lang/Object;)Z", {jv(args), jv(static_cast<jobject>(nullptr))});
    });
    // "[L" and the 22 bytes of the package and "x", then as many two-byte characters as fit in
    // 255 bytes: 115 of them (254 bytes in all).
    std::string cut = "[Lcom.orvane.pixmotest.x";
    for (int i = 0; i < 115; ++i) cut += "\xc3\xa9";
    // The line break right after the expected name fixes where it ends; a stray half character
    // would come before it and fail the search.
    EXPECT_NE(log.find("PixmoMatrix: " + cut + "\n"), std::string::npos) << log;
    call(calc, "close", "()V");
}

TEST_F(JavaObject, MatrixcalcRunsAnOperatorOnJavaMatrices) {
    jobject op = pixmo_object("pxm.op");
    // The operator has to be chosen before it can calculate, so a failure here ends the test.
    ASSERT_TRUE(call(op, "setAttr", "(Ljava/lang/String;Ljava/lang/String;)Z", {jv(str("op")), jv(str("+"))}).z);
    jobject a = pixmo_matrix(1, "long", {3});
    jobject b = pixmo_matrix(1, "long", {3});
    jobject out = pixmo_matrix(1, "long", {3});
    EXPECT_EQ(call(a, "copyArrayToMatrix", "([I)I", {jv(ints({1, 2, 3}))}).i, 3);
    EXPECT_EQ(call(b, "copyArrayToMatrix", "([I)I", {jv(ints({10, 20, 30}))}).i, 3);
    // The array's element type is PixmoObject, which shows that the inputs need not come in an
    // Object[] or a String[].
    jobjectArray in = env->NewObjectArray(2, cls(kObject), nullptr);
    env->SetObjectArrayElement(in, 0, a);
    env->SetObjectArrayElement(in, 1, b);
    // The result is written into the cells of out; the call itself returns only whether it
    // succeeded.
    EXPECT_TRUE(call(op, "matrixcalc", "(Ljava/lang/Object;Ljava/lang/Object;)Z", {jv(in), jv(out)}).z);
    jintArray sum = ints({0, 0, 0});
    EXPECT_EQ(call(out, "copyMatrixToArray", "([I)I", {jv(sum)}).i, 3);
    // The sum is taken cell by cell: 1 + 10, 2 + 20 and 3 + 30.
    EXPECT_EQ(ints_of(sum), (std::vector<jint>{11, 22, 33}));

    // Without inputs the operator fails, and says so.
    const std::string log = posts_of([&] {
        // Null inputs are allowed by the bridge; it is the operator that fails, which reaches Java
        // as false and not as an exception.
        EXPECT_FALSE(call(op, "matrixcalc", "(Ljava/lang/Object;Ljava/lang/Object;)Z",
                          {jv(static_cast<jobject>(nullptr)), jv(out)})
                         .z);
    });
    // The posted error uses the library's class name, with the underscore, and not the dotted name
    // Java passed.
    EXPECT_NE(log.find("calling matrixcalc on pxm_op"), std::string::npos) << log;
    for (jobject o : {op, a, b, out}) call(o, "close", "()V");
}

// Whatever "_p_obj" holds, only a living peer is used: none (0), one freed already (a copy of the
// field kept across "_free", or set by reflection), or an address that is no object.
TEST_F(JavaObject, WithoutALivingPeerEveryNativeGivesItsEmptyResult) {
    jobject freed = echo();
    // The address is kept from before the close, to be put into another object later as a stale
    // peer.
    void *was = peer_of(freed);
    call(freed, "close", "()V");
    EXPECT_EQ(peer_of(freed), nullptr);
    // A second close finds no peer and does nothing.
    call(freed, "close", "()V");

    // Its address is readable memory, so the check must notice that no object lives there and
    // cannot rely on a null test alone.
    int bytes = 0;
    for (void *peer : {static_cast<void *>(nullptr), was, static_cast<void *>(&bytes)}) {
        // No constructor runs, so the object has no peer of its own and the field holds exactly
        // the value under test.
        jobject o = env->AllocObject(cls(kObject));
        set_peer(o, peer);
        const std::string A = kAtoms;
        // The empty result follows the return type: null for arrays and strings, 0 for numbers and
        // false for booleans.
        EXPECT_EQ(describe(call(o, "bang", ("()" + A).c_str()).l), "<null>");
        EXPECT_EQ(describe(call(o, "send", ("(I)" + A).c_str(), {jv(1)}).l), "<null>");
        EXPECT_EQ(describe(call(o, "send", ("(Ljava/lang/String;[I)" + A).c_str(), {jv(str("echo")), jv(ints({1}))}).l),
                  "<null>");
        EXPECT_FALSE(call(o, "setAttr", "(Ljava/lang/String;I)Z", {jv(str("value")), jv(1)}).z);
        EXPECT_EQ(call(o, "getAttrInt", "(Ljava/lang/String;)I", {jv(str("value"))}).i, 0);
        EXPECT_EQ(describe(call(o, "getAttr", ("(Ljava/lang/String;)" + A).c_str(), {jv(str("value"))}).l), "<null>");
        EXPECT_EQ(text(call(o, "getRegisteredName", "()Ljava/lang/String;").l), "<null>");
        EXPECT_EQ(text(call(o, "getPixmoClass", "()Ljava/lang/String;").l), "<null>");
        EXPECT_FALSE(call(o, "understands", "(Ljava/lang/String;)Z", {jv(str("echo"))}).z);
        EXPECT_FALSE(call(o, "matrixcalc", "(Ljava/lang/Object;Ljava/lang/Object;)Z",
                          {jv(static_cast<jobject>(nullptr)), jv(static_cast<jobject>(nullptr))})
                         .z);
        // Closing must not free what the field points to, since it is no living object, yet the
        // field is still cleared.
        call(o, "close", "()V");
        EXPECT_EQ(peer_of(o), nullptr);
    }
    // None of the messages sent in the loop may have reached an echo object.
    EXPECT_TRUE(heard().empty());
}

}  // namespace
