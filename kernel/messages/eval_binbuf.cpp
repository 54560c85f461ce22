// Evaluating a binbuf's packed atoms as messages, and building a binbuf message from type
// letters.
#include <cstdarg>

#include "rux_binbuf.h"
#include "kernel/text/atom_internal.h"
#include "kernel/text/binbuf.h"
#include "eval_loop.h"

namespace rux {

namespace {

// The atom buffer of binbuf_evalbuffer.
constexpr long kEvalBufferAtoms = 4096;
// binbuf_vinsert makes at most this many atoms.
constexpr int kVinsertMax = 30;
// A binbuf evaluated once drops what it evaluated when that is at least this many atoms (and
// half of it): often enough to matter, seldom enough that the moves cost little.
constexpr long kDropAtoms = 1L << 20;

// Walks the packed data in place with a type index and a value offset from the start of the
// data. A delivered message may append to the binbuf (moving its data, and its values when the
// type area grows) or even free it, so the record is read afresh for every atom.
class PackedSource {
public:
    static constexpr bool kAtomList = false;
    PackedSource(t_binbuf *x, long valueoffset, bool dropping = false)
        : x_(x), value_(valueoffset), typesize_(x->b_typesize), dropping_(dropping) {}

    bool next(t_atom &a) {
        if (gone_) return false;
        if (check_alive_) {
            check_alive_ = false;
            if (!binbuf_alive(x_)) {
                gone_ = true;
                return false;
            }
        }
        if (x_->b_typesize != typesize_) {
            value_ += x_->b_typesize - typesize_;
            typesize_ = x_->b_typesize;
        }
        if (type_ < 0 || type_ >= x_->b_count) return false;
        const char *data = *x_->b_data;
        auto type = static_cast<unsigned char>(data[type_]);
        if (!type) return false;
        int32_t size = binbuf_valuesize(type);
        if (value_ < 0 || value_ + size > x_->b_used) return false;
        a = binbuf_unpack(type, data + value_);
        ++type_;
        value_ += size;
        return true;
    }

    long left_in_message() const {
        const char *data = *x_->b_data;
        long t = type_;
        while (t >= 0 && t < x_->b_count) {
            const auto type = static_cast<unsigned char>(data[t]);
            if (!type || type == A_SEMI || type == A_COMMA) break;
            ++t;
        }
        return t - type_;
    }

    const char *text(const t_atom &a) { return atom_valuetext(a.a_type, &a.a_w); }

    void built() {
        if (!dropping_ || type_ < kDropAtoms || type_ < x_->b_count - type_) return;
        if (binbuf_dropfront(x_, type_, value_ - typesize_) != RUX_ERR_NONE) return;
        type_ = 0;
        typesize_ = x_->b_typesize;
        value_ = typesize_;
    }

    void delivered() { check_alive_ = true; }

private:
    t_binbuf *x_;
    long type_ = 0;
    long value_;
    int32_t typesize_;
    bool dropping_;
    bool check_alive_ = false;
    bool gone_ = false;
};

}  // namespace

void *binbuf_evaluntil(t_binbuf *x, long argc, t_atom *argv, t_object *receiver, bool (*stop)(), bool dropping) {
    if (!binbuf_valid(x)) return nullptr;
    t_atom buffer[kEvalBufferAtoms];
    PackedSource src(x, x->b_typesize, dropping);
    Evaluator<PackedSource> evaluator(src, argc, argv, buffer, kEvalBufferAtoms);
    evaluator.stop_when(stop);
    evaluator.grow_when_full();
    return evaluator.run(receiver);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *binbuf_evaluate(long capacity, long valueoffset, t_binbuf *x, long argc, t_atom *argv,
                              t_object *receiver, t_atom *buffer) {
    if (!binbuf_valid(x) || !buffer || capacity <= 0) return nullptr;
    PackedSource src(x, valueoffset);
    Evaluator<PackedSource> evaluator(src, argc, argv, buffer, capacity);
    return evaluator.run(receiver);
}

RUX_API void *binbuf_evalbuffer(t_binbuf *x, long valueoffset, long argc, t_atom *argv, t_object *receiver) {
    t_atom buffer[kEvalBufferAtoms];
    return binbuf_evaluate(kEvalBufferAtoms, valueoffset, x, argc, argv, receiver, buffer);
}

RUX_API void *binbuf_eval(t_binbuf *x, long argc, t_atom *argv, t_object *receiver) {
    if (!binbuf_valid(x)) return nullptr;
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    return binbuf_evalbuffer(x, x->b_typesize, count, padded, receiver);
}

RUX_API t_rux_err binbuf_vinsert(t_binbuf *x, const char *fmt, ...) {
    t_atom atoms[kVinsertMax];
    long n = 0;
    va_list ap;
    va_start(ap, fmt);
    for (const char *p = fmt; p && *p && n < kVinsertMax; ++p) {
        switch (*p) {
        case 'f': atom_setfloat(atoms + n++, va_arg(ap, double)); break;
        // A 32-bit value: read the whole word the caller passed and keep its low 32 bits.
        case 'l': atom_setlong(atoms + n++, static_cast<t_atom_long>(va_arg(ap, long))); break;
        case 's': atom_setsym(atoms + n++, va_arg(ap, t_symbol *)); break;
        case 'o': atom_setobj(atoms + n++, va_arg(ap, void *)); break;
        default: break;
        }
    }
    va_end(ap);
    return binbuf_insert(x, nullptr, n, atoms);
}

RUX_API t_rux_err binbuf_insertvarargs(t_binbuf *x, const char *fmt, ...) __attribute__((alias("binbuf_vinsert")));

}  // extern "C"
