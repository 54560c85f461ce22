// The message evaluation loop shared by the evaluator of atom lists and that of binbufs. A
// source hands out atoms one by one; the loop splits them into messages at semicolons and
// commas, finds each message's receiver, replaces dollar arguments and delivers the message.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_ouchstring.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "system/info/post.h"

namespace rux {

// A source provides:
//   bool next(t_atom &a): the next atom, consumed; false at the end or at a nothing atom,
//       which stay where they are;
//   long left_in_message(): how many atoms follow before the next separator, nothing atom or
//       the end (a message's length, known before its atoms are copied);
//   const char *text(const t_atom &a): the atom's text for messages;
//   void built(): called once a message's atoms are copied, before it is delivered;
//   void delivered(): called after each delivered message;
//   static constexpr bool kAtomList: true for atoms_eval, whose messages differ.
template <class Source>
class Evaluator {
    // How many atoms of a message are copied between two questions to `stop`.
    static constexpr long kStopEvery = 65536;

public:
    Evaluator(Source &src, long argc, const t_atom *argv, t_atom *buffer, long capacity)
        : src_(src), argc_(argv ? argc : 0), argv_(argv), buffer_(buffer), capacity_(capacity) {}

    // Asked after each delivered message, and now and then while a long message is copied:
    // true ends the evaluation there (a long file read that the program is asked to quit
    // during), the message being copied not delivered.
    void stop_when(bool (*stop)()) { stop_ = stop; }

    // A message longer than the buffer moves it to a heap block of the message's length instead
    // of being dropped (a file's box of thousands of words: dropped, every later cord of the
    // older text, which numbers boxes by position, would land on another box). The block is
    // made once, at its size: a line of millions of words is neither copied nor held twice
    // over while it grows.
    void grow_when_full() { grow_ = true; }

    // Whether an atom goes into a message as it is: nothing replaces it and it is no error.
    static bool plain(const t_atom &a) {
        switch (a.a_type) {
        case A_LONG:
        case A_FLOAT: return true;
        case A_SYM:
            return !Source::kAtomList ||
                   !(typed_placeholder(a.a_w.w_sym, 'i') || typed_placeholder(a.a_w.w_sym, 'f'));
        default: return false;
        }
    }

    // A message longer than the buffer, from a source whose atoms are all plain, is delivered
    // from the source's own atoms (the source's lend) rather than from a copy of them: the box
    // of millions of words whose text makes its object would otherwise be held twice over.
    void lend_when_full() { lend_ = true; }

    void *run(t_object *receiver) {
        void *result = nullptr;
        t_atom a;
        while (src_.next(a)) {
            if (a.a_type == A_SEMI) {
                receiver = nullptr;
                continue;
            }
            if (a.a_type == A_COMMA) continue;
            if (!receiver) {
                receiver = find_receiver(a);
                if (!receiver) skip();
                continue;
            }
            bool ended_by_semicolon = false;
            long n = 0;
            t_atom *message = nullptr;
            if constexpr (Source::kAtomList)
                if (lend_ && 1 + src_.left_in_message() > capacity_) message = src_.lend(n, ended_by_semicolon);
            if (!message) {
                if (!build(a, n, ended_by_semicolon)) {
                    if (stopped_) break;
                    if (skip()) receiver = nullptr;
                    continue;
                }
                message = buffer_;
            }
            if (n > 0) {
                src_.built();
                result = deliver(receiver, message, n);
                src_.delivered();
                if (stop_ && stop_()) break;
            }
            if (ended_by_semicolon) receiver = nullptr;
        }
        return result;
    }

private:
    // Passes over atoms up to the next separator; true when it was a semicolon.
    bool skip() {
        t_atom a;
        while (src_.next(a)) {
            if (a.a_type == A_SEMI) return true;
            if (a.a_type == A_COMMA) return false;
        }
        return false;
    }

    t_object *thing_of(t_symbol *s) {
        if (!s) return nullptr;
        if (!s->thing) {
            error("%s: no such object", s->name);
            return nullptr;
        }
        return static_cast<t_object *>(s->thing);
    }

    t_object *find_receiver(const t_atom &a) {
        switch (a.a_type) {
        case A_SYM: return thing_of(a.a_w.w_sym);
        case A_DOLLAR: {
            long n = a.a_w.w_long;
            if (n >= 1 && n < argc_) {
                if (argv_[n].a_type == A_SYM) return thing_of(argv_[n].a_w.w_sym);
                error("%s: not a symbol", atom_string(argv_ + n));
                return nullptr;
            }
            error("%s: argument out of range", src_.text(a));
            return nullptr;
        }
        case A_DOLLSYM: {
            if (t_symbol *s = dollarsym_expand(a.a_w.w_sym, argc_, argv_)) return thing_of(s);
            error("%s: argument out of range", src_.text(a));
            return nullptr;
        }
        default: error("%s: not a symbol", src_.text(a)); return nullptr;
        }
    }

