// The 56 process-wide colour swatches: their defaults, the swatches file, and the selector that
// keeps them.
#include <cmath>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "graphics/colour/colour_selector.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

// Keeps one table of swatch colours for the whole process, fills it from byte defaults, and stores
// it as a dictionary file at the preferences path. The selector's overrides all work on that
// table: getNumSwatches() sets off the load, which is tried once until a reset, and
// setSwatchColour() marks the table as changed. Reading fills the table directly and leaves the
// dirty flag alone, so loading by itself causes no write. colorswatches_writeifdirty() has to be
// called for changes to reach the file.
constexpr unsigned char kDefaults[kSwatchCount][3] = {
    {0, 0, 0},       {255, 255, 255}, {219, 219, 219}, {211, 211, 211}, {177, 177, 177}, {137, 137, 137}, {92, 92, 92},
    {66, 66, 66},    {207, 95, 95},   {211, 93, 138},  {151, 71, 124},  {223, 64, 183},  {237, 92, 221},  {193, 84, 215},
    {37, 19, 96},    {157, 141, 211}, {103, 28, 179},  {82, 47, 116},   {21, 64, 110},   {21, 110, 105},  {128, 183, 195},
    {12, 233, 233},  {61, 164, 181},  {173, 209, 209}, {136, 191, 136}, {139, 217, 151}, {81, 181, 82},   {122, 181, 81},
    {172, 209, 146}, {195, 209, 146}, {213, 219, 138}, {234, 239, 171}, {215, 189, 110}, {128, 92, 67},   {106, 61, 28},
    {104, 92, 11},   {120, 29, 139},  {100, 71, 96},   {149, 103, 136}, {131, 111, 125}, {107, 111, 133}, {107, 133, 133},
    {95, 112, 90},   {36, 64, 28},    {126, 108, 129}, {237, 149, 255}, {90, 86, 133},   {241, 233, 104}, {255, 86, 158},
    {54, 17, 32},    {49, 72, 25},    {54, 34, 17},    {245, 112, 122}, {71, 235, 163},  {211, 188, 213}, {189, 47, 193},
};

struct Table {
    t_jrgba entries[kSwatchCount];
    bool dirty = false;
    bool loaded = false;
    Table() { reset(); }
    // Also forgets that the file was loaded, so the next getNumSwatches() reads it again over the
    // defaults. A default byte of 151 becomes 151 / 255.0 = 0.592, and alpha is 1.
    void reset() {
        for (int i = 0; i < kSwatchCount; ++i)
            entries[i] = {kDefaults[i][0] / 255.0, kDefaults[i][1] / 255.0, kDefaults[i][2] / 255.0, 1.0};
        dirty = loaded = false;
    }
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
Table &table() {
    static Table t;
    return t;
}

const char kFileName[] = "swatches.ruxswatches";

t_symbol *sym_swatches() {
    static t_symbol *const s = gensym("swatches");
    return s;
}

t_symbol *sym_color() {
    static t_symbol *const s = gensym("color");
    return s;
}

// A component read from a file: held within 0..1, a value that is no number as 0.
double component(double v) { return v > 1 ? 1 : (v > 0 ? v : 0); }

// Whole numbers count too, as a component of 0 or 1 may arrive as an integer atom.
bool is_number(const t_atom &a) { return atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT; }

// The colour of one entry of the file, when it is a dictionary with four numbers as its colour.
bool entry_colour(const t_atom &entry, t_jrgba &out) {
    if (!atomisdictionary(const_cast<t_atom *>(&entry))) return false;
    auto *d = static_cast<t_dictionary *>(atom_getobj(&entry));
    long ac = 0;
    t_atom *av = nullptr;
    // Atoms after the fourth are ignored; fewer than four reject the entry.
    if (dictionary_getatoms(d, sym_color(), &ac, &av) != RUX_ERR_NONE || ac < 4 || !av) return false;
    for (int i = 0; i < 4; ++i)
        if (!is_number(av[i])) return false;
    // Written only after all four atoms pass, so a rejected entry leaves the caller's colour
    // alone.
    out = {component(atom_getfloat(&av[0])), component(atom_getfloat(&av[1])), component(atom_getfloat(&av[2])),
           component(atom_getfloat(&av[3]))};
    return true;
}

}  // namespace

