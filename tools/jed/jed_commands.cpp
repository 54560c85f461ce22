// The editor's commands. An owner may take any of them over: a method of the command's name that
// answers a non-zero number handles it. "updatecommand" asks the owner first, then the command's
// enabler.
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_clipboard.h"
#include "rux_class.h"
#include "rux_object.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"
#include "tools/jed/jed_internal.h"

namespace rux {

namespace {

using t_action = void (*)(t_jed *);

// Writes the number 1 into the return atom when the caller passed one, the same non-zero sign by
// which an owner says it took a command.
void *handled(t_atom *rv) {
    if (rv) atom_setlong(rv, 1);
    return nullptr;
}

// Whether the owner took the command: its typed call succeeded with a non-zero number.
bool owner_took(t_jed *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (!x->owner || !object_isalive_valid(x->owner)) return false;
    t_method m = object_getmethod(x->owner, s);
    if (!m || m == nothing_method()) return false;
    t_atom result;
    // Zeroed first, so an owner method that succeeds but leaves its result alone counts as not
    // having taken the command, and the editor's own action still runs.
    atom_setlong(&result, 0);
    if (object_method_typed(x->owner, s, ac, av, &result) != RUX_ERR_NONE || atom_getlong(&result) == 0) return false;
    if (rv) *rv = result;
    return true;
}

// The action is a template argument, so each command gets a plain function of the signature that
// registration needs. Without an editor the action is skipped but the command still answers 1, so
// the actions below may use x->editor untested.
template <t_action Action> void *command(t_jed *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (owner_took(x, s, ac, av, rv)) return nullptr;
    if (x->editor) Action(x);
    return handled(rv);
}

void cut(t_jed *x) { x->editor->cutToClipboard(); }
void copy(t_jed *x) { x->editor->copyToClipboard(); }
// Must not call the editor's pasteFromClipboard: that sends "paste" to this object again and would
// come back here without end.
void paste(t_jed *x) { jed_pastetext(x); }
// Replaces the selection with empty text. With nothing selected, edit returns early and no undo
// step is made.
void clr(t_jed *x) { x->editor->insertTextAtCaret({}); }
void selectall(t_jed *x) { x->editor->setHighlightedRegion({0, x->editor->getTotalNumChars()}); }
void windsave(t_jed *x) {
    if (x->wind) object_method(x->wind, gensym("save"));
}
void windsaveas(t_jed *x) {
    if (x->wind) object_method(x->wind, gensym("saveas"));
}
// Sent as a key press, so undo takes the same path through keyPressed and its key mapper as the
// shortcut does.
void undo(t_jed *x) { x->editor->keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)); }
void redo(t_jed *x) { x->editor->keyPressed(juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0)); }
void find(t_jed *x) { jed_showfindbar(x); }
void findnext(t_jed *x) { jed_findnext(x); }
void findprev(t_jed *x) { jed_findprev(x); }

void *enabled(bool on) { return reinterpret_cast<void *>(on ? 1 : 0); }
void *enable_always(t_jed *, t_symbol *) { return enabled(true); }
void *enable_selection(t_jed *x, t_symbol *) { return enabled(x->editor && !x->editor->getHighlightedRegion().isEmpty()); }
// Either of the mask values 1 and 4 is enough: types of 6 enable paste, since 6 & 5 is 4, while
// types of 2 do not.
void *enable_paste(t_jed *, t_symbol *) { return enabled((clipboard_getdatatypes() & (1 | 4)) != 0); }
void *enable_undo(t_jed *x, t_symbol *) { return enabled(x->editor && !x->editor->isReadOnly() && x->editor->canUndo()); }
void *enable_redo(t_jed *x, t_symbol *) { return enabled(x->editor && !x->editor->isReadOnly() && x->editor->canRedo()); }

// "updatecommand" (command, first output, second output).
void *m_updatecommand(t_jed *x, t_symbol *command, long *first, long *) {
    if (first) *first = 1;
    if (x->owner && object_isalive_valid(x->owner)) {
        // The owner answers through this pointer. Zero, also the value when it writes nothing,
        // falls through to the command's own enabler, so an owner can switch a command on this way
        // but not off.
        long result = 0;
        t_method m = object_getmethod(x->owner, gensym("updatecommand"));
        if (m && m != nothing_method()) object_method(x->owner, gensym("updatecommand"), command, &result);
        if (result) return reinterpret_cast<void *>(static_cast<intptr_t>(result));
    }
    t_method enabler = nullptr;
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

}  // namespace

void jed_addcommands(t_class *c) {
    using t_enabler = void *(*)(t_jed *, t_symbol *);
    // The typed fields make the compiler check each function's parameters here, before as_method
    // drops the types.
    const struct {
        const char *name;
        void *(*cmd)(t_jed *, t_symbol *, long, t_atom *, t_atom *);
        t_enabler enabler;
    } commands[] = {
        {"cut", command<cut>, enable_selection},       {"copy", command<copy>, enable_selection},
        {"paste", command<paste>, enable_paste},       {"clr", command<clr>, enable_selection},
        {"selectall", command<selectall>, enable_always}, {"windsave", command<windsave>, enable_always},
        {"windsaveas", command<windsaveas>, enable_always}, {"undo", command<undo>, enable_undo},
        {"redo", command<redo>, enable_redo},          {"find", command<find>, enable_always},
        {"findnext", command<findnext>, enable_always}, {"findprev", command<findprev>, enable_always},
    };
    for (const auto &command : commands)
        class_addcommand(c, as_method(command.cmd), as_method(command.enabler), nullptr, command.name);
    // The method takes raw pointers for its outputs and not atoms, hence A_CANT.
    class_addmethod(c, as_method(m_updatecommand), "updatecommand", A_CANT, 0);
}

}  // namespace rux
