// One pass of reading a patcher's contents (its boxes, then its cords) from a dictionary: the
// ids the boxes asked for, the repairs made on the way and reported once at the end, the outlets
// whose cords are put in delivery order once rather than after every cord, and the check for a
// quit request between boxes.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rux_outlet.h"
#include "patcher/document/jpatcher.h"

namespace rux {

class ReadPass {
public:
    explicit ReadPass(t_jpatcher *patcher);
    ~ReadPass();
    ReadPass(const ReadPass &) = delete;
    ReadPass &operator=(const ReadPass &) = delete;

    // The innermost pass reading into the patcher, or null.
    static ReadPass *of(t_jpatcher *patcher);

    // True when a box of this pass that still exists asked for `id` before: the box asking now
    // takes a fresh id, and the cords keep going to the first (told once, at the end).
    bool asked_before(t_symbol *id);
    // Records that `box` asked for `id` and was given `given`.
    void asked(t_symbol *id, t_jbox *box, t_symbol *given);
    // A cord of the pass was refused: one console line naming the document, up to a bound, the
    // rest counted and told at the end.
    void cord_refused(const char *why);
    // `count` entries of the document's array (its "boxes" or "lines") were not objects and made
    // nothing: one console line naming the document.
    void strays_left(const char *array, long count);
    // The outlet's cords are put in delivery order when the pass ends.
    void sort_later(t_outlet *outlet);

    // The pass is to read n boxes: room for their ids, in the pass and in the patcher.
    void expect_boxes(long n);

    // The document being read, for the console.
    const char *document() const { return document_.c_str(); }

private:
    t_jpatcher *patcher_;
    ReadPass *outer_;
    std::string document_;
    struct Asked {
        t_jbox *box;
        t_symbol *given;
    };
    std::unordered_map<t_symbol *, Asked> ids_;
    t_symbol *repeated_ = nullptr;
    long repeats_ = 0;
    long refused_ = 0;
    std::vector<t_outlet *> outlets_;
    std::unordered_set<t_outlet *> outlet_set_;
};

// The name of the document a patcher belongs to for console lines: the file being loaded, else
// the file of its outermost patcher, else "Untitled".
std::string jpatcher_documentname(t_jpatcher *x);

// True when reading should stop: the program was asked to quit while loading.
bool jpatcher_readstopped();

}  // namespace rux
