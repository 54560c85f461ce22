// Commands: making and registering them, their attributes whose value keeps their items
// checked, the changes of all items of a named command, the question to a command's receiver
// whether it is available, and its clue text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jmenu.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "system/menus/sysmenu.h"
#include "tools/clue/jclue.h"

namespace {

using namespace rux;

// Replaces null by the empty symbol, so that fields filled through it can be read as name strings
// without a null test.
t_symbol *or_empty(t_symbol *s) { return s ? s : gensym(""); }

// Every command item of the command in the menus that show it.
template <class F>
void for_each_item(t_jcommand *c, F f) {
    if (!c || !c->menus) return;
    long n = linklist_getsize(c->menus);
    // The count is taken once, so the callback must not add or remove menus of the command.
    // Changing items is less delicate, as jmenu_items hands out a copy of the menu's list of
    // records.
    for (long i = 0; i < n; ++i) {
        auto *menu = static_cast<t_jmenu *>(linklist_getindex(c->menus, i));
        for (t_jmenuitem *item : jmenu_items(menu))
            if (item->kind == JMENUITEM_COMMAND && item->command == c) f(menu, item);
    }
}

// Attribute filters: the value of the attribute names the items that carry the check mark.
enum class Match { name, number, index };

// Decides whether one item stands for an attribute value. An empty or non-symbol value matches no
// item by name, so setting such a value just clears the old check mark.
bool matches(Match how, t_jmenu *menu, t_jmenuitem *item, const t_atom &value) {
    switch (how) {
    case Match::name: {
        if (value.a_type != A_SYM || !value.a_w.w_sym || !*value.a_w.w_sym->name) return false;
        // The comparison uses the text as shown: a native text "&Large" followed by a tab and a
        // shortcut is compared as "Large".
        return jmenu_shownlabel(item) == value.a_w.w_sym->name;
    }
    case Match::number: {
        std::string text = jmenu_shownlabel(item);
        long n = 0;
        // Reads the number at the start of the label and ignores what follows: "50 %" matches the
        // value 50, while "Fit" has no number and matches nothing.
        if (std::sscanf(text.c_str(), "%ld", &n) != 1) return false;
        return n == static_cast<long>(atom_getlong(&value));
    }
    case Match::index: {
        std::vector<t_jmenuitem *> items = jmenu_items(menu);
        // The index counts from 0 over the records of the whole menu, not just those of this
        // command: the value 2 stands for the third record, whichever command it belongs to.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) return static_cast<long>(i) == static_cast<long>(atom_getlong(&value));
        return false;
    }
    }
    return false;
}

// Moves the check mark when an attribute is set: the items that match the stored value lose it,
// then those that match the new value get it. It relies on the attribute still holding the old
// value while the filter runs. Clearing comes first, so setting 3 over 3 leaves the item checked.
t_rux_err filter_checks(Match how, t_jcommand *c, t_object *attr, long ac, t_atom *av) {
    auto *name = static_cast<t_symbol *>(object_method(attr, gensym("getname")));
    long oldc = 0;
    t_atom *oldv = nullptr;
    if (name && object_attr_getvalueof(c, name, &oldc, &oldv) == RUX_ERR_NONE && oldc > 0 && oldv)
        for_each_item(c, [&](t_jmenu *menu, t_jmenuitem *item) {
            if (matches(how, menu, item, oldv[0])) sysmenu_checkitem(menu->native, item->position, 0);
        });
    // The value array was allocated for this call and belongs to the caller. It is freed outside
    // the test above, so it is also released when it came back with a count of 0.
    if (oldv) sysmem_freeptr(oldv);
    if (ac > 0 && av)
        for_each_item(c, [&](t_jmenu *menu, t_jmenuitem *item) {
            if (matches(how, menu, item, av[0])) sysmenu_checkitem(menu->native, item->position, 1);
        });
    return RUX_ERR_NONE;
}

t_rux_err filter_name(t_jcommand *c, t_object *attr, long ac, t_atom *av) { return filter_checks(Match::name, c, attr, ac, av); }
t_rux_err filter_number(t_jcommand *c, t_object *attr, long ac, t_atom *av) {
    return filter_checks(Match::number, c, attr, ac, av);
}
t_rux_err filter_index(t_jcommand *c, t_object *attr, long ac, t_atom *av) {
    return filter_checks(Match::index, c, attr, ac, av);
}

// Gives the command one attribute described by a dictionary with "name" and "type". An entry
// without a name is skipped; one with another type than the three below still gets its attribute,
// but its value moves no check marks.
void add_attribute(t_jcommand *c, t_dictionary *entry) {
    t_symbol *name = jmenu_dictsym(entry, "name", nullptr);
    if (!name || !*name->name) return;
    t_object *attr = attribute_new(name->name, gensym("atom"), 771, nullptr, nullptr);
    if (!attr) return;
    t_symbol *type = jmenu_dictsym(entry, "type", gensym(""));
    t_method filter = nullptr;
    if (type == gensym("name"))
        filter = reinterpret_cast<t_method>(filter_name);
    else if (type == gensym("number"))
        filter = reinterpret_cast<t_method>(filter_number);
    else if (type == gensym("index"))
        filter = reinterpret_cast<t_method>(filter_index);
    object_addattr(c, attr);
    t_atom zero;
    atom_setlong(&zero, 0);
    object_attr_setvalueof(c, name, 1, &zero);
    // Attached after the initial 0 is stored, so that first store does not go through the filter.
    if (filter) attr_addfilterset_proc(attr, filter);
}

}  // namespace

