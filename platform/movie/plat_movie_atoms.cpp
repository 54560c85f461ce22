// Atom containers: trees of typed, numbered atoms with data, as settings are kept in.
#include <algorithm>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"

namespace plat::movie {

namespace {

bool valid(const AtomContainerRec &c, Atom a) {
    return a >= 0 && static_cast<size_t>(a) < c.nodes.size();
}

}  // namespace

Err FfmpegFramework::atoms_new(AtomContainer *out) {
    if (!out) return kErrParam;
    *out = new (std::nothrow) AtomContainerRec;
    return *out ? kOk : kErrMemory;
}

Err FfmpegFramework::atoms_dispose(AtomContainer c) {
    if (!c) return kErrParam;
    delete c;
    return kOk;
}

Err FfmpegFramework::atoms_insert(AtomContainer c, Atom parent, FourCC type, int32_t id, int16_t index,
                                  const void *data, size_t size, Atom *out) {
    if (!c || !valid(*c, parent) || !type || (!data && size)) return kErrParam;
    std::vector<Atom> &siblings = c->nodes[static_cast<size_t>(parent)].children;
    if (index < 0 || static_cast<size_t>(index) > siblings.size() + 1) return kErrAtom;
    AtomNode node;
    node.type = type;
    node.id = id;
    node.parent = parent;
    if (size) node.data.assign(static_cast<const char *>(data), size);
    c->nodes.push_back(std::move(node));
    const Atom made = static_cast<Atom>(c->nodes.size() - 1);
    std::vector<Atom> &kids = c->nodes[static_cast<size_t>(parent)].children;
    if (index == 0) kids.push_back(made);
    else kids.insert(kids.begin() + (index - 1), made);
    if (out) *out = made;
    return kOk;
}

int16_t FfmpegFramework::atoms_count(AtomContainer c, Atom parent, FourCC type) {
    if (!c || !valid(*c, parent)) return 0;
    const std::vector<Atom> &kids = c->nodes[static_cast<size_t>(parent)].children;
    long n = std::count_if(kids.begin(), kids.end(),
                           [&](Atom a) { return !type || c->nodes[static_cast<size_t>(a)].type == type; });
    return static_cast<int16_t>(std::min<long>(n, INT16_MAX));
}

Err FfmpegFramework::atoms_next(AtomContainer c, Atom parent, FourCC type, Atom previous, Atom *out) {
    if (!out) return kErrParam;
    *out = 0;
    if (!c || !valid(*c, parent)) return kErrParam;
    const std::vector<Atom> &kids = c->nodes[static_cast<size_t>(parent)].children;
    auto it = kids.begin();
    if (previous) {
        it = std::find(kids.begin(), kids.end(), previous);
        if (it == kids.end()) return kErrAtom;
        ++it;
    }
    for (; it != kids.end(); ++it) {
        if (!type || c->nodes[static_cast<size_t>(*it)].type == type) {
            *out = *it;
            return kOk;
        }
    }
    return kOk;
}

Err FfmpegFramework::atoms_type_id(AtomContainer c, Atom atom, FourCC *type, int32_t *id) {
    // The container itself is no atom of its own.
    if (!c || atom == 0 || !valid(*c, atom)) return kErrAtom;
    const AtomNode &n = c->nodes[static_cast<size_t>(atom)];
    if (type) *type = n.type;
    if (id) *id = n.id;
    return kOk;
}

Err FfmpegFramework::atoms_data(AtomContainer c, Atom atom, std::string *data) {
    if (!c || !data || atom == 0 || !valid(*c, atom)) return kErrAtom;
    *data = c->nodes[static_cast<size_t>(atom)].data;
    return kOk;
}

Err FfmpegFramework::atoms_set_data(AtomContainer c, Atom atom, const void *data, size_t size) {
    if (!c || atom == 0 || !valid(*c, atom) || (!data && size)) return kErrAtom;
    c->nodes[static_cast<size_t>(atom)].data.assign(static_cast<const char *>(data), size);
    return kOk;
}

}  // namespace plat::movie
