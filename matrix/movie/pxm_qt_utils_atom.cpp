// Atom containers made and disposed for plug-ins, and a listing of an atom's children posted
// level by level for debugging.
#include <algorithm>
#include <string>

#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_post.h"

using namespace pxm;

namespace {

// Deeper levels are not listed: each level is a call of its own.
constexpr long kMaxLevels = 255;

}  // namespace

extern "C" {

PXM_API long pxm_qt_utils_atomcontainer_new(t_pxm_qt_atomcontainer *container) {
    if (!container) return 0;
    mv::AtomContainer made = nullptr;
    const mv::Err err = qt().atoms_new(&made);
    *container = pxm_of(made);
    return err;
}

// A null container answers 0 with no call made. The result is otherwise the framework's own code.
PXM_API long pxm_qt_utils_atomcontainer_dispose(t_pxm_qt_atomcontainer container) {
    if (!container) return 0;
    return qt().atoms_dispose(qt_of(container));
}

// Posts the parent's own line, then its children from level 1. When the parent's type and id can't
// be read nothing is posted, not even the closing line.
PXM_API void pxm_qt_utils_iter_atom(t_pxm_qt_atomcontainer container, t_pxm_qt_atom parent) {
    mv::FourCC type = 0;
    int32_t id = 0;
    if (qt().atoms_type_id(qt_of(container), parent, &type, &id) != mv::kOk) return;
    char text[5];
    pxm_qt_utils_type2str(type, text);
    post("Iterating QTAtom %s, id %d", text, static_cast<int>(id));
    long level = 1;
    pxm_qt_utils_iter_atom_level(container, parent, &level);
    post("Iteration Done.");
}

// One counter is shared by the whole recursion through `level`: raised before a child's children
// are listed and lowered after, so siblings get the same prefix. At level 2 the prefix is "--".
void pxm_qt_utils_iter_atom_level(t_pxm_qt_atomcontainer container, t_pxm_qt_atom parent, long *level) {
    if (!level) return;
    // The clamp comes before the cast, as a negative level would turn into a huge string length.
    const std::string prefix(static_cast<size_t>(std::max(0L, std::min(*level, kMaxLevels))), '-');
    mv::AtomContainer c = qt_of(container);
    const int count = qt().atoms_count(c, parent, 0);
    post("ct %d", count);
    mv::Atom child = 0;
    // `n` bounds the walk and labels the lines downwards: of three children the first is posted as
    // 3, the last as 1.
    for (int n = count; n >= 1; --n) {
        // Each call goes on from the `child` before it, so a failure here ends the level, while an
        // unreadable type below skips one atom.
        if (qt().atoms_next(c, parent, 0, child, &child) != mv::kOk || !child) break;
        mv::FourCC type = 0;
        int32_t id = 0;
        if (qt().atoms_type_id(c, child, &type, &id) != mv::kOk) continue;
        char text[5];
        pxm_qt_utils_type2str(type, text);
        post("%s%d: %s, id %d", prefix.c_str(), n, text, static_cast<int>(id));
        if (qt().atoms_count(c, child, 0) > 0 && *level < kMaxLevels) {
            post("%spush", prefix.c_str());
            ++*level;
            pxm_qt_utils_iter_atom_level(container, child, level);
            --*level;
            post("%spop", prefix.c_str());
        }
    }
}

}  // extern "C"
