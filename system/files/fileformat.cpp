// The file-format registry: registrations of suffixes for four-character types, and the
// helpers that find, strip and match the suffixes of names.
#include "fileformat.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_linklist.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

// Keeps the list of suffix registrations and answers questions about file names from it. Each
// registration enters through fileformat_define, which hands the record to define_into to drop
// repeats and mark shared suffixes, and then passes the kind on to filekind_addformat. The lookups
// take a snapshot of the list and compare suffixes without regard to case; where only one answer
// is possible, the earliest registration wins. fileformat_gettype can also let the file's content
// decide.
t_linklist *g_formats = nullptr;  // t_fileformat records in registration order

// Suffix buffers handed to callers hold this much.
const size_t kSuffixBuffer = 256;

const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');

// Only the ASCII letters change, whatever the locale, so the bytes of a UTF-8 character pass
// through intact.
std::string lower(const char *text) {
    std::string s = text ? text : "";
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The name's suffix, from its last '.', or "".
std::string suffix_of(const char *name) {
    if (!name) return std::string();
    // The dot is part of the suffix, as it is in the registrations: "a.b.txt" gives ".txt", and
    // "a." gives ".".
    const char *dot = std::strrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

void copy_suffix(const std::string &suffix, char *buffer) {
    if (!buffer) return;
    // The buffer must have room for kSuffixBuffer bytes; a suffix of 300 characters is cut to 255
    // plus the terminating zero.
    size_t n = std::min(suffix.size(), kSuffixBuffer - 1);
    std::memcpy(buffer, suffix.data(), n);
    buffer[n] = 0;
}

bool same_suffix(const t_fileformat *f, const std::string &suffix) {
    return strcasecmp(f->suffix->name, suffix.c_str()) == 0;
}

// The first registration with the suffix, or null.
t_fileformat *first_with(const std::vector<t_fileformat *> &all, const std::string &suffix) {
    for (t_fileformat *f : all)
        if (same_suffix(f, suffix)) return f;
    return nullptr;
}

// Tests type and suffix as a pair, since first_with alone would miss the second type of a shared
// suffix: ".pat" is registered for 'TEXT' too, though its first type is 'ruxb'.
bool registered_for(const std::vector<t_fileformat *> &all, t_fourcc type, const std::string &suffix) {
    for (t_fileformat *f : all)
        if (f->type == type && same_suffix(f, suffix)) return true;
    return false;
}

t_symbol *empty_symbol() { return gensym(""); }

// The built-in formats, in registration order.
struct Builtin {
    const char *suffix;
    const char *type;
    long nosub;
    const char *description;  // null for none
    // An empty kind makes fileformat_define skip the filekind_addformat call.
    const char *kind;
};

// The order counts: 'ruxb' stands before 'TEXT' for ".pat" and ".help", so lookups by suffix alone
// answer 'ruxb'.
const Builtin kBuiltin[] = {
    {".txt", "TEXT", 0, nullptr, "textfile"},
    {".vqe", "iLaF", 0, nullptr, "object"},
    {".exe", "APPL", 0, "Application", "application"},
    {".pat", "ruxb", 0, nullptr, "patcher"},
    {".vqb", "ruxb", 0, nullptr, "patcher"},
    {".pat", "TEXT", 0, nullptr, "patcher"},
    {".vqf", "vq@c", 0, "Collective", "collective"},
    {".help", "ruxb", 1, nullptr, "helpfile"},
    {".help", "TEXT", 1, nullptr, "helpfile"},
    {".ruxpat", "JSON", 0, "Rux 5 patcher", "patcher"},
    {".ruxhelp", "JSON", 1, "Rux 5 help file", "helpfile"},
    // The device files that the control object's "makeamp" writes.
    {".amp", "ampf", 0, nullptr, ""},
};

void define_into(t_fileformat *f, t_symbol *kind);

}  // namespace

namespace rux {
void fileformat_installbuiltinsniffers();
}

namespace rux {

// The vector is a copy of the pointers, so a record appended later is not in it; define_into adds
// its new record to its own copy for that reason.
std::vector<t_fileformat *> fileformat_registrations() {
    std::vector<t_fileformat *> out;
    long n = linklist_getsize(g_formats);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    long got = linklist_makearray(g_formats, reinterpret_cast<void **>(out.data()), n);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

std::vector<t_fileformat *> fileformat_fortype(t_fourcc type, bool skip_nosub) {
    std::vector<t_fileformat *> out;
    for (t_fileformat *f : fileformat_registrations())
        if (f->type == type && !(skip_nosub && f->nosub)) out.push_back(f);
    return out;
}

bool fileformat_hasregisteredsuffix(const char *name, const t_fourcc *types, long numtypes) {
    std::string suffix = suffix_of(name);
    if (suffix.empty() || !types) return false;
    std::vector<t_fileformat *> all = fileformat_registrations();
    for (long i = 0; i < numtypes; ++i)
        if (registered_for(all, types[i], suffix)) return true;
    return false;
}

// The highest byte comes first: 0x54455854 becomes "TEXT". A zero byte inside the code ends the
// text early.
void fourcc_totext(t_fourcc code, char text[5]) {
    text[0] = static_cast<char>((code >> 24) & 0xff);
    text[1] = static_cast<char>((code >> 16) & 0xff);
    text[2] = static_cast<char>((code >> 8) & 0xff);
    text[3] = static_cast<char>(code & 0xff);
    text[4] = 0;
}

void fileformat_msg_fileformat(long argc, t_atom *argv) {
    // suffix, type, then optionally nosub, description and kind.
    if (argc < 2 || !argv || argv[0].a_type != A_SYM || argv[1].a_type != A_SYM) return;
    long nosub = 0;
    t_symbol *description = nullptr;
    t_symbol *kind = empty_symbol();
    if (argc > 2) {
        if (argv[2].a_type == A_LONG || argv[2].a_type == A_FLOAT) nosub = static_cast<long>(atom_getlong(&argv[2]));
    }
    // The optional arguments go by position, and one of the wrong type keeps its default instead
    // of rejecting the message.
    if (argc > 3 && argv[3].a_type == A_SYM) description = argv[3].a_w.w_sym;
    if (argc > 4 && argv[4].a_type == A_SYM) kind = argv[4].a_w.w_sym;
    fileformat_define(description, argv[0].a_w.w_sym, argv[1].a_w.w_sym, nosub, kind);
}

void fileformat_msg_formats() {
    for (t_fileformat *f : fileformat_registrations()) {
        char type[5];
        fourcc_totext(f->type, type);
        post("%s -> %s, nosub %ld, ambiguous %d", f->suffix->name, type, static_cast<long>(f->nosub),
             static_cast<int>(f->ambiguous));
    }
}

}  // namespace rux

namespace {

// Takes over f: it either joins the list or is freed here as a repeat, so the caller must not
// touch it afterwards.
void define_into(t_fileformat *f, t_symbol *kind) {
    std::vector<t_fileformat *> all = rux::fileformat_registrations();
    // Only the same suffix with the same type is a repeat; ".PAT" repeats ".pat" for 'ruxb', but
    // ".pat" for 'TEXT' is a new record.
    for (t_fileformat *g : all)
        if (g->type == f->type && strcasecmp(g->suffix->name, f->suffix->name) == 0) {
            freebytes(f, sizeof(t_fileformat));
            f = nullptr;
            break;
        }
    if (f) {
        linklist_append(g_formats, f);
        all.push_back(f);
    }
    // Every registration of a suffix registered more than once is ambiguous.
    const char *suffix = f ? f->suffix->name : nullptr;
    if (suffix) {
        long count = 0;
        for (t_fileformat *g : all)
            if (strcasecmp(g->suffix->name, suffix) == 0) ++count;
        // The mark also goes on records defined earlier. When ".pat" arrives for 'TEXT', the count
        // is 2 and the older 'ruxb' record becomes ambiguous along with the new one.
        if (count > 1)
            for (t_fileformat *g : all)
                if (strcasecmp(g->suffix->name, suffix) == 0) g->ambiguous = 1;
    }
}

}  // namespace

extern "C" {

void fileformat_init(void) {
    // The list is set before the built-ins are defined, so the fileformat_define calls below find
    // it and don't start this function again.
    if (g_formats) return;
    g_formats = linklist_new();
    if (!g_formats) {
        error("fileformat: can't make the registry");
        return;
    }
    // The records are plain memory from getbytes, not objects, and the list has to know it.
    linklist_flags(g_formats, ITEM_FLAG_DATA);
    for (const Builtin &b : kBuiltin)
        fileformat_define(b.description ? gensym(b.description) : nullptr, gensym(b.suffix), gensym(b.type), b.nosub,
                          gensym(b.kind));
    rux::fileformat_installbuiltinsniffers();
}

void fileformat_define(t_symbol *description, t_symbol *suffix, t_symbol *type, long nosub, t_symbol *kind) {
    if (!suffix) return;
    auto *f = reinterpret_cast<t_fileformat *>(getbytes(sizeof(t_fileformat)));
    if (!f) return;
    f->suffix = suffix;
    typecode_fromstring(type, &f->type);
    f->nosub = static_cast<int32_t>(nosub);
    f->description = description ? description : empty_symbol();
    f->ambiguous = 0;
    // Saved now because define_into may free the record, and the code is needed for the kind
    // below.
    t_fourcc code = f->type;
    // A definition made before start-up brings in the built-ins first, so they keep their place
    // ahead of it in registration order.
    if (!g_formats) fileformat_init();
    if (!g_formats) {
        freebytes(f, sizeof(t_fileformat));
        return;
    }
    define_into(f, kind);
    // This also runs when define_into dropped the record as a repeat, so defining a known pair
    // again can still add a kind. The type symbol is rebuilt from the code, which gives it exactly
    // the padded or shortened form that was registered.
    if (kind && kind != empty_symbol()) {
        char text[5];
        rux::fourcc_totext(code, text);
        filekind_addformat(gensym(text), suffix, kind);
    }
}

void typecode_fromstring(t_symbol *text, t_fourcc *code) {
    if (!code) return;
    char padded[5] = "    ";
    const char *s = text && text->name ? text->name : "";
    // Short texts keep the padding and long ones are cut: "ab" becomes 'ab  ' and "JSONX" becomes
    // 'JSON'. A null symbol gives four spaces, not 0.
    for (size_t i = 0; i < 4 && i < 63 && s[i]; ++i) padded[i] = s[i];
    *code = FOURCC(padded[0], padded[1], padded[2], padded[3]);
}

RUX_API void fileformat_suffix(const char *name, char *buffer) { copy_suffix(suffix_of(name), buffer); }

RUX_API long fileformat_stripsuffix(char *name, t_fourcc *types, long numtypes) {
    return fileformat_stripsuffix_extended(name, types, numtypes, 0);
}

void fileformat_matchsuffix(const char *name, char *buffer, const t_fourcc *types, long numtypes) {
    if (buffer) buffer[0] = 0;
    std::string suffix = lower(suffix_of(name).c_str());
    if (suffix.empty() || !types || numtypes <= 0) return;
    std::vector<t_fileformat *> all = rux::fileformat_registrations();
    bool compound = false;
    // Runs at most twice. If ".xml" is registered for a listed type, "a.foo.xml" passes the first
    // round with ".xml" and is tried again as ".foo.xml"; if that pair isn't registered for a
    // listed type, the buffer stays empty and ".xml" alone is not accepted.
    for (;;) {
        bool found = false;
        for (long i = 0; i < numtypes && !found; ++i) found = registered_for(all, types[i], suffix);
        if (!found) return;
        if (suffix != ".xml" || compound) break;
        // ".xml" stands behind an inner suffix that says what the document is: match the two
        // together, or ".xml" alone when the name has no inner suffix.
        std::string n = name;
        size_t last = n.rfind('.');
        // With the dot at index 0, last - 1 would wrap round to the largest size_t and the search
        // would find the same dot again.
        size_t inner = last == 0 ? std::string::npos : n.rfind('.', last - 1);
        if (inner == std::string::npos) break;
        suffix = lower(n.substr(inner).c_str());
        compound = true;
    }
    copy_suffix(suffix, buffer);
}

long fileformat_stripsuffix_extended(char *name, const t_fourcc *types, long numtypes, long force) {
    if (!name) return 0;
    char suffix[kSuffixBuffer];
    fileformat_matchsuffix(name, suffix, types, numtypes);
    // A null or empty type list also ends here, since the match then leaves the suffix empty, so
    // the loop below never reads a null list.
    if (!suffix[0]) return 0;
    std::vector<t_fileformat *> all = rux::fileformat_registrations();
    t_fileformat *first = first_with(all, suffix);
    // The first registration of the suffix decides whether it may go, whichever type was asked
    // for: "x.help" stays whole unless force is set.
    if (!first || (first->nosub && !force)) return 0;
    size_t slen = std::strlen(suffix);
    size_t len = std::strlen(name);
    if (slen > len) return 0;
    for (long i = 0; i < numtypes; ++i)
        if (registered_for(all, types[i], suffix)) {
            // The name is cut in place: "demo.ruxpat" has 11 characters and the suffix 7, so the
            // zero goes to index 4 and 7 is returned. A compound suffix goes as a whole.
            name[len - slen] = 0;
            return static_cast<long>(slen);
        }
    return 0;
}

long fileformat_gettype(t_fourcc *type, const char *name, short path, const t_fourcc *types, long numtypes,
                        short sniff) {
    if (!type || !name) return 0;
    std::string suffix = lower(suffix_of(name).c_str());
    if (!suffix.empty()) {
        std::vector<t_fileformat *> all = rux::fileformat_registrations();
        // A registered suffix settles the type without looking at the caller's list; types only
        // matters for the sniff at the end.
        if (t_fileformat *first = first_with(all, suffix)) {
            *type = first->type;
            if (first->ambiguous && sniff) {
                // The content decides between the types registered for the suffix.
                std::vector<t_fourcc> candidates;
                for (t_fileformat *f : all)
                    if (same_suffix(f, suffix)) candidates.push_back(f->type);
                t_fourcc sniffed = 0;
                // When the content matches no candidate, the first registration's type stands.
                if (fileformat_sniff(name, path, &sniffed, candidates.data(), static_cast<long>(candidates.size())))
                    *type = sniffed;
            }
            return 1;
        }
    }
    if (!sniff) {
        *type = 0;
        // A suffix nobody registered counts as decided, with type 0; only a name without any
        // suffix answers 0.
        return suffix.empty() ? 0 : 1;
    }
    return fileformat_sniff(name, path, type, const_cast<t_fourcc *>(types), numtypes);
}

t_fourcc fileformat_typeforsuffix(t_symbol *suffix) {
    if (!suffix) return 0;
    // The suffix must come with its leading dot, as registered.
    t_fileformat *f = first_with(rux::fileformat_registrations(), suffix->name);
    return f ? f->type : 0;
}

long fileformat_typeforname(const char *name, t_fourcc *type) {
    std::string suffix = suffix_of(name);
    if (suffix.empty() || linklist_getsize(g_formats) <= 0) return 0;
    t_fileformat *f = first_with(rux::fileformat_registrations(), suffix);
    // An unregistered suffix gives 1 with type 0. When the answer is 0, *type is left as it was,
    // so callers such as fileformat_typeinpath clear it first.
    if (type) *type = f ? f->type : 0;
    return 1;
}

long fileformat_istextsuffix(const char *name) {
    std::string suffix = suffix_of(name);
    // A name without a suffix counts as text, so "README" answers 1. "a.pat" does too, through its
    // second registration, while "a.ruxpat" is registered only as 'JSON' among the built-ins and
    // answers 0.
    if (suffix.empty()) return 1;
    return registered_for(rux::fileformat_registrations(), kText, suffix) ? 1 : 0;
}

}  // extern "C"
