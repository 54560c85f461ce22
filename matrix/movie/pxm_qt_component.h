// The movie component class "pxm_qt_component" (made with pxm_object_new and the component and
// value as C arguments).
#pragma once

extern "C" {
// Registers the class; 0.
long pxm_qt_component_init(void);
}

namespace pxm {

// Makes `key` a key of the object's first instance (the movie objects that share the instance
// join it this way); answers the entry, or null.
void *qt_component_add_key(void *x, void *key);

}  // namespace pxm