    // "#i1" to "#i9" and "#f1" to "#f9": typed placeholders of atom lists.
    static bool typed_placeholder(const t_symbol *s, char kind) {
        const char *n = s ? s->name : nullptr;
        return n && n[0] == '#' && n[1] == kind && n[2] >= '1' && n[2] <= '9' && !n[3];
    }

    // One atom of a message, arguments replaced. False after a reported bad atom.
    bool convert(const t_atom &a, t_atom &out) {
        switch (a.a_type) {
        case A_LONG:
        case A_FLOAT: out = a; return true;
        case A_SYM:
            out = a;
            if (Source::kAtomList) {
                if (typed_placeholder(a.a_w.w_sym, 'i')) atom_setlong(&out, 0);
                else if (typed_placeholder(a.a_w.w_sym, 'f')) atom_setfloat(&out, 0.0);
            }
            return true;
        case A_DOLLAR: {
            long n = a.a_w.w_long;
            if (n >= 1 && n < argc_) {
                out = argv_[n];
                return true;
            }
            if (Source::kAtomList) error("\"$\" variable out of range (%d)", static_cast<int>(n));
            else error("\"$\" variable out of range");
            char name[32];
            std::snprintf(name, sizeof(name), "$%ld", n);
            atom_setsym(&out, gensym(name));
            return true;
        }
        case A_DOLLSYM:
            if (t_symbol *s = dollarsym_expand(a.a_w.w_sym, argc_, argv_)) {
                atom_setsym(&out, s);
                return true;
            }
            if (Source::kAtomList) error("\"$\" symbol variable out of range");
            else error("\"$\" variable out of range");
            atom_setsym(&out, a.a_w.w_sym);
            return true;
        default:
            if (Source::kAtomList) error("bad argument (%d)", static_cast<int>(a.a_type));
            else error("%s: bad argument", src_.text(a));
            return false;
        }
    }

    // Collects the message that starts with `first` into the buffer. False when the message
    // is dropped (the rest of it is then skipped by the caller).
    bool build(const t_atom &first, long &n, bool &ended_by_semicolon) {
        t_atom a = first;
        for (bool more = true; more; more = src_.next(a)) {
            if (a.a_type == A_SEMI) {
                ended_by_semicolon = true;
                break;
            }
            if (a.a_type == A_COMMA) break;
            if (n >= capacity_ && !grow(n, n + 1 + src_.left_in_message())) {
                ouchstring("Message stack overflow");
                return false;
            }
            if (!convert(a, buffer_[n])) return false;
            if (++n % kStopEvery == 0 && stop_ && stop_()) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    }

    // Room for the `needed` atoms of a message of which the buffer holds `used`; false when
    // growing is not asked for or the memory is not there. A block too small for a later
    // message gives way to one of its size (its atoms are not set: nothing is written twice).
    bool grow(long used, long needed) {
        if (!grow_ || capacity_ <= 0) return false;
        std::unique_ptr<t_atom[]> larger(new (std::nothrow) t_atom[static_cast<size_t>(needed)]);
        if (!larger) return false;
        std::copy(buffer_, buffer_ + used, larger.get());
        heap_ = std::move(larger);
        buffer_ = heap_.get();
        capacity_ = needed;
        return true;
    }

    void *deliver(t_object *receiver, t_atom *message, long n) {
        static t_symbol *const s_int = gensym("int");
        static t_symbol *const s_float = gensym("float");
        static t_symbol *const s_list = gensym("list");
        t_symbol *selector;
        t_atom *args = message;
        long count = n;
        switch (message[0].a_type) {
        case A_SYM:
            selector = message[0].a_w.w_sym;
            if (!selector) {
                error("badly formed message");
                return nullptr;
            }
            ++args;
            --count;
            break;
        case A_LONG: selector = n == 1 ? s_int : s_list; break;
        case A_FLOAT: selector = n == 1 ? s_float : s_list; break;
        default: error("badly formed message"); return nullptr;
        }
        // The receiver came from a symbol's thing or from the caller and may have been freed
        // since: only a live object is sent the message.
        if (!object_isalive_valid(receiver)) {
            post_bug("typedmess: %s: corrupt object", selector->name);
            return nullptr;
        }
        return typedmess(receiver, selector, count, args);
    }

    Source &src_;
    long argc_;
    const t_atom *argv_;
    t_atom *buffer_;
    long capacity_;
    bool (*stop_)() = nullptr;
    bool grow_ = false;
    bool lend_ = false;
    bool stopped_ = false;
    std::unique_ptr<t_atom[]> heap_;
};

}  // namespace rux
