// The two descriptions of a wrapping box: the summary, a sequence of messages for tools (its
// class, the inputs and outputs of an operator class, its attributes and messages), and the quick
// reference, printable lines of its attributes with their values and of its messages.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pxm_mop.h"
#include "pxm_wrapper.h"
#include "matrix/core/boxwrap/pxm_standard_wrap_internal.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The quick reference fills at most this many symbols of its caller's array.
constexpr long kQuickrefLines = 256;
// A numeric attribute with more values than this gets " ..." after the last one shown.
constexpr size_t kShownValues = 4;

// Collects the atoms of one outgoing message through chained calls. Sending empties it, so a
// single Line serves a whole run of messages, but a line that is begun must be sent before the
// next is started.
class Line {
public:
    Line &word(const char *s) { return sym(gensym(s)); }
    Line &sym(t_symbol *s) {
        atoms_.emplace_back();
        // A null symbol goes out as the empty symbol, so the places of the atoms after it do not
        // shift.
        atom_setsym(&atoms_.back(), s ? s : gensym(""));
        return *this;
    }
    Line &number(long v) {
        atoms_.emplace_back();
        atom_setlong(&atoms_.back(), static_cast<t_atom_long>(v));
        return *this;
    }
    void send(void *box, t_symbol *selector) {
        rux_pxm_obex_dumpout(box, selector, static_cast<long>(atoms_.size()), atoms_.data());
        atoms_.clear();
    }

private:
    std::vector<t_atom> atoms_;
};

void io_line(Line &line, const pxm_mop_io *io) {
    line.sym(io->ioname)
        .word("planelink").number(io->planelink)
        .word("typelink").number(io->typelink)
        .word("dimlink").number(io->dimlink);
}

void types_of(Line &line, const pxm_mop_io *io) {
    line.word("types");
    // Bounded by the array as well as by the stored count, so a larger count cannot read past the
    // types.
    for (int32_t t = 0; t < io->typescount && t < PXM_MOP_IO_MAX_TYPES; ++t) line.sym(io->types[t]);
}

// Callers count inputs and outputs from 1 while the list counts from 0. A missing list gives null.
const pxm_mop_io *io_at(t_pxm_linklist *list, long index) {
    return static_cast<const pxm_mop_io *>(list ? pxm_linklist_getindex(list, index - 1) : nullptr);
}

// Sends the input count and its inputs, then the output count and its outputs. Input 1 is counted
// but gets no message of its own: an operator with three inputs yields "matrixinputcount 3" and
// messages for inputs 2 and 3, whereas outputs start at 1.
void describe_operator(void *box, t_symbol *selector, const pxm_mop *mop) {
    Line line;
    line.word("matrixinputcount").number(mop->inputcount).send(box, selector);
    for (long i = 2; i <= mop->inputcount; ++i) {
        const pxm_mop_io *io = io_at(mop->inputs, i);
        // An entry missing from the list is passed over, so fewer messages than the count may
        // follow.
        if (!io) continue;
        line.word("matrixinput");
        io_line(line, io);
        line.word("inmode").sym(pxm_mop_ioproc_tosym(io->ioproc));
        types_of(line, io);
        line.send(box, selector);
    }
    line.word("matrixoutputcount").number(mop->outputcount).send(box, selector);
    for (long o = 1; o <= mop->outputcount; ++o) {
        const pxm_mop_io *io = io_at(mop->outputs, o);
        if (!io) continue;
        line.word("matrixoutput");
        io_line(line, io);
        types_of(line, io);
        line.send(box, selector);
    }
}

// The box's own messages that are no attribute message and can be called by message.
template <typename F> void each_message(void *box, F fn) {
    // The message list ends at the entry without a symbol. The type code is compared as unsigned,
    // because a plain char may be signed and would then not match a large code.
    for (const t_messlist *m = static_cast<t_object *>(box)->messlist; m && m->sym; ++m) {
        if (static_cast<unsigned char>(m->types[0]) == A_CANT || rux_pxm_method_is_attr(box, m->sym)) continue;
        fn(m);
    }
}

