// Text between the library (UTF-8) and Java (UTF-16). Strings cross as UTF-16 through the VM's
// region and construction calls, never in the VM's modified UTF-8, so every character crosses
// whole (those outside the basic plane too); bytes that are no UTF-8 become U+FFFD, and so do
// unpaired surrogates of a Java string.
#pragma once

#include <jni.h>

#include <cstddef>

#include "rux_types.h"

namespace pxm {

// A new local Java string of the UTF-8 text, or null (an exception is described).
jstring pxm_java_newstring(JNIEnv *env, const char *text);

// The UTF-8 text of a Java string, in a buffer of its own.
class JavaText {
public:
    JavaText(JNIEnv *env, jstring s);
    ~JavaText();
    JavaText(const JavaText &) = delete;
    JavaText &operator=(const JavaText &) = delete;

    // False for a null string, and when no memory could be had for the text (posted).
    bool valid() const { return text_ != nullptr; }
    const char *c_str() const { return text_; }
    size_t size() const { return size_; }
    // The text's symbol; null when not valid.
    t_symbol *sym() const;
    // Cuts the text to at most `bytes` bytes, at a whole character.
    void cut(size_t bytes);

private:
    char inline_[256];
    char *text_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The symbol of a Java string; null for a null string.
t_symbol *pxm_java_getsym(JNIEnv *env, jstring s);

}  // namespace pxm
