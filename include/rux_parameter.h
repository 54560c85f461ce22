/* Parameters: an object of a parameter-enabled class publishes one value with a name, a type and
 * ranges; the parameters of one top-level patcher are gathered and ordered by its hub. */
#ifndef RUX_PARAMETER_H
#define RUX_PARAMETER_H
#include "rux_types.h"
#include "rux_object.h"
RUX_BEGIN_DECLS

/* Flags of class_parameter_addmethod. */
enum {
    PARAM_METHOD_PRE = 0x1,      /* the next argument is the hook run before the method */
    PARAM_METHOD_POST = 0x2,     /* the next argument is the hook run after the method */
    PARAM_METHOD_WRAPPER = 0x4,  /* the next argument is the caller's own wrapper */
    PARAM_METHOD_PLAIN = 0x8000  /* installed as it is, without wrapping */
};

/* Makes the classes "param_object", "param_hub", "param_hub_window" and "param_tester";
 * run once by the object system's start-up. */
RUX_API void param_initclass(void);

/* Gives a class the attribute "parameter_enable" and the messages "getnames" and "anything". */
RUX_API void class_parameter_init(t_class *c);

/* (class, function, selector, flags, [wrapper], [pre], [post], type codes ..., 0): adds a method
 * whose hooks run around it while the instance is in parameter mode. At most seven type codes
 * are kept. -2 without a class, else 0. */
RUX_API t_rux_err class_parameter_addmethod(t_class *c, t_method m, const char *name, long flags, ...);

/* Gives a new instance its parameter object: 0, or -1 after an error message. */
RUX_API t_rux_err object_parameter_install(t_object *x);

RUX_END_DECLS
#endif