std::string format(const char *fmt, double v) {
    char text[64];
    // snprintf cuts the text at 63 characters, which a very large double printed with "%.2f" would
    // exceed.
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// " (val = ...)" for the attribute's values, or nothing for a type it does not show.
std::string values_text(t_symbol *type, const AtomList &values) {
    static t_symbol *const chr = gensym("char"), *const lng = gensym("long"), *const f32 = gensym("float32"),
                           *const f64 = gensym("float64"), *const symbol = gensym("symbol");
    std::string out = " (val =";
    const size_t n = values.av && values.ac > 0 ? static_cast<size_t>(values.ac) : 0;
    if (type == symbol) {
        t_symbol *first = n > 0 && values.av[0].a_type == A_SYM ? values.av[0].a_w.w_sym : nullptr;
        out += first && first->name[0] ? std::string(" ") + first->name : std::string(" <none>");
        return out + (n > 1 ? " ...)" : ")");
    }
    const bool whole = type == chr || type == lng;
    if (!whole && type != f32 && type != f64) return std::string();
    // Five char values 1 to 5 give " (val = 1 2 3 4 ...)", and the float32 values 1 and 0.5 give "
    // (val = 1.00 0.50)". Long atoms are printed from their stored integer; other atoms are read
    // as floats and truncated when the type is whole.
    for (size_t i = 0; i < n && i < kShownValues; ++i) {
        const double v = atom_getfloat(&values.av[i]);
        out += whole ? " " + std::to_string(values.av[i].a_type == A_LONG ? static_cast<long>(values.av[i].a_w.w_long)
                                                                          : static_cast<long>(pxm_int32_trunc(v)))
                     : format(" %.2f", v);
    }
    return out + (n > kShownValues ? " ...)" : ")");
}

// Shows the attribute's own type word, where the summary sends the simplified one of attr_type. A
// long attribute "size" holding 4 reads "    size [long] (val = 4)", and the bracket of a float32
// array of 4 reads "[float32 array[4]]".
std::string attribute_line(void *box, const BoxAttr &a) {
    auto *type = static_cast<t_symbol *>(object_method(a.attr, attr_syms().gettype));
    std::string line = std::string("    ") + a.name->name + " [" + (type ? type->name : "");
    long size = 0;
    line += attr_is_array(a.attr, &size) ? " array[" + std::to_string(size) + "]]" : std::string("]");
    if (a.canget) {
        AtomList values;
        if (box_attr_values(box, a, values) == PXM_ERR_NONE) line += values_text(type, values);
    }
    // Only a one-way attribute is marked; one that can be both read and set gets no suffix.
    if (a.canget && !a.canset) line += " (get)";
    if (a.canset && !a.canget) line += " (set)";
    return line;
}

// Lists the argument kinds up to the first zero code or the end of the types array. A_LONG
// followed by A_DEFFLOAT reads "[int, float (0.0)]"; codes without a case add nothing, and a
// message with no kinds shows no brackets.
std::string message_line(const t_messlist *m) {
    std::vector<std::string> kinds;
    for (size_t i = 0; i < sizeof m->types && m->types[i]; ++i) {
        switch (static_cast<unsigned char>(m->types[i])) {
        case A_LONG: kinds.emplace_back("int"); break;
        case A_FLOAT: kinds.emplace_back("float"); break;
        case A_SYM:
        case A_DEFSYM: kinds.emplace_back("symbol"); break;
        case A_DEFLONG: kinds.emplace_back("int (0)"); break;
        case A_DEFFLOAT: kinds.emplace_back("float (0.0)"); break;
        case A_GIMME: kinds.emplace_back("variable"); break;
        default: break;
        }
    }
    std::string line = std::string("    ") + m->sym->name + " ";
    if (kinds.empty()) return line;
    line += "[";
    for (size_t i = 0; i < kinds.size(); ++i) line += (i ? ", " : "") + kinds[i];
    return line + "]";
}

}  // namespace

// Each message goes out under the selector the request came in with. The class name comes first,
// then the operator's inputs and outputs, the attributes and the messages.
void box_summary(void *box, t_symbol *s, long, t_atom *) {
    if (!box) return;
    Line line;
    line.word("objectname").sym(object_classname(box)).send(box, s);
    void *ob = rux_pxm_obex_pxmob_get(box);
    t_class *c = ob ? pxm_object_class(ob) : nullptr;
    // Only a class that carries this adornment is described as an operator; without a library
    // object or its class the step is skipped.
    void *mop = c ? pxm_class_adornment_get(c, wrapper_syms().pxm_mop) : nullptr;
    if (mop) describe_operator(box, s, static_cast<const pxm_mop *>(mop));
    for (const BoxAttr &a : box_attributes(box)) {
        if (!a.canget && !a.canset) continue;
        line.word("pxm_attribute").sym(a.name).word("get").number(a.canget).word("set").number(a.canset);
        line.sym(attr_type(a.attr));
        long size = 0;
        if (attr_is_array(a.attr, &size)) line.word("array").number(size);
        line.send(box, s);
    }
    each_message(box, [&](const t_messlist *m) { line.word("message").sym(m->sym).send(box, s); });
}

// The caller's array must have room for kQuickrefLines symbols. The count is cleared before the
// other checks, so a call without a box or an array reports no lines.
void box_quickref(void *box, long *count, t_symbol **lines) {
    if (!count) return;
    *count = 0;
    if (!box || !lines) return;
    std::vector<std::string> attributes, messages;
    for (const BoxAttr &a : box_attributes(box))
        if (a.canget || a.canset) attributes.push_back(attribute_line(box, a));
    static t_symbol *const assist = gensym("assist"), *const preset = gensym("preset");
    each_message(box, [&](const t_messlist *m) {
        // These two are left out here only; the summary still lists them.
        if (m->sym != assist && m->sym != preset) messages.push_back(message_line(m));
    });
    // The lines share the same indent and then begin with the name, so sorting the texts orders
    // them by name and mixes wrapper and library attributes.
    std::sort(attributes.begin(), attributes.end());
    std::sort(messages.begin(), messages.end());
    auto store = [&](const std::string &text) {
        // Lines past the limit are dropped. Messages are stored last, so they are lost before
        // attributes are. The texts are local, so they leave as symbols.
        if (*count < kQuickrefLines) lines[(*count)++] = gensym(text.c_str());
    };
    store("");
    store("Attributes:");
    for (const std::string &l : attributes) store(l);
    store("");
    store("Messages:");
    for (const std::string &l : messages) store(l);
}

}  // namespace pxm
