// Start-up registration of built-in classes that this build does not have yet: each call is
// the place where its classes will register, and does nothing today.
#pragma once

extern "C" {
// The "key" and "keyup" objects.
void key_initclass(void);
void keyup_initclass(void);
// The patcher-level menu-bar object.
void menubar_initclass(void);
}
