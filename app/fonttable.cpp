/*
 * Keeps a two-way table of font numbers and names beside two lists that map one font name to
 * another. fonttable_init merely marks the built-in list as wanted; the next call that adds or
 * looks up a font registers it through register_builtins, so the first such call pays for the
 * work. The maps are keyed by symbol pointer and rely on gensym giving equal texts the same
 * symbol. The font map lists share nothing with the number table: they are plain vectors searched
 * from the front, without regard to the built-in state.
 */
#include "app/fonttable.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_symbol.h"

namespace rux {

namespace {

// add_entry fills both maps together. Several numbers may carry one name, but byname keeps just
// the number registered last for it.
struct Tables {
    std::unordered_map<int16_t, t_symbol *> bynumber;
    std::unordered_map<t_symbol *, int16_t> byname;  // keys lower-cased
};
Tables *g_tables = nullptr;

// The built-in list is registered when the table is first used rather than at start: nothing
// reads it before a document of the older formats or a font number is met. Until it is, a
// question of any thread waits for it.
enum BuiltinState { kNotWanted, kWanted, kRegistered };
// Moves from kNotWanted to kWanted in fonttable_init and to kRegistered in register_builtins. The
// acquire loads pair with the release stores, so a thread that sees kRegistered also sees the
// filled maps.
std::atomic<int> g_builtins{kNotWanted};
// Allocated and never deleted, so no destructor runs at exit while another thread may still ask
// for a font.
std::mutex *g_builtins_lock = new std::mutex;

// The whole name in lower case: two names that differ past any length are two names.
t_symbol *lowered(t_symbol *name) {
    std::string text(name->name);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return gensym(text.c_str());
}

// The installed fonts behind the numbers 142 to 315, in alphabetical order.
const char *const kInstalled[] = {
    "@Arial Unicode MS", "@MS Mincho", "@MS PGothic", "@SimSun", "Agency FB", "Aparajita", "Arial Black",
    "Arial Narrow", "Arial Rounded MT Bold", "Arial Unicode MS", "Bahnschrift", "Batang", "Bauhaus 93",
    "Bell MT", "Berlin Sans FB", "Bernard MT Condensed", "Blackadder ITC", "Bodoni MT", "Book Antiqua",
    "Bookman Old Style", "Bradley Hand ITC", "Britannic Bold", "Broadway", "Brush Script MT", "Calibri",
    "Californian FB", "Calisto MT", "Cambria", "Cambria Math", "Candara", "Castellar", "Centaur", "Century",
    "Century Gothic", "Century Schoolbook", "Chiller", "Colonna MT", "Comic Neue", "Comic Sans",
    "Comic Sans Bold", "Comic Sans Light", "Comic Sans MS", "Consolas", "Constantia", "Cooper Black",
    "Copperplate Gothic Bold", "Corbel", "Cordia New", "CordiaUPC", "Curlz MT", "DejaVu Sans",
    "DejaVu Sans Mono", "DejaVu Serif", "Edwardian Script ITC", "Elephant", "Engravers MT", "Eras Bold ITC",
    "Estrangelo Edessa", "Felix Titling", "Footlight MT Light", "Forte", "Franklin Gothic Book",
    "Franklin Gothic Medium", "Freestyle Script", "French Script MT", "Gabriola", "Garamond", "Gautami",
    "Gentium", "Gentium Basic", "Gentium Book Basic", "Georgia", "Gigi", "Gill Sans MT",
    "Gloucester MT Extra Condensed", "Goudy Old Style", "Goudy Stout", "Haettenschweiler",
    "Harlow Solid Italic", "Harrington", "High Tower Text", "Impact", "Imprint MT Shadow", "Informal Roman",
    "Jokerman", "Juice ITC", "Kartika", "Kristen ITC", "Kunstler Script", "Latha", "Liberation Mono",
    "Liberation Sans", "Liberation Serif", "Lucida Bright", "Lucida Calligraphy", "Lucida Caps",
    "Lucida Console", "Lucida Fax", "Lucida Handwriting", "Lucida Sans", "Lucida Sans Typewriter",
    "Lucida Sans Unicode", "Magneto", "Maiandra GD", "Mangal", "Marlett", "Matura MT Script Capitals",
    "Microsoft Sans Serif", "Mistral", "Modern No. 20", "Monotype Corsiva", "MS Outlook",
    "MS Reference Sans Serif", "MS Reference Specialty", "MT Extra", "MV Boli", "Niagara Engraved",
    "Niagara Solid", "OCR A Extended", "Old English Text MT", "Onyx", "Palace Script MT", "Palatino Linotype",
    "Papyrus", "Parchment", "Perpetua", "Perpetua Titling MT", "Playbill", "Poor Richard", "Pristina", "Raavi",
    "Rage Italic", "Ravie", "Rockwell", "Rockwell Condensed", "Rockwell Extra Bold", "Script MT Bold",
    "Segoe Condensed", "Segoe Print", "Segoe Script", "Segoe Semibold", "Segoe Symbol", "Segoe UI",
    "Segoe UI Semibold", "Segoe UI Symbol", "Showcard Gothic", "Shruti", "Small Fonts", "Snap ITC", "Stencil",
    "Sylfaen", "Tahoma", "Tempus Sans ITC", "Trebuchet MS", "Tunga", "Tw Cen MT", "Tw Cen MT Condensed",
    "Tw Cen MT Condensed Extra Bold", "Verdana", "Viner Hand ITC", "Vivaldi", "Vladimir Script", "Vrinda",
    "Webdings", "Wide Latin", "Wingdings 2", "Wingdings 3", "WST_Czec", "WST_Engl", "WST_Fren", "WST_Germ",
    "WST_Ital", "WST_Russ", "WST_Span",
};
// register_builtins loops with the literal 174: 142 + 174 - 1 = 315. A name added or removed here
// shifts the numbers after it and must be matched in that loop.
static_assert(sizeof(kInstalled) / sizeof(kInstalled[0]) == 174, "numbers 142 to 315");

// Asked for 0 to 127; a number without a case of its own, such as 0 or 10, becomes Arial.
const char *builtin_name(int n) {
    switch (n) {
        case 2: case 5: case 6: case 7: case 8: case 9: case 20: return "Times New Roman";
        case 4: case 22: return "Courier New";
        case 11: case 24: return "Wingdings";
        case 12: return "Baskerville Old Face";
        case 23: return "Symbol";
        default: return "Arial";
    }
}

// The names of numbers 128 to 141, by position: "Courier" at index 6 is number 134. The loop in
// register_builtins counts on exactly 14 names.
const char *const kLegacy[] = {"MS Serif",       "Baskerville Old Face", "MS Serif", "MS Sans Serif", "MS Sans Serif",
                               "MS Sans Serif",  "Courier",              "Modern",   "Roman",         "Script",
                               "Terminal",       "Arial",                "Times New Roman", "Courier New"};

std::vector<FontMapEntry> *g_fontmap = nullptr;
std::vector<FontMapEntry> *g_savefontmap = nullptr;

}  // namespace

namespace {

// Must not be replaced by fonttable_add inside register_builtins: that would enter
// register_builtins again while the state is still kWanted and lock the same non-recursive mutex
// twice.
void add_entry(int16_t number, t_symbol *name) {
    if (!g_tables) g_tables = new Tables;
    g_tables->bynumber[number] = name;
    g_tables->byname[lowered(name)] = number;
}

void register_builtins() {
    if (g_builtins.load(std::memory_order_acquire) != kWanted) return;
    std::lock_guard<std::mutex> guard(*g_builtins_lock);
    // Checked again under the lock, since another thread may have registered the list while this
    // one waited.
    if (g_builtins.load(std::memory_order_relaxed) != kWanted) return;
    // The order decides what a name answers, because the last number wins: "Arial" is entered for
    // 0 and many others, finally for 139 (128 + 11), so its number is 139.
    for (int n = 0; n < 128; ++n) add_entry(static_cast<int16_t>(n), gensym(builtin_name(n)));
    for (int n = 0; n < 14; ++n) add_entry(static_cast<int16_t>(128 + n), gensym(kLegacy[n]));
    for (int n = 0; n < 174; ++n) add_entry(static_cast<int16_t>(142 + n), gensym(kInstalled[n]));
    // Comes after the installed fonts, where "Arial Black" was entered as 148; from here on the
    // name answers 12077, while both numbers still give the name.
    add_entry(12077, gensym("Arial Black"));
    // Stored last: the check at the top lets callers pass without the lock as soon as it sees this
    // value, so the maps must be complete by then.
    g_builtins.store(kRegistered, std::memory_order_release);
}

}  // namespace

long fonttable_add(int16_t number, t_symbol *name) {
    if (!name) return 0;
    // Built-ins go in first, so the caller's entry replaces a built-in one instead of being
    // overwritten by it later.
    register_builtins();
    add_entry(number, name);
    return 0;
}

void fonttable_init() {
    // A table that already holds entries stays as it is.
    if (g_tables || g_builtins.load(std::memory_order_acquire) != kNotWanted) return;
    // Nothing is built yet; the next fonttable_add, fonttable_name or fonttable_number does that.
    g_builtins.store(kWanted, std::memory_order_release);
}

bool fonttable_builtinsregistered() { return g_builtins.load(std::memory_order_acquire) == kRegistered; }

void fonttable_reset_fortests() {
    // Held so that the table is not deleted in the middle of a registration. Afterwards
    // fonttable_init can ask for the built-in list again.
    std::lock_guard<std::mutex> guard(*g_builtins_lock);
    delete g_tables;
    g_tables = nullptr;
    g_builtins.store(kNotWanted, std::memory_order_release);
}

t_symbol *fonttable_name(int16_t number) {
    register_builtins();
    // There is no table when fonttable_init was not called and nothing was added.
    if (!g_tables) return nullptr;
    auto it = g_tables->bynumber.find(number);
    return it == g_tables->bynumber.end() ? nullptr : it->second;
}

int16_t fonttable_number(t_symbol *name) {
    register_builtins();
    if (!g_tables || !name) return -1;
    auto it = g_tables->byname.find(lowered(name));
    return it == g_tables->byname.end() ? -1 : it->second;
}

void fontmap_init() {
    if (!g_fontmap) g_fontmap = new std::vector<FontMapEntry>;
    if (!g_savefontmap) g_savefontmap = new std::vector<FontMapEntry>;
}

void fontmap_add(t_symbol *from, t_symbol *to, bool generic) {
    if (!from || !to) return;
    fontmap_init();
    // Names are compared as symbols, so case matters here, unlike in the font table. Adding (A, B,
    // true) and then (A, C, false) leaves one entry, A to C, still generic.
    for (FontMapEntry &e : *g_fontmap)
        if (e.from == from) {
            e.to = to;
            return;
        }
    g_fontmap->push_back({from, to, generic});
}

void fontmap_addsave(t_symbol *from, t_symbol *to, bool generic) {
    if (!from || !to) return;
    fontmap_init();
    g_savefontmap->push_back({from, to, generic});
}

// Follows a single step: with A to B and B to C in the list, A answers B. A null name finds
// nothing, because fontmap_add refuses null names.
t_symbol *fontmap_lookup(t_symbol *from) {
    if (!g_fontmap) return nullptr;
    for (const FontMapEntry &e : *g_fontmap)
        if (e.from == from) return e.to;
    return nullptr;
}

std::vector<FontMapEntry> fontmap_entries(bool save) {
    const std::vector<FontMapEntry> *list = save ? g_savefontmap : g_fontmap;
    return list ? *list : std::vector<FontMapEntry>{};
}

void fontmap_reset_fortests() {
    // The vectors stay allocated, so later additions need no new fontmap_init.
    if (g_fontmap) g_fontmap->clear();
    if (g_savefontmap) g_savefontmap->clear();
}

}  // namespace rux
