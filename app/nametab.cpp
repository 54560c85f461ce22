// The name table by object name and by file name.
#include "app/nametab.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "rux_class.h"
#include "rux_fileformat.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "system/files/fileformat.h"

namespace rux {

namespace {

// Holds one record per object, the latest added. Symbols can be keys by address because gensym
// gives one pointer per spelling.
std::unordered_map<t_symbol *, t_nametab_record *> &by_object() {
    static std::unordered_map<t_symbol *, t_nametab_record *> table;
    return table;
}

std::unordered_map<t_symbol *, std::vector<t_nametab_record *>> &by_file() {
    static std::unordered_map<t_symbol *, std::vector<t_nametab_record *>> table;
    return table;
}

// Records are kept for the life of the process.
std::vector<std::unique_ptr<t_nametab_record>> &records() {
    static std::vector<std::unique_ptr<t_nametab_record>> all;
    return all;
}

// The buffer must hold MAX_FILENAME_CHARS bytes even for a short name, because strncpy pads the
// rest with zeros. It adds no terminator when the text fills the space, hence the last line.
void copy_name(char *buffer, const char *text) {
    std::strncpy(buffer, text, MAX_FILENAME_CHARS - 1);
    buffer[MAX_FILENAME_CHARS - 1] = 0;
}

// The result is the key for by_file. Since nametab_add stores the file name as given, a record
// added with a suffix that is stripped here is not found by file.
t_symbol *base_of(const char *file) {
    static const t_fourcc types[] = {FOURCC('?', '?', '?', '?'), FOURCC('i', 'L', 'a', 'F'), FOURCC('r', 'u', 'x', 'b'),
                                     FOURCC('T', 'E', 'X', 'T'), FOURCC('i', 'L', 'a', 'X')};
    char name[MAX_FILENAME_CHARS];
    copy_name(name, file ? file : "");
    fileformat_stripsuffix_extended(name, types, 5, 0);
    return gensym(name);
}

}  // namespace

// Adding object "a" with file "x" and then with "y" makes lookups by object give "y", while the
// list for "x" still contains the first record.
void nametab_add(t_symbol *object, t_symbol *file, t_symbol *ref) {
    if (!object || !file) return;
    if (!ref || !ref->name[0]) ref = file;
    // Each record has its own allocation, so the raw pointers in both tables stay valid when the
    // vector grows.
    records().push_back(std::unique_ptr<t_nametab_record>(new t_nametab_record{object, file, ref}));
    t_nametab_record *r = records().back().get();
    by_object()[object] = r;
    by_file()[file].push_back(r);
}

// Gives the ref name, which is the file name when no ref was supplied. An unknown object empties
// the buffer.
long nametab_lookupfile(t_symbol *object, char *buffer) {
    auto it = by_object().find(object);
    if (it == by_object().end()) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    if (buffer) copy_name(buffer, it->second->ref->name);
    return 1;
}

std::vector<t_nametab_record *> nametab_objectsforfile(const char *file, t_symbol **base) {
    t_symbol *name = base_of(file);
    if (base) *base = name;
    auto it = by_file().find(name);
    return it == by_file().end() ? std::vector<t_nametab_record *>() : it->second;
}

// Without a match the result is 0, but out still receives the file's base name.
long nametab_firstobjectforfile(const char *file, t_symbol **out) {
    t_symbol *base = nullptr;
    std::vector<t_nametab_record *> list = nametab_objectsforfile(file, &base);
    if (out) *out = list.empty() ? base : list.front()->object;
    return list.empty() ? 0 : 1;
}

void nametab_aliasfile(t_nametab_record *record) {
    if (!record || class_lookupmatch(gensym("box"), record->object)) return;
    alias(record->object->name);
}

}  // namespace rux

// Unlike nametab_lookupfile, this gives the file name rather than the ref, and copies the name
// itself when the object is unknown.
extern "C" RUX_API long nametab_filename(char *buffer, t_symbol *name) {
    if (!buffer || !name) return 0;
    auto it = rux::by_object().find(name);
    rux::copy_name(buffer, it == rux::by_object().end() ? name->name : it->second->file->name);
    return it == rux::by_object().end() ? 0 : 1;
}
