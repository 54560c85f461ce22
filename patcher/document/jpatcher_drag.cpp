// Drops on a patcher. Each drag role has a table of actions offered in order; an action makes
// its box at the drop point or runs a command. Dragged names are outside input: they go into a
// box dictionary as one value, never into attribute text that is parsed again.
#include "jpatcher_drag.h"

#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdrag.h"
#include "rux_jpatchercontroller.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "jpatcher.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/jdrag.h"

namespace rux {

namespace {

// One action on offer. The selector names the method that carries it out and must match a name
// registered in jpatcher_adddragmethods. The description may hold a %s, and extra is a word handed
// to jdrag_add as a symbol, or null; the drag_file_message rows use it to say which message to
// make.
struct Row {
    const char *selector;
    const char *description;
    const char *extra;
};

// Ties a drag role to its rows. The count is stored because the row arrays differ in length and
// carry no end mark.
struct Table {
    const char *role;
    const Row *rows;
    size_t count;
};

// Kept out of kTables: m_acceptsdrag tests the attribute role by itself, before the table loop.
constexpr Row kAttribute[] = {
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr}};
// Serves two roles, "patcher" and "helpfile", so a change here shows in both.
constexpr Row kPatcher[] = {
    {"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
    {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
    {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
    {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {"drag_patcher_open", "Open %s in a new window", nullptr}};
constexpr Row kObject[] = {{"drag_object_new", "Create a new instance of %s", nullptr}};
constexpr Row kPrototype[] = {{"drag_prototype", "Create a new instance of the %s prototype", nullptr}};
constexpr Row kClipping[] = {{"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr},
                             {"drag_clipping_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
                             {"drag_clipping_open", "Open %s in a new window", nullptr}};
constexpr Row kImage[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"},
                          {"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
                          {"drag_image_embedded", "Create an embedded image from %s", nullptr}};
constexpr Row kAudio[] = {{"drag_file_message", "Create a message box with 'open %s'", "open"},
                          {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
                          {"drag_audiofile_buffer", "Create a buffer~ object with %s", nullptr}};
constexpr Row kPlugin[] = {{"drag_file_message", "Create a message box with 'plug %s'", "plug"},
                           {"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr}};
constexpr Row kMovie[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"},
                          {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
                          {"drag_movie_qtmovie", "Create an pxm.qt.movie object that loads %s", nullptr}};
constexpr Row kJavascript[] = {{"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
                               {"drag_javascript_js", "Create a js object that loads %s", nullptr}};
constexpr Row kText[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"},
                         {"drag_text_text", "Create a text object that loads %s", nullptr}};
constexpr Row kShader[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"},
                           {"drag_shader_shader", "Create a pxm.gl.shader object that loads %s", nullptr},
                           {"drag_shader_slab", "Create a pxm.gl.slab object that loads %s", nullptr}};
constexpr Row kWebpage[] = {{"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr}};
constexpr Row kFolder[] = {{"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
                           {"drag_folder_folder", "Create a folder object that loads %s", nullptr}};
constexpr Row kFile[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"}};

// Takes the row count from the array's size, which works with a true array and not with a pointer;
// kPatcher gives 5.
#define TABLE(role, rows) {role, rows, sizeof(rows) / sizeof(rows[0])}
// In the order the roles are tested.
constexpr Table kTables[] = {TABLE("patcher", kPatcher),     TABLE("helpfile", kPatcher),
                             TABLE("object", kObject),       TABLE("prototype", kPrototype),
                             TABLE("clipping", kClipping),   TABLE("imagefile", kImage),
                             TABLE("audiofile", kAudio),     TABLE("audioplugin", kPlugin),
                             TABLE("moviefile", kMovie),     TABLE("javascript", kJavascript),
                             TABLE("textfile", kText),       TABLE("shader", kShader),
                             TABLE("webpage", kWebpage),     TABLE("folder", kFolder),
                             TABLE("file", kFile)};
#undef TABLE

// Holds the three functions through which the actions make boxes. It returns a reference so that
// jpatcher_setdragmakers can overwrite the one shared copy, and the static is filled with the
// jdrag functions on first use.
DragMakers &makers() {
    static DragMakers m{jdrag_createobject, jdrag_createnewobj, jdrag_createmessage};
    return m;
}

// Rows are added in table order, so moving a row in its table moves the action in the offer. The
// patcher is given as the object along with the selector.
void offer(t_jpatcher *x, t_object *drag, const Row *rows, size_t count) {
    for (size_t i = 0; i < count; ++i)
        jdrag_add(drag, &x->ob, gensym(rows[i].selector), rows[i].description,
                  rows[i].extra ? gensym(rows[i].extra) : nullptr);
}

// The view's own state wins when there is a view: an unlocked view accepts drops even while the
// patcher's locked field is set. The field counts just when no view is given.
bool locked(t_jpatcher *x, t_object *view) {
    if (view) return object_attr_getchar(view, PATCHER_SYM("locked")) != 0;
    return x->locked != 0;
}

// Answers 1 once a role has matched and its actions have been added, and null for a locked target
// or an unknown role. The search stops at the first match, so actions of different roles are not
// mixed.
void *m_acceptsdrag(t_jpatcher *x, t_object *drag, t_object *view) {
    if (locked(x, view)) return nullptr;
    if (jdrag_matchdragrole(drag, PATCHER_SYM("attribute"), 0)) {
        offer(x, drag, kAttribute, sizeof(kAttribute) / sizeof(kAttribute[0]));
        return reinterpret_cast<void *>(1);
    }
    for (const Table &t : kTables)
        if (jdrag_matchdragrole(drag, gensym(t.role), 0)) {
            // Returning here makes the order of kTables matter: a drag matching both "textfile"
            // and "file" gets the text rows and not the general ones, which is why "file" stands
            // last.
            offer(x, drag, t.rows, t.count);
            return reinterpret_cast<void *>(1);
        }
    return nullptr;
}

// The flag travels as a pointer-sized argument, since object_method passes its arguments untyped.
// Without a view nothing is sent.
void dragactive(t_object *view, long on) {
    if (view) object_method(view, PATCHER_SYM("dragactive"), reinterpret_cast<void *>(on));
}
void *m_dragenter(t_jpatcher *, t_object *, t_object *view) {
    dragactive(view, 1);
    return nullptr;
}
void *m_dragexit(t_jpatcher *, t_object *, t_object *view) {
    dragactive(view, 0);
    return nullptr;
}
// The view's drag state is switched off after the drop has been performed, because a drop ends the
// drag here without relying on a dragexit.
void *m_dragdrop(t_jpatcher *x, t_object *drag, t_object *view, void *, double px, double py) {
    jdrag_performdrop(&x->ob, drag, view, px, py);
    dragactive(view, 0);
    return nullptr;
}

// ---- names

std::string item_name(t_object *drag, long index) { return jdrag_getitemstring(drag, index, 0, 0); }

// The name as a word of box text: in double quotes when it holds white space or a quote.
std::string text_word(t_object *drag, long index) {
    const std::string name = item_name(drag, index);
    // Backslash, comma and semicolon call for quotes too. A name such as kick.wav stays bare,
    // while "my kick.wav" is fetched again in its quoted form; an empty name stays an empty word.
    const bool quote = name.find_first_of(" \t\r\n\"\\,;") != std::string::npos;
    return quote ? std::string(jdrag_getitemstring(drag, index, 1, 1)) : name;
}

// Takes over the dictionary and frees it whether or not a box was made, so a caller must not touch
// or free it afterwards. A null dictionary gives a null box.
t_object *make_from(t_object *drag, t_object *view, t_dictionary *d) {
    if (!d) return nullptr;
    t_object *box = makers().object(drag, view, d);
    object_free(d);
    return box;
}

// A box of the class with one attribute set to the name (as one symbol) and others from text
// that holds no outside input.
t_object *make_named(t_object *drag, long index, t_object *view, const char *fixed, const char *key,
                     const char *after = nullptr) {
    // The text is passed as an argument to "%s" rather than as the format, so a percent sign in it
    // is not read as a conversion.
    t_dictionary *d = dictionary_sprintf("%s", fixed);
    if (!d) return nullptr;
    // Added after the fixed text has been parsed, so spaces or an @ in the name stay part of one
    // value and cannot start another attribute.
    dictionary_appendsym(d, gensym(key), gensym(item_name(drag, index).c_str()));
    if (after) {
        // A temporary dictionary owned by this function: its entries are merged into d and it is
        // freed at once. If it can't be built, the box is still made from what d already holds.
        if (t_dictionary *more = dictionary_sprintf("%s", after)) {
            dictionary_copyunique(d, more);
            object_free(more);
        }
    }
    return make_from(drag, view, d);
}

// The whole box text goes in as one string value. Callers that put a dropped name into it pass it
// through text_word first, so that a name with spaces still counts as one word.
t_object *make_newobj_text(t_object *drag, t_object *view, const std::string &text) {
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, PATCHER_SYM("ruxclass"), PATCHER_SYM("newobj"));
    dictionary_appendstring(d, PATCHER_SYM("text"), text.c_str());
    return make_from(drag, view, d);
}

// Hands the class text and the name to the maker separately. The class text may already hold
// arguments and end in an attribute, as in "pxm.gl.slab foo @file", so that the name following it
// is that attribute's value.
t_object *make_newobj(t_object *drag, long index, t_object *view, const char *classtext) {
    return makers().newobj(drag, view, classtext, text_word(drag, index).c_str());
}

t_object *controller_of(t_jpatcher *x) { return x->controller; }

// Runs a controller call with the dropping view driving it, inside one transaction.
template <typename F> void with_controller(t_jpatcher *x, t_object *view, const char *transaction, F f) {
    // Without a controller f is not run at all. Otherwise the order is nested: the view is set
    // before the transaction opens and cleared after it closes, so the controller doesn't keep
    // pointing at the dropping view.
    t_object *ctl = controller_of(x);
    if (!ctl) return;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(ctl);
    jpatchercontroller_setpatcherview(ctl, view);
    jpatchercontroller_begintransaction(gensym(transaction), c);
    f(ctl);
    jpatchercontroller_endtransaction(c);
    jpatchercontroller_setpatcherview(ctl, nullptr);
}

// ---- actions

t_object *attribute_item(t_object *drag, long index) { return jdrag_getobject(drag, index); }

// The method answers by writing through the address of s, so s starts as null to show whether
// anything was written. The result is never null: a missing object, a missing method or no answer
// gives the empty symbol.
t_symbol *ask_symbol(t_object *o, const char *selector) {
    t_symbol *s = nullptr;
    if (o && zgetfn(o, gensym(selector))) object_method(o, gensym(selector), &s);
    return s ? s : gensym("");
}

// Makes a message box from a dragged attribute. The two selectors say which methods of the
// attribute object supply the name and the atoms, which is the whole difference between the two
// attribute actions.
void attr_message(t_object *drag, long index, t_object *view, const char *namesel, const char *valuessel) {
    t_object *a = attribute_item(drag, index);
    if (!a) return;
    // Asked only when the method exists. A nonzero answer means the message must be wrapped in
    // "sendbox" rather than begin with the attribute's name.
    const bool boxattr = zgetfn(a, PATCHER_SYM("sendboxattr")) && object_method(a, PATCHER_SYM("sendboxattr"));
    t_symbol *name = ask_symbol(a, namesel);
    long ac = 0;
    t_atom *av = nullptr;
    if (zgetfn(a, gensym(valuessel))) object_method(a, gensym(valuessel), &ac, &av);
    // A count without an array is reset to zero, so that neither the copy loop nor the maker reads
    // through a null pointer.
    if (!av) ac = 0;
    if (boxattr) {
        // One more slot than there are values, because the name moves from message word to first
        // argument. An attribute bgcolor with 4 values becomes "sendbox" followed by 5 atoms.
        std::vector<t_atom> all(static_cast<size_t>(ac + 1));
        atom_setsym(all.data(), name);
        for (long i = 0; i < ac; ++i) all[static_cast<size_t>(i + 1)] = av[i];
        makers().message(drag, view, PATCHER_SYM("sendbox"), ac + 1, all.data());
    } else {
        makers().message(drag, view, name, ac, av);
    }
    // The array filled in by the method belongs to this function. It is released after the maker
    // has run, since the plain branch passes it on directly.
    if (av) sysmem_freeptr(av);
}

// Asks for the message name and the format atoms, where m_attr_values below asks for the name and
// the current values.
void *m_attr_dollarargs(t_jpatcher *, t_object *drag, long index, t_object *view) {
    attr_message(drag, index, view, "getmsgname", "getformat");
    return nullptr;
}
void *m_attr_values(t_jpatcher *, t_object *drag, long index, t_object *view) {
    attr_message(drag, index, view, "getname", "getcurrentvalue");
    return nullptr;
}

// The dropped name is the whole box text, so the object box is made as if that name had been typed
// into it.
void *m_patcher_abstraction(t_jpatcher *, t_object *drag, long index, t_object *view) {
    make_newobj_text(drag, view, text_word(drag, index));
    return nullptr;
}

void *m_patcher_subpatcher(t_jpatcher *, t_object *drag, long index, t_object *view) {
    t_object *box = make_newobj(drag, index, view, "p");
    // Works in two steps: the "p" box must exist before the file's contents can be pasted into it.
    // The box text holds the name as a quoted word, but the file is looked up by the plain name.
    if (box) jpatchercontroller_pastefileintoobject(nullptr, box, gensym(item_name(drag, index).c_str()));
    return nullptr;
}

void *m_patcher_insert(t_jpatcher *x, t_object *drag, long index, t_object *view) {
    double px = 0, py = 0;
    // The drop point comes from the drag itself, as the action is called with the item and the
    // view but no coordinates.
    jdrag_getlocation(drag, &px, &py);
    t_symbol *file = gensym(item_name(drag, index).c_str());
    // Runs in one transaction named "paste", so the pasted contents form a single step. Without a
    // controller nothing is inserted.
    with_controller(x, view, "paste", [&](t_object *ctl) { jpatchercontroller_pastefileat(ctl, file, px, py); });
    return nullptr;
}

// Makes no box and ignores the view. It sends "openfile" with a fresh unique symbol and the file
// name to the object bound to the symbol "rux", and does nothing when none is bound.
void *m_patcher_open(t_jpatcher *, t_object *drag, long index, t_object *) {
    t_atom av[2];
    atom_setsym(av, symbol_unique());
    atom_setsym(av + 1, gensym(item_name(drag, index).c_str()));
    if (t_object *control = static_cast<t_object *>(PATCHER_SYM("rux")->thing))
        object_method_typed(control, PATCHER_SYM("openfile"), 2, av, nullptr);
    return nullptr;
}

void *m_object_new(t_jpatcher *, t_object *drag, long index, t_object *view) {
    const std::string name = item_name(drag, index);
    // An empty name skips the class lookup and falls through to an object box with empty text.
    t_class *c = name.empty() ? nullptr : class_findbyname(PATCHER_SYM("box"), gensym(name.c_str()));
    // A class flagged as a user interface object gets a box of its own class. Other names,
    // including ones not found in the "box" namespace, become the text of a newobj box.
    if (c && (c->flags & CLASS_FLAG_UIOBJECT)) {
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, PATCHER_SYM("ruxclass"), gensym(name.c_str()));
        make_from(drag, view, d);
    } else {
        make_newobj_text(drag, view, text_word(drag, index));
    }
    return nullptr;
}

// Builds one box from a prototype file: the first entry of its "boxes" array is used and later
// entries are ignored. A file that can't be read makes nothing.
void *m_prototype(t_jpatcher *, t_object *drag, long index, t_object *view) {
    t_symbol *name = gensym(item_name(drag, index).c_str());
    t_dictionary *proto = nullptr;
    if (prototype_readdictionary(nullptr, name, &proto) != RUX_ERR_NONE || !proto) return nullptr;
    long n = 0;
    t_atom *boxes = nullptr;
    t_object *first = nullptr, *box = nullptr;
    // A prototype without boxes makes nothing.
    if (dictionary_getatoms(proto, PATCHER_SYM("boxes"), &n, &boxes) == RUX_ERR_NONE && n > 0 && boxes &&
        atomisdictionary(boxes)) {
        // The array holds wrappers: each entry is a dictionary whose "box" key holds the real box
        // description. Both pointers lead into proto and are valid until it is freed.
        first = static_cast<t_object *>(atom_getobj(boxes));
        if (dictionary_getdictionary(reinterpret_cast<t_dictionary *>(first), PATCHER_SYM("box"), &box) != RUX_ERR_NONE)
            box = nullptr;
    }
    if (box) {
        // Cloned because make_from frees the dictionary it is given, while the original still
        // belongs to proto, which is freed below.
        t_dictionary *d = dictionary_clone(reinterpret_cast<t_dictionary *>(box));
        // Recorded in the clone just when the drag has a file name for the item, leaving the
        // loaded prototype unchanged.
        if (t_symbol *file = jdrag_getitemfilename(index, drag)) dictionary_appendsym(d, PATCHER_SYM("prototypename"), file);
        make_from(drag, view, d);
    }
    object_free(proto);
    return nullptr;
}

void *m_clipping_patcher(t_jpatcher *x, t_object *drag, long index, t_object *view) {
    return m_patcher_insert(x, drag, index, view);
}

// Makes a message box of one word and the name, such as "open" with kick.wav for an audio file.
// The word matches the extra of the row offered; a null word falls back to "read". The name is a
// single symbol, so spaces don't split it.
void *m_file_message(t_jpatcher *, t_object *drag, long index, t_object *view, t_symbol *word) {
    t_atom name;
    atom_setsym(&name, gensym(item_name(drag, index).c_str()));
    makers().message(drag, view, word ? word : PATCHER_SYM("read"), 1, &name);
    return nullptr;
}

void *m_audiofile_sfplay(t_jpatcher *, t_object *drag, long index, t_object *view) {
    t_object *box = makers().newobj(drag, view, "sfplay~", "2");
    // The inner object is asked for through the box's attribute first, then taken from the box's
    // own field if that gave nothing.
    t_object *o = box ? object_attr_getobj(box, PATCHER_SYM("object")) : nullptr;
    if (!o && box) o = reinterpret_cast<t_jbox *>(box)->object;
    // When the box is its own object there is no separate player inside, and no "open" is sent.
    // Otherwise the file is opened by message, which keeps its name out of the box text.
    if (o && o != box) {
        t_atom name;
        atom_setsym(&name, gensym(item_name(drag, index).c_str()));
        object_method_typed(o, PATCHER_SYM("open"), 1, &name, nullptr);
    }
    return nullptr;
}

void *m_audiofile_buffer(t_jpatcher *, t_object *drag, long index, t_object *view) {
    const std::string w = text_word(drag, index);
    // The name is used twice, so quoting matters in both places: a file "my kick.wav" gives
    // buffer~ "my kick.wav" "my kick.wav" -1, still three arguments.
    make_newobj_text(drag, view, "buffer~ " + w + " " + w + " -1");
    return nullptr;
}

// Makes one plain function per class text, so each can be registered as a method without carrying
// data along. The text must be a named array of static storage, because a string literal can't be
// a template argument.
template <const char *ClassText> void *newobj_action(t_jpatcher *, t_object *drag, long index, t_object *view) {
    make_newobj(drag, index, view, ClassText);
    return nullptr;
}
// Arrays rather than pointers, as newobj_action needs. Those ending in an attribute name rely on
// the dropped name coming right after, so nothing may be added behind it.
constexpr char kVst[] = "vst~", kQtMovie[] = "pxm.qt.movie @moviename", kJs[] = "js", kTextObj[] = "text",
               kShaderObj[] = "pxm.gl.shader foo @name new_shader @file", kSlab[] = "pxm.gl.slab foo @file",
               kFolderObj[] = "folder";

// A box of a class whose one attribute is the name (the fixed text holds no outside input).
template <const char *Fixed, const char *Key> void *named_action(t_jpatcher *, t_object *drag, long index, t_object *view) {
    make_named(drag, index, view, Fixed, Key);
    return nullptr;
}
// The texts starting with @ are parsed as attributes; the short words after them are the keys that
// receive the dropped name. The two fpic texts differ just in @embed 1, which separates the
// embedded image from the loaded one.
constexpr char kBpatcher[] = "@ruxclass bpatcher @embed 1", kFpic[] = "@ruxclass fpic",
               kFpicEmbedded[] = "@ruxclass fpic @embed 1", kImovie[] = "@ruxclass imovie", kJsui[] = "@ruxclass jsui",
               kJweb[] = "@ruxclass jweb", kName[] = "name", kPic[] = "pic", kFilename[] = "filename", kUrl[] = "url";

void *m_folder_umenu(t_jpatcher *, t_object *drag, long index, t_object *view) {
    // The folder goes in under "prefix" as one value, and the two fixed settings are merged in
    // from a separate text.
    make_named(drag, index, view, "@ruxclass umenu", "prefix", "@autopopulate 1 @depth 1");
    return nullptr;
}

// ".ruxpat" when it fits with its ending zero, else an empty text; nothing for no room at all.
void *m_extension(t_jpatcher *, char *buffer, long size) {
    static const char ext[] = ".ruxpat";
    if (!buffer || size <= 0) return nullptr;
    // The text has 7 characters and the copy takes 8 bytes with the ending zero. A size of 8
    // therefore gets the whole text, while 7 gets an empty one rather than a cut or unended one.
    if (static_cast<long>(std::strlen(ext)) < size)
        std::memcpy(buffer, ext, sizeof ext);
    else
        buffer[0] = 0;
    return nullptr;
}

}  // namespace

// Swaps the makers for all patchers at once, as there is a single shared set. The struct is
// copied, so the caller's need not outlive the call; null brings the jdrag functions back.
void jpatcher_setdragmakers(const DragMakers *m) {
    makers() = m ? *m : DragMakers{jdrag_createobject, jdrag_createnewobj, jdrag_createmessage};
}

void jpatcher_adddragmethods(t_class *c) {
    // The cast drops the function's signature, so the compiler can't check it against the
    // arguments a caller sends. A changed parameter list must be matched by hand wherever the
    // message is sent.
    auto add = [c](auto fn, const char *name) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, A_CANT, 0); };
    add(m_acceptsdrag, "acceptsdrag");
    add(m_dragenter, "dragenter");
    add(m_dragexit, "dragexit");
    add(m_dragdrop, "dragdrop");
    add(m_attr_dollarargs, "drag_attr_dollarargs");
    add(m_attr_values, "drag_attr_values");
    add(m_patcher_abstraction, "drag_patcher_abstraction");
    add(m_patcher_subpatcher, "drag_patcher_subpatcher");
    add(m_patcher_insert, "drag_patcher_insert");
    add(named_action<kBpatcher, kName>, "drag_patcher_bpatcher");
    add(m_patcher_open, "drag_patcher_open");
    add(m_object_new, "drag_object_new");
    add(m_prototype, "drag_prototype");
    add(m_clipping_patcher, "drag_clipping_patcher");
    // Shares its function with drag_patcher_bpatcher, as "open" below does with drag_patcher_open.
    // The separate selectors let a clipping's rows be changed without touching those for patchers.
    add(named_action<kBpatcher, kName>, "drag_clipping_bpatcher");
    add(m_patcher_open, "drag_clipping_open");
    add(m_file_message, "drag_file_message");
    add(named_action<kFpic, kPic>, "drag_image_fpic");
    add(named_action<kFpicEmbedded, kPic>, "drag_image_embedded");
    add(m_audiofile_sfplay, "drag_audiofile_sfplay");
    add(m_audiofile_buffer, "drag_audiofile_buffer");
    add(newobj_action<kVst>, "drag_audioplugin_vst");
    add(named_action<kImovie, kName>, "drag_movie_imovie");
    add(newobj_action<kQtMovie>, "drag_movie_qtmovie");
    add(named_action<kJsui, kFilename>, "drag_javascript_jsui");
    add(newobj_action<kJs>, "drag_javascript_js");
    add(newobj_action<kTextObj>, "drag_text_text");
    add(newobj_action<kShaderObj>, "drag_shader_shader");
    add(newobj_action<kSlab>, "drag_shader_slab");
    add(named_action<kJweb, kUrl>, "drag_webpage_jweb");
    add(m_folder_umenu, "drag_folder_umenu");
    add(newobj_action<kFolderObj>, "drag_folder_folder");
    add(m_extension, "extension");
}

}  // namespace rux
