// The Java VM of the process: the one published as the thing of "_#RUX_JAVA_VM#_", else one
// the process already runs, else a new one; at most one per process.
#pragma once

#include <jni.h>

namespace vqj {

// The VM, published; null (posted) when none can be had.
JavaVM *vm();

// The environment of the calling thread, attaching it when the VM does not know it yet (a
// thread attached here is detached when it ends).
JNIEnv *attach(JavaVM *vm);

}  // namespace vqj
