// File names of a drop as symbol atoms.
#include "canvas_file_atoms.h"

#include "rux_sysmem.h"
#include "rux_symbol.h"

// Turns each file name into a symbol atom at the same index; *count is 0 whenever null comes back,
// also when the memory cannot be had.
t_atom *canvas_file_atoms(const juce::StringArray &files, long *count) {
    *count = files.size();
    if (*count == 0) return nullptr;
    auto *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * *count));
    if (!av) {
        *count = 0;
        return nullptr;
    }
    for (long i = 0; i < *count; ++i) atom_setsym(av + i, gensym(files[static_cast<int>(i)].toRawUTF8()));
    return av;
}
