// Start-up registration of built-in classes. The patcher-level menu-bar object is not in this
// build yet: its call is the place where its class will register, and does nothing today.
#pragma once

extern "C" {
// The "key" and "keyup" objects (objects/classic/keys.cpp).
void key_initclass(void);
void keyup_initclass(void);
// The patcher-level menu-bar object.
void menubar_initclass(void);
}
