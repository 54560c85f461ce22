// Evaluating a list of atoms as messages, and the expansion of dollar symbols.
#include <cstdio>

#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "eval_loop.h"

namespace rux {

namespace {

// Lists up to this many atoms are evaluated without a heap block.
constexpr long kStackAtoms = 257;

class AtomSource {
public:
    static constexpr bool kAtomList = true;
    AtomSource(const t_atom *av, long ac) : av_(av), ac_(av ? ac : 0) {}
    bool next(t_atom &a) {
        if (i_ >= ac_ || av_[i_].a_type == A_NOTHING) return false;
        a = av_[i_++];
        return true;
    }
    long left_in_message() const { return end_of_message() - i_; }
    // The message that began with the atom handed out last, where it stands in the list, and its
    // length; the list is read on after the separator that ends it.
    t_atom *lend(long &n, bool &ended_by_semicolon) {
        const long start = i_ - 1, end = end_of_message();
        n = end - start;
        i_ = end;
        if (i_ < ac_ && (av_[i_].a_type == A_SEMI || av_[i_].a_type == A_COMMA)) {
            ended_by_semicolon = av_[i_].a_type == A_SEMI;
            ++i_;
        }
        return const_cast<t_atom *>(av_ + start);
    }
    const char *text(const t_atom &a) { return atom_string(&a); }
    void built() {}
    void delivered() {}

private:
    long end_of_message() const {
        long i = i_;
        while (i < ac_ && av_[i].a_type != A_SEMI && av_[i].a_type != A_COMMA && av_[i].a_type != A_NOTHING) ++i;
        return i;
    }

    const t_atom *av_;
    long ac_;
    long i_ = 0;
};

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *atoms_eval(const t_atom *av, long ac, long argc, const t_atom *argv, t_object *receiver) {
    if (!av || ac <= 0) return nullptr;
    t_atom local[kStackAtoms];
    t_atom *buffer = local;
    long capacity = ac + 1;
    // A long list none of whose atoms is replaced needs no copy: its messages that fit go
    // through the stack area, the longer ones are handed on where they stand.
    bool lend = capacity > kStackAtoms;
    for (long i = 0; lend && i < ac && av[i].a_type != A_NOTHING; ++i)
        lend = av[i].a_type == A_SEMI || av[i].a_type == A_COMMA || Evaluator<AtomSource>::plain(av[i]);
    if (lend) {
        capacity = kStackAtoms;
    } else if (capacity > kStackAtoms) {
        buffer = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(capacity) * sizeof(t_atom)));
        if (!buffer) {
            error("atoms_eval: out of memory");
            return nullptr;
        }
    }
    AtomSource src(av, ac);
    Evaluator<AtomSource> evaluator(src, argc, argv, buffer, capacity);
    if (lend) evaluator.lend_when_full();
    void *result = evaluator.run(receiver);
    if (buffer != local) sysmem_freeptr(buffer);
    return result;
}

RUX_API t_symbol *dollarsym_expand(t_symbol *s, long argc, const t_atom *argv) {
    if (!s || !s->name || argc <= 0 || !argv) return nullptr;
    int d = static_cast<unsigned char>(s->name[0]) - '0';
    if (d < 0 || d >= argc) return nullptr;
    char text[1024];
    std::snprintf(text, sizeof(text), "%s%s", atom_string(argv + d), s->name + 1);
    return gensym(text);
}

}  // extern "C"