extern "C" {

// Makes a command and registers it under its message, by which jcommand_lookup finds it. Null
// comes back when the class or the object cannot be made. The text symbols are made non-null here,
// but the icons and captions are kept as given and can be null.
t_jcommand *jcommand_new(t_symbol *message, t_symbol *label, t_symbol *target, t_symbol *enumtarget,
                         t_symbol *enummsg, t_symbol *invmsg, t_symbol *invlabel, t_symbol *shortcut, long flags,
                         char navkey, t_symbol *icon, t_symbol *downicon, t_symbol *caption, t_symbol *downcaption,
                         t_symbol *cluename, long attrc, t_atom *attrv) {
    jmenu_init();
    t_class *cls = jmenu_commandclass();
    auto *c = cls ? static_cast<t_jcommand *>(object_alloc(cls)) : nullptr;
    if (!c) return nullptr;
    c->message = or_empty(message);
    c->label = or_empty(label);
    // A command without a target goes to whatever object the symbol "rux" stands for;
    // jcommand_sendupdatecommand resolves the receiver through that symbol.
    c->target = target ? target : gensym("rux");
    c->enumtarget = or_empty(enumtarget);
    c->enummsg = or_empty(enummsg);
    c->invmsg = or_empty(invmsg);
    c->invlabel = or_empty(invlabel);
    c->icon = icon;
    c->downicon = downicon;
    c->caption = caption;
    c->downcaption = downcaption;
    c->extraarg = nullptr;
    c->cluename = or_empty(cluename);
    c->flags = static_cast<int32_t>(flags);
    c->navkey = navkey;
    if (shortcut && *shortcut->name) jcommand_parseshortcut(shortcut, &c->shortcut);
    c->checked = (flags & JCOMMAND_CHECKED) ? 1 : 0;
    c->menus = linklist_new();
    if (c->menus) linklist_flags(c->menus, ITEM_FLAG_DATA);
    for (long i = 0; attrv && i < attrc; ++i)
        if (attrv[i].a_type == A_OBJ && attrv[i].a_w.w_obj && object_classname(attrv[i].a_w.w_obj) == gensym("dictionary"))
            add_attribute(c, reinterpret_cast<t_dictionary *>(attrv[i].a_w.w_obj));
    // A duplicate is reported but still stored, so the message then leads to the new command. Code
    // that holds on to a command for long should keep its message and look it up again, as the
    // folder watcher does.
    if (jcommand_lookup(c->message)) error("jcommand_new: duplicate command for %s", c->message->name);
    hashtab_store(jmenu_commands(), c->message, &c->ob);
    return c;
}

// Sets the state in both places, the item record and the native menu, which have to agree. An
// unknown name answers -1; a known command without items answers 0.
RUX_API long jmenu_command_enable(t_symbol *name, long state) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    for_each_item(c, [&](t_jmenu *menu, t_jmenuitem *item) {
        item->enabled = state != 0;
        sysmenu_setitem(menu->native, item->position, state != 0);
    });
    return 0;
}

