// Atom containers: trees of typed, numbered atoms with data, as settings are kept in; and their
// flat form in bytes: 12 bytes of header, then the root atom 'sean' 1, each atom 20 bytes (size,
// type, id, two reserved bytes, the count of its children, four reserved bytes) followed by its
// children or, without children, its data; numbers big-endian.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/movie/plat_movie_ffmpeg.h"

namespace plat::movie {

namespace {

// Keeps a container as one flat vector of nodes in which an atom is simply its index, with 0
// standing for the container itself as the root. Parent and child links are indexes too, so the
// methods check an index with valid() before they follow it. Inserting appends a node and links it
// into its parent's child list; removing only undoes that link, so indexes held by callers keep
// their meaning. atoms_from_bytes and atoms_to_bytes walk the tree recursively to read and write
// the flat form, which carries no indexes: atoms are numbered afresh on reading.
bool valid(const AtomContainerRec &c, Atom a) {
    return a >= 0 && static_cast<size_t>(a) < c.nodes.size();
}

constexpr size_t kContainerHeader = 12;
constexpr size_t kAtomHeader = 20;
// Bounds the recursion of read_atoms, as the nesting comes from the input. The root's children are
// read at depth 0, so depths 0 to 64 pass and a call at depth 65 fails.
constexpr int kMaxDepth = 64;

// Goes through unsigned char so that a byte such as 0xff is not sign-extended into the higher
// bits. Checks no bounds: the caller must know that at + 4 lies within the string.
uint32_t get32(const std::string &b, size_t at) {
    const auto *p = reinterpret_cast<const unsigned char *>(b.data()) + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void put32(std::string &b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
}

// Reads the children of `parent` from [at, end); false for bytes that are no atoms (a size that
// does not fit, too deep a tree).
bool read_atoms(const std::string &b, size_t at, size_t end, int count, AtomContainerRec &c, Atom parent, int depth) {
    if (depth > kMaxDepth) return false;
    for (int i = 0; i < count; ++i) {
        // `at` never passes `end`, because a size is checked against end - at before it is added,
        // so this unsigned subtraction cannot wrap round.
        if (end - at < kAtomHeader) return false;
        const uint32_t size = get32(b, at);
        // The size includes the atom's own header: 20 is the least, and 24 means four bytes of
        // data. A smaller one would wrap the data length below; a larger one would reach beyond
        // the parent.
        if (size < kAtomHeader || size > end - at) return false;
        AtomNode node;
        node.type = get32(b, at + 4);
        node.id = static_cast<int32_t>(get32(b, at + 8));
        node.parent = parent;
        const int children = (static_cast<unsigned char>(b[at + 14]) << 8) | static_cast<unsigned char>(b[at + 15]);
        if (children == 0) node.data.assign(b, at + kAtomHeader, size - kAtomHeader);
        c.nodes.push_back(std::move(node));
        const Atom made = static_cast<Atom>(c.nodes.size() - 1);
        c.nodes[static_cast<size_t>(parent)].children.push_back(made);
        // Children must fit inside this atom's own size, not just the parent's. The recursion may
        // reallocate c.nodes, which is why an index and no reference is held across it.
        if (children > 0 && !read_atoms(b, at + kAtomHeader, at + size, children, c, made, depth + 1)) return false;
        at += size;
    }
    return true;
}

// Builds the body first, since the size written ahead of it is known only then. Type and id are
// parameters because the root goes out as 'sean' 1 whatever its node holds. An atom with children
// is written without its data.
void write_atom(const AtomContainerRec &c, Atom a, FourCC type, int32_t id, std::string &out) {
    const AtomNode &n = c.nodes[static_cast<size_t>(a)];
    std::string body;
    if (n.children.empty()) body = n.data;
    for (Atom k : n.children) {
        const AtomNode &kid = c.nodes[static_cast<size_t>(k)];
        write_atom(c, k, kid.type, kid.id, body);
    }
    put32(out, static_cast<uint32_t>(kAtomHeader + body.size()));
    put32(out, type);
    put32(out, static_cast<uint32_t>(id));
    out += std::string(2, '\0');
    out += static_cast<char>((n.children.size() >> 8) & 0xff);
    out += static_cast<char>(n.children.size() & 0xff);
    out += std::string(4, '\0');
    out += body;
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
    // Index 0 appends, otherwise the position counts from 1. With two siblings, 1 puts the atom
    // first, 3 puts it last and 4 is refused.
    if (index < 0 || static_cast<size_t>(index) > siblings.size() + 1) return kErrAtom;
    AtomNode node;
    node.type = type;
    node.id = id;
    node.parent = parent;
    if (size) node.data.assign(static_cast<const char *>(data), size);
    c->nodes.push_back(std::move(node));
    const Atom made = static_cast<Atom>(c->nodes.size() - 1);
    // Looked up again because push_back may have moved the nodes, which leaves `siblings`
    // dangling.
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
    // Capped so that a count above 32767 does not turn negative in the 16-bit result.
    return static_cast<int16_t>(std::min<long>(n, INT16_MAX));
}

// Steps through the children of one type, or of any type when `type` is 0. `previous` 0 starts at
// the first child; the end is reported as kOk with *out 0, so callers must test the atom and not
// only the error.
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

// Unlinks the atom from its parent but leaves its node in the vector, since erasing it would shift
// the indexes of later atoms. Its subtree goes with it, as nothing links there any more. A second
// removal finds no link and gives kErrAtom.
Err FfmpegFramework::atoms_remove(AtomContainer c, Atom atom) {
    if (!c || atom == 0 || !valid(*c, atom)) return kErrAtom;
    AtomNode &n = c->nodes[static_cast<size_t>(atom)];
    std::vector<Atom> &kids = c->nodes[static_cast<size_t>(n.parent)].children;
    auto it = std::find(kids.begin(), kids.end(), atom);
    if (it == kids.end()) return kErrAtom;
    kids.erase(it);
    return kOk;
}

Err FfmpegFramework::atoms_from_bytes(const std::string &bytes, AtomContainer *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    std::unique_ptr<AtomContainerRec> c(new (std::nothrow) AtomContainerRec);
    if (!c) return kErrMemory;
    try {
        // Empty input gives an empty container; anything from 1 to 31 bytes is too short for the
        // header and root atom and is refused.
        if (bytes.size() >= kContainerHeader + kAtomHeader) {
            const size_t at = kContainerHeader;
            const uint32_t size = get32(bytes, at);
            if (size < kAtomHeader || size > bytes.size() - at) return kErrAtom;
            const int children = (static_cast<unsigned char>(bytes[at + 14]) << 8) | static_cast<unsigned char>(bytes[at + 15]);
            // Reads straight into node 0, which a new container must therefore already have. The
            // root's type and id are not checked.
            if (!read_atoms(bytes, at + kAtomHeader, at + size, children, *c, 0, 0)) return kErrAtom;
        } else if (!bytes.empty()) {
            return kErrAtom;
        }
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    *out = c.release();
    return kOk;
}

Err FfmpegFramework::atoms_to_bytes(AtomContainer c, std::string *out) {
    if (!c || !out) return kErrParam;
    try {
        out->assign(kContainerHeader, '\0');
        write_atom(*c, 0, fourcc('s', 'e', 'a', 'n'), 1, *out);
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

}  // namespace plat::movie
