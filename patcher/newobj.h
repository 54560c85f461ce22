// State of the object box that the kernel reads while objects are made.
#pragma once

extern "C" {
// Set by the object box while it makes its object; object_alloc reads and clears it.
extern char newobj_constructing;
}