RUX_API void jmenu_command_enableall_fortarget(t_symbol *target, long state) {
    t_hashtab *registry = jmenu_items_byid();
    if (!registry) return;
    long count = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(registry, &count, &keys) != RUX_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        // The registry's keys are the item ids themselves stored as pointers, so casting a key
        // back gives the id. The item's command is then checked to be a live command before its
        // target is read.
        t_jmenuitem *item = jmenu_getitembyid(reinterpret_cast<intptr_t>(keys[i]));
        t_jcommand *c = item ? jmenu_ascommand(item->command) : nullptr;
        // Symbols are unique per name, so comparing the pointers compares the names.
        if (!c || c->target != target || !item->menu) continue;
        item->enabled = state != 0;
        sysmenu_setitem(item->menu->native, item->position, state != 0);
    }
    if (keys) sysmem_freeptr(keys);
}

RUX_API long jmenu_command_setstate(t_symbol *name, long state) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    // The state is kept on the command, so jmenu_command_getstate can answer even when no menu
    // shows the command.
    c->checked = state != 0;
    for_each_item(c, [&](t_jmenu *menu, t_jmenuitem *item) { sysmenu_checkitem(menu->native, item->position, state != 0); });
    return 0;
}

RUX_API long jmenu_command_getstate(t_symbol *name, long *state) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    if (state) *state = c->checked;
    return 0;
}

RUX_API long jmenu_command_settext(t_symbol *name, const char *text) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    for_each_item(c, [&](t_jmenu *, t_jmenuitem *item) {
        jmenu_setitemtext(item, text);
        // Marks the item as no longer carrying the text it was made with. jmenu_command_invert
        // sets the mark too, even when it puts the normal label back.
        item->textreplaced = 1;
    });
    return 0;
}

RUX_API long jmenu_command_invert(t_symbol *name, long state) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    t_symbol *label = state ? c->invlabel : c->label;
    for_each_item(c, [&](t_jmenu *, t_jmenuitem *item) {
        jmenu_setitemtext(item, label ? label->name : "");
        item->textreplaced = 1;
    });
    return 0;
}

RUX_API void jmenu_command_setid(t_symbol *name, long id) {
    t_jcommand *c = jcommand_lookup(name);
    if (!c || !jmenu_commands_byid()) return;
    t_object *o = nullptr;
    // The first command to take an id keeps it: when the id is already registered, neither the
    // registry nor the command's itemid changes.
    if (hashtab_lookup(jmenu_commands_byid(), jmenu_idkey(id), &o) == RUX_ERR_NONE) return;
    // Earlier ids of the command are not taken out here, so several ids can lead to one command,
    // while itemid holds the last one given.
    c->itemid = static_cast<int32_t>(id);
    hashtab_store(jmenu_commands_byid(), jmenu_idkey(id), &c->ob);
}

long jcommand_sendupdatecommand(t_object *x, t_jcommand *command) {
    if (!command) return -1;
    // The target "owner" stands for the object passed in; other targets are symbols whose bound
    // object receives the question. The symbol may be unbound or its object gone, hence the tests
    // that follow.
    t_object *receiver = command->target == gensym("owner")
                             ? x
                             : static_cast<t_object *>(command->target ? command->target->thing : nullptr);
    if (!receiver || !object_isalive_valid(receiver)) return -1;
    t_method update = object_getmethod(receiver, gensym("updatecommand"));
    if (!update || update == nothing_method()) return -1;
    long result = 0;
    // The answer is what the method returns, cast back from a pointer; what the method writes to
    // result is not passed on.
    return static_cast<long>(reinterpret_cast<intptr_t>(update(receiver, command->message, &result)));
}

void jcommand_showclue(t_jcommand *command, const char *fallback) {
    if (!command) return;
    // The clue is looked up by the command's clue name, or by its message when it has none.
    t_symbol *key = command->cluename && *command->cluename->name ? command->cluename : command->message;
    std::string title, text;
    if (!rux::jclue_lookup("commands", key ? key->name : "", &title, &text)) {
        ::jclue_show("", -1, "");
        return;
    }
    // A clue text without a title of its own takes the caller's fallback, then the command's
    // label. With a null fallback and the label "Save", the title is "Save".
    if (title.empty()) title = fallback && *fallback ? fallback : (command->label ? command->label->name : "");
    ::jclue_show(title.c_str(), -1, text.c_str());
}

void jmenu_showclue_forid(long id) {
    t_object *o = nullptr;
    if (!jmenu_commands_byid() || hashtab_lookup(jmenu_commands_byid(), jmenu_idkey(id), &o) != RUX_ERR_NONE) return;
    if (t_jcommand *c = jmenu_ascommand(o)) jcommand_showclue(c, nullptr);
}

}  // extern "C"
