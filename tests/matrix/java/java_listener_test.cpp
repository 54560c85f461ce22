// PixmoListener: notifications of a named library object reach Java as events, on the thread
// that notified; the peer holds the Java listener while it lives, and not after.
#include <string>
#include <thread>

#include "java_test_util.h"
#include "pxm_object.h"

namespace {

using namespace jtest;

// A test notifies the subject's peer from C++, the listener attached to the subject's name turns
// that into a Java event, and the log, given to the listener as its Consumer, keeps the event as a
// line to compare.
class JavaListener : public JavaTest {
protected:
    void SetUp() override {
        JavaTest::SetUp();
        // With no environment nothing is made, and subject stays null for TearDown to test.
        if (!env) return;
        subject = pixmo_object("pxmtest.echo");
        name = text(call(subject, "getRegisteredName", "()Ljava/lang/String;").l);
        log = make("com/orvane/pixmotest/EventLog", "()V");
    }
    void TearDown() override {
        if (subject) call(subject, "close", "()V");
        JavaTest::TearDown();
    }
    jobject listen(const char *to) {
        return make("com/orvane/pixmo/PixmoListener", "(Ljava/lang/String;Ljava/util/function/Consumer;)V",
                    {jv(to ? static_cast<jobject>(str(to)) : nullptr), jv(log)});
    }
    // The log is never emptied during a test, so each call returns all events so far and a size
    // that stays the same means nothing new was heard.
    std::vector<std::string> lines() { return strings_of(call(log, "lines", "()[Ljava/lang/String;").l); }
    void notify(const char *msg, void *data = nullptr) { pxm_object_notify(peer_of(subject), gensym(msg), data); }

    jobject subject = nullptr, log = nullptr;
    std::string name;
};

TEST_F(JavaListener, EventsCarryTheSubjectTheMessageAndItsAtoms) {
    jobject l = listen(name.c_str());
    EXPECT_EQ(text(call(l, "getSubjectName", "()Ljava/lang/String;").l), name);
    notify("hello");
    // A leading symbol in the array becomes the event's message, so "pos" is logged in place of
    // "typedmess". The remaining atoms are numbered from 1, which gives "1:1 2:2.5".
    t_atom value[3];
    atom_setsym(value, gensym("pos"));
    atom_setlong(value + 1, 1);
    atom_setfloat(value + 2, 2.5);
    t_atomarray *data = atomarray_new(3, value);
    notify("typedmess", data);
    // The array is freed before the log is read, so the logged text must not depend on it any
    // longer.
    object_free(data);
    EXPECT_EQ(lines(), (std::vector<std::string>{name + " hello []", name + " pos [1:1 2:2.5]"}));
    call(l, "close", "()V");
}

TEST_F(JavaListener, ASecondAttachMovesTheListenerAndKeepsItsOneReference) {
    jobject other = pixmo_object("pxmtest.echo");
    const std::string other_name = text(call(other, "getRegisteredName", "()Ljava/lang/String;").l);
    jobject l = listen(name.c_str());
    void *peer = peer_of(l);
    // This pointer is what the peer holds for its Java listener. Finding the same one after the
    // move shows that no second reference was made in its place.
    void *held = pxm_object_method(peer, gensym("getcbdata"));
    ASSERT_NE(held, nullptr);
    call(l, "setSubjectName", "(Ljava/lang/String;)V", {jv(str(other_name.c_str()))});
    EXPECT_EQ(pxm_object_method(peer, gensym("getcbdata")), held);
    // The former subject is notified first; only the line of the new one may appear.
    notify("old");
    pxm_object_notify(peer_of(other), gensym("new"), nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{other_name + " new []"}));

    // No name: attached to nothing.
    call(l, "setSubjectName", "(Ljava/lang/String;)V", {jv(static_cast<jobject>(nullptr))});
    // Detached, the peer's attribute is the empty symbol, and Java sees that as null.
    EXPECT_EQ(object_attr_getsym(peer, gensym("subjectname")), gensym(""));
    EXPECT_EQ(text(call(l, "getSubjectName", "()Ljava/lang/String;").l), "<null>");
    pxm_object_notify(peer_of(other), gensym("unheard"), nullptr);
    EXPECT_EQ(lines().size(), 1u);
    call(l, "close", "()V");
    call(other, "close", "()V");
}

// The peer's reference keeps a listener that Java no longer holds alive and hearing; closing
// it drops the reference (once: a second deletion would stop the checked VM), and it goes.
TEST_F(JavaListener, ThePeerHoldsTheListenerUntilItIsClosed) {
    // Local references would themselves keep the listener alive. Those made from here on are
    // dropped with the frame, which leaves the peer's reference as the only strong one.
    ASSERT_EQ(env->PushLocalFrame(16), 0);
    jobject l = listen(name.c_str());
    jweak weak = env->NewWeakGlobalRef(l);
    jobject ref = call_static("com/orvane/pixmotest/Workers", "weak", "(Ljava/lang/Object;)Ljava/lang/ref/WeakReference;",
                              {jv(l)})
                      .l;
    // The WeakReference object is needed after the frame is gone, so it gets a global reference;
    // that keeps the WeakReference alive, not the listener it points to.
    jobject kept_ref = env->NewGlobalRef(ref);
    env->PopLocalFrame(nullptr);

    const char *collected_sig = "(Ljava/lang/ref/WeakReference;)Z";
    EXPECT_FALSE(call_static("com/orvane/pixmotest/Workers", "collected", collected_sig, {jv(kept_ref)}).z);
    notify("still");
    EXPECT_EQ(lines(), (std::vector<std::string>{name + " still []"}));

    // The weak reference gives a usable object only while the listener lives. The new local
    // reference is strong, so it has to be deleted before asking whether the listener was
    // collected.
    jobject again = env->NewLocalRef(weak);
    ASSERT_NE(again, nullptr);
    call(again, "close", "()V");
    env->DeleteLocalRef(again);
    EXPECT_TRUE(call_static("com/orvane/pixmotest/Workers", "collected", collected_sig, {jv(kept_ref)}).z);
    // After the close the subject still notifies, but the log keeps its single line.
    notify("gone");
    EXPECT_EQ(lines().size(), 1u);
    env->DeleteWeakGlobalRef(weak);
    env->DeleteGlobalRef(kept_ref);
}

// A thread the VM does not know is attached for the event and detached when it ends.
TEST_F(JavaListener, ANotificationFromAnotherThreadReachesJavaThere) {
    jobject l = listen(name.c_str());
    // The count is taken before the new thread exists. An equal count after it has ended shows
    // that no thread stayed attached to the VM.
    const jint before = call_static("com/orvane/pixmotest/Workers", "liveThreads", "()I").i;
    notify("here");
    // The peer is read here and captured as a plain pointer, so the lambda makes no JNI call
    // itself on a thread the VM has not seen.
    void *peer = peer_of(subject);
    // Joining first fixes the order of the two lines and makes sure the second event is in the log
    // before it is read.
    std::thread([peer] { pxm_object_notify(peer, gensym("elsewhere"), nullptr); }).join();
    EXPECT_EQ(lines(), (std::vector<std::string>{name + " here []", name + " elsewhere []"}));
    const std::vector<std::string> threads = strings_of(call(log, "threads", "()[Ljava/lang/String;").l);
    ASSERT_EQ(threads.size(), 2u);
    // Different threads in the log show that the event runs on the notifying thread instead of
    // being handed to a common one.
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(call_static("com/orvane/pixmotest/Workers", "liveThreads", "()I").i, before);
    call(l, "close", "()V");
}

}  // namespace
