// The listener class "pxm_listener": attaches to the library object registered under its
// subject name and turns each notification into a message and atoms for a plain callback. While
// no object has the name it polls: a clock in the scheduler sets a qelem, and the qelem tries
// again on the main thread.
#include "pxm_listener_class.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pxm_atom.h"
#include "pxm_listener.h"
#include "pxm_object.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Watches a library object by name and reports its notifications to a callback. Setting the name
// runs attach, which leaves the old subject and either joins the new one or starts polling. While
// polling, the clock sets the qelem, and the qelem calls attach again with the same name until an
// object is found or the name is emptied. Once attached, the subject's notifications arrive in
// m_notify, and the "free" one starts the polling again. The clock and the qelem live as long as
// the listener.
struct t_pxm_listener {
    t_object ob;
    t_pxm_listener_callback callback;
    void *cbdata;
    t_symbol *subjectname;  // the empty symbol for none
    t_pxm_listener_cleanup cleanup;
    int32_t polltime;       // milliseconds
    t_clock *clock;
    t_qelem *qelem;
};

constexpr int32_t kFirstPollTime = 100;
constexpr int32_t kLeastPollTime = 2;
// The most arguments a typed message passes to the callback; the selector in front is not counted.
constexpr long kMaxValueAtoms = 255;
// Read deferred low, written usurping low.
constexpr long kAttrFlags = 0x8040000;

t_class *g_class = nullptr;

struct ListenerSyms {
    t_symbol *empty, *mouseout, *attr_modified, *typedmess, *free, *getname, *get_mouse_info;
};

// Made once, at the first call. gensym answers the same pointer for the same text, so messages and
// names are compared by pointer.
const ListenerSyms &syms() {
    static const ListenerSyms s{gensym(""),         gensym("mouseout"), gensym("attr_modified"),
                                gensym("typedmess"), gensym("free"),     gensym("getname"),
                                gensym("get_mouse_info")};
    return s;
}

// Both are cancelled because the clock may already have fired and left the qelem waiting to run.
void stop_polling(t_pxm_listener *x) {
    clock_unset(x->clock);
    qelem_unset(x->qelem);
}

// The next try in at least two milliseconds: a shorter poll time is raised to that.
void poll(t_pxm_listener *x) {
    // The raised value is written back to the field, so it is also what the polltime attribute
    // then holds. Checking here covers whatever value the field was given before.
    if (x->polltime < kLeastPollTime) x->polltime = kLeastPollTime;
    clock_delay(x->clock, x->polltime);
}

// Detaches from the old name first, so attaching again under the same name, as the retries do,
// does not leave two attachments. A null name is kept as the empty symbol: the listener then
// neither polls nor is attached.
void attach(t_pxm_listener *x, t_symbol *name) {
    if (x->subjectname != syms().empty) pxm_object_detach(x->subjectname, x);
    x->subjectname = name ? name : syms().empty;
    if (x->subjectname == syms().empty) {
        stop_polling(x);
        return;
    }
    if (pxm_object_findregistered(x->subjectname)) {
        stop_polling(x);
        pxm_object_attach(x->subjectname, x);
        return;
    }
    poll(x);
}

// Runs in the scheduler, so it does no lookup itself and leaves that to the main thread.
void clock_fired(void *x) { qelem_set(static_cast<t_pxm_listener *>(x)->qelem); }

void qelem_fired(void *p) {
    auto *x = static_cast<t_pxm_listener *>(p);
    attach(x, x->subjectname);
}

// The fields are filled before attach runs, since attach compares the old subject name and may
// need the clock and the qelem at once. A first argument that is not a symbol counts as no name.
// The callback is set later by message, and m_notify copes with its being null.
void *listener_new(t_symbol *, long ac, t_atom *av) {
    auto *x = g_class ? static_cast<t_pxm_listener *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->callback = nullptr;
    x->cbdata = nullptr;
    x->cleanup = nullptr;
    x->subjectname = syms().empty;
    x->polltime = kFirstPollTime;
    x->clock = clock_new(x, clock_fired);
    x->qelem = qelem_new(x, qelem_fired);
    t_symbol *name = ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : nullptr;
    attach(x, name);
    return x;
}

void *listener_free(t_pxm_listener *x) {
    // Detaching comes before the cleanup call, so the subject is let go before the callback's data
    // is released.
    if (x->subjectname != syms().empty) pxm_object_detach(x->subjectname, x);
    if (x->cleanup) x->cleanup(x->cbdata);
    // The clock goes before the qelem because clock_fired uses the qelem.
    if (x->clock) object_free(x->clock);
    if (x->qelem) qelem_free(x->qelem);
    x->clock = nullptr;
    x->qelem = nullptr;
    return nullptr;
}

