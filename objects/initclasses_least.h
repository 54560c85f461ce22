// Start-up registration of built-in classes that the start-up calls by name.
#pragma once

extern "C" {
// The "key" and "keyup" objects (objects/classic/patchers/keys.cpp).
void key_initclass(void);
void keyup_initclass(void);
// The patcher-level menu-bar object with its item and receiver classes (objects/menubar/).
void menubar_initclass(void);
}
