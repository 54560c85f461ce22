// The console's commands. Each answers "handled" (the long 1) through the result atom when it is
// given one; "updatecommand" answers whether a command is enabled.
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jdataview.h"
#include "rux_reveal.h"
#include "rux_sysmem.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_defaults.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"

namespace rux {

namespace {

using t_command = void *(*)(t_jruxwindow *, t_symbol *, long, t_atom *, t_atom *);

// The command's own return value is null in every case, so a caller that passes no result atom
// learns nothing about the outcome.
void *handled(t_atom *rv) {
    if (rv) atom_setlong(rv, 1);
    return nullptr;
}

// The selected rows, zero-terminated (the caller frees them), or null.
void **selected_rows(t_jruxwindow *x) {
    t_object *dv = jruxwindow_dataview(x);
    return dv ? jdataview_getselectedrows(dv) : nullptr;
}

// No data view counts as no selection, which keeps enable_selection at 0 while the console has no
// list.
long selected_count(t_jruxwindow *x) {
    t_object *dv = jruxwindow_dataview(x);
    return dv ? jdataview_getnumselectedrows(dv) : 0;
}

void copy_rows(t_jruxwindow *x, void **rows) {
    t_object *dv = jruxwindow_dataview(x);
    if (!dv || !rows) return;
    // The data view hands back a newly made text that this function frees. When it gives none, the
    // clipboard stays as it was.
    char *text = nullptr;
    jdataview_getrowstext(dv, rows, &text);
    if (!text) return;
    if (t_object *clipboard = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")))) {
        // The length travels as a pointer-sized integer because the message takes untyped
        // arguments. It leaves out the terminating zero.
        object_method(clipboard, gensym("setdata"), reinterpret_cast<void *>(static_cast<intptr_t>(std::strlen(text))),
                      reinterpret_cast<void *>(1), text);
        object_free(clipboard);
    }
    sysmem_freeptr(text);
}

void clear_rows(t_jruxwindow *x, void **rows) {
    if (!rows) return;
    // The array carries no count, only a null at its end: three rows and then null give n = 3.
    long n = 0;
    while (rows[n]) ++n;
    ruxviewer_removerows(ruxviewer_get(), rows, n);
}

void *cmd_copy(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    void **rows = selected_rows(x);
    copy_rows(x, rows);
    sysmem_freeptr(rows);
    return handled(rv);
}

void *cmd_clr(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    void **rows = selected_rows(x);
    clear_rows(x, rows);
    sysmem_freeptr(rows);
    return handled(rv);
}

void *cmd_cut(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    void **rows = selected_rows(x);
    // The text is read from the data view through the row pointers, so copying has to come before
    // clear_rows removes those rows.
    copy_rows(x, rows);
    clear_rows(x, rows);
    sysmem_freeptr(rows);
    return handled(rv);
}

void *cmd_selectall(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (t_object *dv = jruxwindow_dataview(x)) jdataview_selectall(dv);
    return handled(rv);
}

// "windsave", "windsaveas": the window saves its contents through "saveto".
void window_message(t_jruxwindow *x, const char *message) {
    // Patcher, view and window are looked up in turn. If one is absent nothing is sent, and the
    // command still answers handled.
    t_object *view = x->patcher ? object_attr_getobj(x->patcher, gensym("firstview")) : nullptr;
    t_object *window = view ? static_cast<t_object *>(object_method(view, gensym("getwind"))) : nullptr;
    if (window) object_method(window, gensym(message));
}

void *cmd_windsaveas(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    window_message(x, "saveas");
    return handled(rv);
}

void *cmd_windsave(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    window_message(x, "save");
    return handled(rv);
}

void *cmd_sortbytime(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (t_object *dv = jruxwindow_dataview(x)) {
        // The sort goes by "order"; no time value is read here.
        jdataview_sort(dv, gensym("order"), 1);
        jdataview_redrawrow(dv, nullptr);
    }
    return handled(rv);
}

// The object of the one selected row when it is still a live object.
t_object *selected_object(t_jruxwindow *x) {
    // Only the first row of the selection is used. Keeping the selection to one row is the job of
    // enable_onerow, not of this function.
    void **rows = selected_rows(x);
    t_postrow *row = rows ? postrow_cast(rows[0]) : nullptr;
    // This frees the array of pointers, not the row, which is still read below.
    sysmem_freeptr(rows);
    // A row does not keep its poster alive, so the pointer is handed out only after the liveness
    // check.
    return postrow_objectalive(row) ? row->object : nullptr;
}

void *cmd_reveal(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (t_object *object = selected_object(x)) object_show(1, &object);
    return handled(rv);
}

void *cmd_dialog(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (t_object *object = selected_object(x)) object_inspect(1, &object);
    return handled(rv);
}

void *cmd_ruxclearall(t_jruxwindow *x, t_symbol *, long, t_atom *, t_atom *rv) {
    // Forgotten before the rows go, so that the next line drained without a begin flag starts a
    // new row and does not extend a cleared one.
    x->openrow = nullptr;
    ruxviewer_clearrows(ruxviewer_get());
    return handled(rv);
}

void *enable_always(t_jruxwindow *, t_symbol *) { return reinterpret_cast<void *>(1); }

void *enable_selection(t_jruxwindow *x, t_symbol *) { return reinterpret_cast<void *>(selected_count(x) > 0 ? 1 : 0); }

// One selected row that has an object.
void *enable_onerow(t_jruxwindow *x, t_symbol *) {
    void **rows = selected_rows(x);
    bool enabled = rows && rows[0];
    // With two rows selected, i = 0 passes and i = 1 turns the answer to false. Only the presence
    // of an object is tested here; selected_object checks that it is alive when the command runs.
    for (long i = 0; enabled && rows[i]; ++i) {
        t_postrow *row = postrow_cast(rows[i]);
        if (i > 0 || !row || !row->object) enabled = false;
    }
    sysmem_freeptr(rows);
    return reinterpret_cast<void *>(enabled ? 1 : 0);
}

// "updatecommand" (command, first output, second output).
void *m_updatecommand(t_jruxwindow *x, t_symbol *command, long *first, long *) {
    // The first output is set even for a command without an enabler; the second is left untouched.
    if (first) *first = 1;
    t_method enabler = nullptr;
    // A command that is unknown or has no enabler gets null, which reads as disabled.
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

}  // namespace

void jruxwindow_addcommands(t_class *c) {
    // A command is added by one entry here: its name, its function and the enabler that
    // m_updatecommand later finds through object_getenabler.
    const struct {
        const char *name;
        t_command cmd;
        void *(*enabler)(t_jruxwindow *, t_symbol *);
    } commands[] = {{"cut", cmd_cut, enable_selection},           {"copy", cmd_copy, enable_selection},
                    {"clr", cmd_clr, enable_selection},           {"selectall", cmd_selectall, enable_always},
                    {"windsaveas", cmd_windsaveas, enable_always}, {"windsave", cmd_windsave, enable_always},
                    {"sortbytime", cmd_sortbytime, enable_always}, {"reveal", cmd_reveal, enable_onerow},
                    {"dialog", cmd_dialog, enable_onerow},         {"ruxclearall", cmd_ruxclearall, enable_always}};
    for (const auto &command : commands)
        class_addcommand(c, as_method(command.cmd), as_method(command.enabler), nullptr, command.name);
    class_addmethod(c, as_method(m_updatecommand), "updatecommand", A_CANT, 0);
}

}  // namespace rux