// Setter of the subjectname attribute. Empty arguments detach the listener and end the polling.
void *m_subjectname(t_pxm_listener *x, void *, long ac, t_atom *av) {
    attach(x, ac > 0 && av ? pxm_atom_getsym(av) : nullptr);
    return nullptr;
}

void *m_setcallback(t_pxm_listener *x, t_pxm_listener_callback f) {
    x->callback = f;
    return nullptr;
}
void *m_setcbdata(t_pxm_listener *x, void *data) {
    x->cbdata = data;
    return nullptr;
}
void *m_getcbdata(t_pxm_listener *x) { return x->cbdata; }
void *m_setcleanup(t_pxm_listener *x, t_pxm_listener_cleanup f) {
    x->cleanup = f;
    return nullptr;
}

// Message and atoms start as the plain notification without arguments, and stay so when the extra
// data is missing. The atoms belong to the sender's mouse record, to this stack frame or to a
// buffer freed below, so a callback that wants them later must copy them.
void *m_notify(t_pxm_listener *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!x || !rux_object_isalive(x)) return nullptr;
    const ListenerSyms &s = syms();
    t_symbol *message = msg;
    t_atom one;
    t_atom *av = nullptr;
    long ac = 0;
    t_atom *value = nullptr;
    long valuecount = 0;
    if (msg == s.mouseout) {
        t_pxm_mouse_info *info = nullptr;
        if (sender) object_method(sender, s.get_mouse_info, &info);
        if (info) {
            message = info->message;
            av = info->atoms;
            ac = 8;
        }
    } else if (msg == s.attr_modified) {
        if (data) {
            // The attribute's name becomes the single argument, held in a local atom that lasts
            // until the callback returns.
            pxm_atom_setsym(&one, static_cast<t_symbol *>(object_method(data, s.getname)));
            av = &one;
            ac = 1;
        }
    } else if (msg == s.typedmess) {
        if (data && object_getvalueof(data, &valuecount, &value) == RUX_ERR_NONE && value && valuecount > 0) {
            // The value's first atom is the message and the rest are its arguments: 4 atoms give a
            // message and 3 arguments, 300 atoms give 255 arguments, and a lone atom gives none,
            // in which case the callback gets a null list.
            message = pxm_atom_getsym(value);
            av = value + 1;
            ac = std::min(valuecount - 1, kMaxValueAtoms);
        }
    }
    if (x->callback) x->callback(x->cbdata, x->subjectname, message, ac, ac ? av : nullptr);
    // Freed only after the callback, because av may point into this buffer.
    if (value) sysmem_freeptr(value);
    // The subject is going: look for the next object of the name.
    if (msg == s.free) poll(x);
    return nullptr;
}

// The offset tells the attribute which field of t_pxm_listener it stands for.
t_object *offset_attr(const char *name, const char *type, t_method set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, gensym(type), kAttrFlags, nullptr,
                                                  set, static_cast<long>(offset)));
}

}  // namespace

// Calling syms here makes the symbols before the first listener exists. g_class is set after the
// class is registered, so until then listener_new answers null.
void listener_initclass() {
    if (g_class) return;
    syms();
    t_class *c = pxm_class_new("pxm_listener", reinterpret_cast<t_method>(listener_new),
                               reinterpret_cast<t_method>(listener_free), static_cast<long>(sizeof(t_pxm_listener)),
                               A_GIMME, 0);
    if (!c) {
        post("couldn't allocate memory for class pxm_listener");
        return;
    }
    const struct {
        const char *name;
        t_method fun;
    } messages[] = {
        {"setcallback", reinterpret_cast<t_method>(m_setcallback)},
        {"setcbdata", reinterpret_cast<t_method>(m_setcbdata)},
        {"getcbdata", reinterpret_cast<t_method>(m_getcbdata)},
        {"setcleanup", reinterpret_cast<t_method>(m_setcleanup)},
        {"notify", reinterpret_cast<t_method>(m_notify)},
    };
    for (const auto &m : messages) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    if (t_object *a = offset_attr("subjectname", "symbol", reinterpret_cast<t_method>(m_subjectname),
                                  offsetof(t_pxm_listener, subjectname)))
        pxm_class_addattr(c, a);
    if (t_object *a = offset_attr("polltime", "long", nullptr, offsetof(t_pxm_listener, polltime)))
        pxm_class_addattr(c, a);
    pxm_class_register(c);
    g_class = c;
}

}  // namespace pxm
