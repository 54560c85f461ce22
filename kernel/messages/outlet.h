// The outlet and inlet records.
#pragma once

#include <atomic>
#include <vector>

#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_object.h"
#include "dll.h"

struct t_outlet {
    t_tinyobject ob;
    t_dll *connections;
    t_object *owner;
    t_symbol *type;
    t_inlet *chainedinlet;
    t_outlet *next;
    char flags;
    void *cache[2];
    short xpos;  // horizontal position in its box, kept by the box (patcher units)
    void *index;  // the live connections by destination, once there are many (outlet.cpp)
};

struct t_inlet {
    t_tinyobject ob;
    void *receiver;
    t_object *owner;
    t_symbol *type;
    t_method method;
    t_inlet *next;
    t_dll *incoming;
    char flags;
    t_hashtab *obexholder;
    short xpos;  // horizontal position in its box, kept by the box (patcher units)
};

namespace rux {

constexpr char kChained = 0x1;

t_class *outlet_class();
t_class *inlet_class();
// The "obex_container": an inlet-shaped record that holds the obex of an object without inlets.
t_class *obex_container_class();
t_inlet *obex_container_new(t_object *owner);

bool is_outlet(const void *x);
bool is_inlet(const void *x);
bool is_obex_container(const void *x);

// Makes an inlet in front of the owner's inlet list.
t_inlet *inlet_alloc(t_symbol *selector, void *owner, void *receiver, t_symbol *type);
// Appends `count` untyped inlets (outlets) as that many inlet_append (outlet_append) calls would,
// walking the owner's list once: how many were made.
long inlet_appendmany(void *owner, void *receiver, long count);
long outlet_appendmany(void *owner, long count);
// Keeps an inlet's incoming list: with a record a new entry goes in front; with null the entry
// naming the outlet is removed.
void inlet_notify(t_outlet *outlet, t_inlet *inlet, t_dll *record);
void inlet_dump(t_inlet *inlet);
// Whether one of the outlet's connections leads to the object or one of its inlets.
bool outlet_isconnectedto(void *object, t_outlet *outlet);

// The standard "float" method of classes that take ints: the value truncated toward zero goes
// to the object's "int" method.
void *float_as_int(t_object *x, double f);

// A record whose callback word is called with its user-data word.
struct t_callback_record {
    t_method callback;
    void *userdata;
};
void record_callback(t_callback_record *record);

// The grab object's redirection of another object's output to its own outlets.
void outlet_grab(t_outlet *x, t_outlet *first, t_symbol *s, short ac, t_atom *av);
void outlet_grabconnected(t_outlet *x, t_outlet *first, t_symbol *s, short ac, t_atom *av);
// The same for one object called directly.
void outlet_grabobject(t_object *target, t_outlet *first, t_symbol *s, short ac, t_atom *av);

// Frees the outlets and then the inlets of an object that is being freed.
void object_free_inlets_outlets(t_object *x);

}  // namespace rux