t_jrgba colorswatches_get(int index) {
    if (index < 0 || index >= kSwatchCount) return {0, 0, 0, 1};
    return table().entries[index];
}

// An index out of range is dropped without marking the table dirty.
void colorswatches_set(int index, const t_jrgba &c) {
    if (index < 0 || index >= kSwatchCount) return;
    table().entries[index] = c;
    table().dirty = true;
}

bool colorswatches_isdirty() { return table().dirty; }
void colorswatches_setdirty() { table().dirty = true; }

void colorswatches_reset() { table().reset(); }

// Returns -1 when no dictionary can be made, otherwise the result of dictionary_write().
long colorswatches_write(const char *filename, short path) {
    t_dictionary *d = dictionary_new();
    if (!d) return -1;
    t_atom entries[kSwatchCount];
    for (int i = 0; i < kSwatchCount; ++i) {
        const t_jrgba &c = table().entries[i];
        t_atom rgba[4];
        atom_setfloat(&rgba[0], c.red);
        atom_setfloat(&rgba[1], c.green);
        atom_setfloat(&rgba[2], c.blue);
        atom_setfloat(&rgba[3], c.alpha);
        // Each swatch is a dictionary of its own with red, green, blue and alpha in that order
        // under "color", the layout that entry_colour() expects.
        t_dictionary *entry = dictionary_new();
        dictionary_appendatoms(entry, sym_color(), 4, rgba);
        atom_setobj(&entries[i], entry);
    }
    // The array owns the entries from here, and the dictionary the array.
    dictionary_appendatomarray(d, sym_swatches(), reinterpret_cast<t_object *>(atomarray_new(kSwatchCount, entries)));
    const long result = dictionary_write(d, filename, path);
    // Frees the array and the entries along with the dictionary, so none of them may be freed
    // separately.
    object_free(d);
    return result;
}

// Returns 0 as soon as a non-empty "swatches" array is found, even if some of its entries are
// unusable, and -1 otherwise.
long colorswatches_read(const char *filename, short path) {
    t_dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != RUX_ERR_NONE || !d) return -1;
    long ac = 0;
    t_atom *av = nullptr;
    long result = -1;
    if (dictionary_getatoms(d, sym_swatches(), &ac, &av) == RUX_ERR_NONE && ac > 0 && av) {
        // Position in the array is the swatch index. A file with 10 entries changes swatches 0 to
        // 9 at most; with 60, the last four are ignored. A rejected entry keeps the colour already
        // in the table.
        for (long i = 0; i < ac && i < kSwatchCount; ++i) {
            t_jrgba c;
            if (entry_colour(av[i], c)) table().entries[i] = c;
        }
        result = 0;
    }
    object_free(d);
    return result;
}

void colorswatches_load() {
    Table &t = table();
    if (t.loaded) return;
    // Set before the attempt, so a missing or unreadable file is not tried again at each count of
    // the swatches.
    t.loaded = true;
    short path = 0;
    if (preferences_getpath("", false, &path) != 0) return;
    // The second name is a fallback for reading only; writes go to kFileName.
    if (colorswatches_read(kFileName, path) != 0) colorswatches_read("swatches.ruxpref", path);
}

void colorswatches_writeifdirty() {
    short path = 0;
    // The path is asked for only when there is something to write.
    if (table().dirty && preferences_getpath("", true, &path) == 0) colorswatches_write(kFileName, path);
}

}  // namespace rux

ColourSelectorWithSwatches::ColourSelectorWithSwatches() {
    setName("Colour");
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() const {
    // The load belongs here so that the file's colours are in the table by the time the selector
    // has its swatch count.
    rux::colorswatches_load();
    return rux::kSwatchCount;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) const {
    const t_jrgba c = rux::colorswatches_get(index);
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour &colour) {
    rux::colorswatches_set(index, {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                   colour.getFloatAlpha()});
}
