// The classes "preset" (the box), "preobj" (one slot) and "vpreset" (the collector of an older
// patcher's slots): their records, attributes and messages.
#include "objects/preset/preset_initclasses.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "objects/preset/preset.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jgraphics.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/class_internal.h"
#include "patcher/interface/classattr.h"
#include "system/files/fileformat.h"

namespace rux {

namespace {

// Each class pointer stays null until its accessor below makes the class, and a failed class_new
// leaves it null, so the next call of the accessor tries again.
t_class *g_preset = nullptr;
t_class *g_preobj = nullptr;
t_class *g_vpreset = nullptr;

// Builds the box from the dictionary found among its creation arguments and returns null without
// one. The steps depend on each other: box part, outlets, slots, field defaults, then the
// dictionary's attributes, which write over the defaults and load into the slots.
void *preset_new(t_symbol *, long argc, t_atom *argv) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_preset *>(object_alloc(preset_class()));
    if (!x) return nullptr;
    // Done before vpreset_adopt, which is given the patcher held in the box part.
    jbox_new(&x->box, 0x1004f, argc, argv);
    x->box.object = &x->box.header;
    // Outlets are made from right to left, so stored is outlet 3 and the last one, whose pointer
    // is not kept, is outlet 0. The texts in preset_assist count the same way, and a change of
    // order here must be made there too.
    x->stored = outlet_new(x, "int");
    x->exclude = outlet_new(x, "preset");
    x->recalled = outlet_new(x, "int");
    outlet_new(x, "preset");
    x->storagename = gensym("");
    x->filetype = gensym("");
    // Takes over the slots of a waiting collector if it belongs to the same patcher. They still
    // name boxes by their index in the patcher's box list, so legacypending puts the conversion
    // off until preset_pending runs.
    x->slots = vpreset_adopt(x->box.patcher);
    if (x->slots) x->legacypending = 1;
    else x->slots = new (std::nothrow) t_preset_slots();
    if (!x->slots) {
        object_free(x);
        return nullptr;
    }
    // These repeat the defaults declared in add_attributes and have to be set before the
    // dictionary is processed. A box saved with bubblesize 8 then ends up with 8; the other way
    // round it would go back to 9.
    x->embed = 1;
    x->showtrack = 1;
    x->bubblesize = 9;
    x->margin = 3;
    x->spacing = 3;
    // A "preset_data" entry reaches preset_set_data from here, which fills x->slots, so the slots
    // must exist by now. The names it loads are resolved later by preset_pending.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// Releases the slots and the remembered ids before the box part goes. The slots pointer is cleared
// so that a later look at it finds null and not freed memory.
void preset_free(t_preset *x) {
    preset_free_link(x);
    preset_slots_free(x->slots);
    x->slots = nullptr;
    preset_forget_boxids(x);
    jbox_free(&x->box);
}

// Recalls the current slot again; with current at 0 there is none and nothing happens.
void *preset_bang(t_preset *x) {
    if (x->current) preset_recall(x, x->current);
    return nullptr;
}

void *preset_int(t_preset *x, long n) {
    preset_recall(x, n);
    return nullptr;
}

void *preset_float(t_preset *x, double f) {
    // Out of the range of slot numbers stays out of it.
    const double t = std::trunc(f);
    // The value is limited before the cast because converting a double that does not fit a long is
    // undefined. 3.9 becomes 3 and -0.5 becomes 0, -7.2 becomes -1, 1e30 becomes kPresetMaxSlot +
    // 1, and a NaN, the one value unequal to itself, becomes 0.
    preset_recall(x, t != t ? 0 : t > kPresetMaxSlot ? kPresetMaxSlot + 1 : t < -1 ? -1 : static_cast<long>(t));
    return nullptr;
}

// The elements of the list are ignored; it acts as a bang.
void *preset_list(t_preset *x, t_symbol *, long, t_atom *) { return preset_bang(x); }

void *preset_store_msg(t_preset *x, long n) {
    preset_storeslot(x, n);
    return nullptr;
}

void *preset_clear_msg(t_preset *x, long n) {
    preset_clearslot(x, n);
    return nullptr;
}

void *preset_clearall_msg(t_preset *x) {
    preset_clearall(x);
    return nullptr;
}

// Bound to "mousedrag" and "mousenter". It leaves clicked and storearmed alone, so a drag does not
// change the slot that preset_mousedown armed for preset_mouseup.
void *preset_nothing(t_preset *) { return nullptr; }

// Kind 1 asks about the inlet, other kinds about the outlet at index. An index outside 0 to 3
// leaves the caller's text as it was.
void *preset_assist(t_preset *, void *, long kind, long index, char *text) {
    if (!text) return nullptr;
    static const char *const outlets[] = {"Connect to Objects to Include in a Preset", "Preset Number When Recalled",
                                          "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    if (kind == 1) std::strcpy(text, "Store or Recall Presets");
    else if (index >= 0 && index < 4) std::strcpy(text, outlets[index]);
    return nullptr;
}

void *preobj_new_msg(t_symbol *, long, t_atom *) { return preobj_new(); }

// A slot owns its atom array, which goes with it.
void preobj_free(t_preobj *x) {
    if (x->data) object_free(x->data);
    x->data = nullptr;
}

// Goes through vpreset_new, so a collector made through its class is bound to "#X" just like one
// from the object maker.
void *vpreset_ctor(long) { return vpreset_new(nullptr, 0, nullptr); }

// After vpreset_adopt the pointer is already null here, which is how the slots given to a preset
// outlive their collector.
void vpreset_free(t_vpreset *x) {
    preset_slots_free(x->slots);
    x->slots = nullptr;
}

// The offset attributes read and write the fields of t_preset in place, so the type named for an
// attribute has to match the type of its field: char for the switches, long for the sizes, four
// float64 for a colour.
void add_attributes(t_class *c) {
#define OFF(f) static_cast<long>(offsetof(t_preset, f))
    auto save = [c](const char *name) { attr_meta_long(c, name, "save", 1); };
    auto onoff = [&](const char *name, long off, const char *label, const char *category, const char *dflt) {
        class_addattr(c, attr_offset_new(name, PATCHER_SYM("char"), 0, nullptr, nullptr, off));
        attr_describe(c, name, label, category, "onoff");
        attr_meta_parse(c, name, "default", "char", dflt);
        save(name);
    };
    onoff("embed", OFF(embed), "Save Preset in Patcher", "Behavior", "1");
    onoff("showtrack", OFF(showtrack), "Show Preset Number", "Appearance", "1");
    struct Size {
        const char *name, *label, *dflt;
        double least;
        long off;
    };
    const Size sizes[] = {{"bubblesize", "Bubble Size", "9", 2, OFF(bubblesize)},
                          {"margin", "Margin", "3", 0, OFF(margin)},
                          {"spacing", "Bubble Spacing", "3", 0, OFF(spacing)}};
    for (const Size &s : sizes) {
        t_object *attr = attr_offset_new(s.name, PATCHER_SYM("long"), 0, nullptr, nullptr, s.off);
        // Only the lower limit is switched on; the 0 given as the upper one is not used. A
        // bubblesize of 1 becomes 2 and a margin of -4 becomes 0, while 500 stays 500.
        attr_addfilter_clip(attr, s.least, 0, 1, 0);
        class_addattr(c, attr);
        attr_describe(c, s.name, s.label, "Appearance");
        attr_meta_parse(c, s.name, "default", "long", s.dflt);
        // The paint mark has the box redrawn when the value changes.
        attr_meta_long(c, s.name, "paint", 1);
        save(s.name);
    }
    struct Colour {
        const char *name, *label, *dflt;
        long off;
    };
    // In each numbered pair the first colour is the top of the bubble's gradient and the second
    // the bottom, as RowPatterns draws them.
    const Colour colours[] = {
        {"bgcolor", "Background Color", ".94 .94 .94 1.", OFF(bgcolor)},
        {"bordercolor", "Border Color", "0.5 0.5 0.5 1.", OFF(bordercolor)},
        {"textcolor", "Text Color", "0.5 0.5 0.5 1.", OFF(textcolor)},
        {"circlecolor", "Circle Color", "0.2 0.2 0.2 0.8", OFF(circlecolor)},
        {"emptycolor", "Empty Preset Location Color", ".83 .83 .83 1.", OFF(emptycolor)},
        {"stored1", "Stored Preset Color 1", ".8 .8 .8 1.", OFF(stored1)},
        {"stored2", "Stored Preset Color 2", ".41 .41 .41 1.", OFF(stored2)},
        {"active1", "Active Preset Color 1", ".79 .83 1. 1.", OFF(active1)},
        {"active2", "Active Preset Color 2", ".55 .568 .82 1.", OFF(active2)},
        {"clicked1", "Clicked Preset Color 1", ".68 .937 .658 1.", OFF(clicked1)},
        {"clicked2", "Clicked Preset Color 2", ".576 .733 .514 1.", OFF(clicked2)},
    };
    for (const Colour &k : colours) {
        class_addattr(c, attr_offset_array_new(k.name, PATCHER_SYM("float64"), 4, 0, nullptr,
                                               as_method(jgraphics_attr_setrgba), 0, k.off));
        attr_describe(c, k.name, k.label, "Color", "rgba");
        attr_meta_parse(c, k.name, "default", "float64", k.dflt);
        attr_meta_long(c, k.name, "paint", 1);
        save(k.name);
    }
    // This and "preset_data" get no save mark, because preset_jsave writes one or the other
    // itself: the storage name when a storage is linked, the slots otherwise.
    class_addattr(c, attr_offset_new("pattrstorage", PATCHER_SYM("symbol"), 0, nullptr, as_method(preset_set_storage),
                                     OFF(storagename)));
    // Write-only: setting it loads slots through preset_set_data, and no getter is offered.
    class_addattr(c, attribute_new("preset_data", PATCHER_SYM("atom"), ATTRFLAG_NOGET | ATTRFLAG_USER_NOGET, nullptr,
                                   as_method(preset_set_data)));
    attr_meta_long(c, "preset_data", "invisible", 1);
    // New defaults for attributes every box has. The size of 100 by 40 is the one preset_stdargs
    // fills in for a short line, so the two should change together.
    class_attr_addattr_parse(c, "patching_rect", "default", PATCHER_SYM("float64"), 0, "0. 0. 100. 40.");
    class_attr_addattr_parse(c, "fontname", "default", PATCHER_SYM("symbol"), 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", PATCHER_SYM("float64"), 0, "11.");
    class_attr_addattr_parse(c, "fontface", "default", PATCHER_SYM("long"), 0, "1");
#undef OFF
}

void make_preset_class() {
    t_class *c = class_new("preset", as_method(preset_new), as_method(preset_free), sizeof(t_preset), nullptr, A_GIMME, 0);
    if (!c) return;
    // Asks for creation with a dictionary, without which preset_new returns null.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);
    struct M {
        t_method fun;
        const char *name;
        short type;
    };
    // A_DEFLONG passes 0 when "store" or "clear" comes without a number. A_CANT marks messages
    // that the program sends with untyped arguments and that a patch cord cannot send, so their
    // functions must have exactly the signature the sender uses.
    const M methods[] = {
        {as_method(preset_bang), "bang", A_NOTHING},
        {as_method(preset_int), "int", A_LONG},
        {as_method(preset_float), "float", A_FLOAT},
        {as_method(preset_list), "list", A_GIMME},
        {as_method(preset_store_msg), "store", A_DEFLONG},
        {as_method(preset_clear_msg), "clear", A_DEFLONG},
        {as_method(preset_clearall_msg), "clearall", A_NOTHING},
        {as_method(preset_read), "read", A_GIMME},
        {as_method(preset_write), "write", A_GIMME},
        {as_method(preset_name), "name", A_GIMME},
        {as_method(preset_jsave), "jsave", A_CANT},
        {as_method(preset_stdargs), "stdargs", A_CANT},
        {as_method(preset_loadbang), "loadbang", A_CANT},
        {as_method(preset_paint), "paint", A_CANT},
        {as_method(preset_mousedown), "mousedown", A_CANT},
        {as_method(preset_mouseup), "mouseup", A_CANT},
        {as_method(preset_mousemove), "mousemove", A_CANT},
        {as_method(preset_mouseleave), "mouseleave", A_CANT},
        {as_method(preset_getdrawparams), "getdrawparams", A_CANT},
        {as_method(preset_nothing), "mousedrag", A_CANT},
        {as_method(preset_nothing), "mousenter", A_CANT},
        {as_method(preset_notify), "notify", A_CANT},
        {as_method(preset_assist), "assist", A_CANT},
    };
    for (const M &m : methods) {
        // The type list ends with 0, so a message without arguments is declared by that 0 alone.
        if (m.type == A_NOTHING) class_addmethod(c, m.fun, m.name, 0);
        else class_addmethod(c, m.fun, m.name, m.type, 0);
    }
    add_attributes(c);
    class_register(PATCHER_SYM("box"), c);
    g_preset = c;
}

}  // namespace

t_class *preset_class() {
    if (!g_preset) make_preset_class();
    return g_preset;
}

t_class *preobj_class() {
    if (!g_preobj)
        g_preobj = class_new("preobj", as_method(preobj_new_msg), as_method(preobj_free), sizeof(t_preobj), nullptr, A_GIMME, 0);
    return g_preobj;
}

// The class pointer is also the test for a collector: vpreset_new and vpreset_adopt compare the
// class of what "#X" holds with it before they touch the object.
t_class *vpreset_class() {
    if (!g_vpreset) {
        t_class *c = class_new("vpreset", as_method(vpreset_ctor), as_method(vpreset_free), sizeof(t_vpreset), nullptr, A_LONG, 0);
        if (c) class_addmethod(c, as_method(vpreset_append), "append", A_GIMME, 0);
        g_vpreset = c;
    }
    return g_vpreset;
}

void preset_initclasses() {
    // The box class is made when a document first looks it up; the two helper classes when
    // first used.
    class_defer(PATCHER_SYM("box"), gensym("preset"), [] { preset_class(); });
    PATCHER_SYM(";");
    PATCHER_SYM("slot_modified");
    PATCHER_SYM("<invalid>");
    // Preset files are JSON: the file lookup and the dialogs find them by their suffix.
    fileformat_define(nullptr, gensym(".ruxpresets"), gensym("JSON"), 0, gensym(""));
}

}  // namespace rux
