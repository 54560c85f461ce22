// The JSON reader: one pass over the bytes through a table of states by character class,
// building dictionaries, atom arrays and atoms on a stack of open containers while it reads.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "kernel/text/atom_internal.h"
#include "kernel/text/utf8_append.h"
#include "kernel/containers/dictionary.h"
#include "json.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// ---- character classes and states ----

enum Class : int8_t {
    kNone = -1,
    kSpace = 0, kWhite, kLBrace, kRBrace, kLBracket, kRBracket, kColon, kComma, kQuote, kBackslash, kSlash,
    kPlus, kMinus, kPoint, kZero, kDigit,
    kLa, kLb, kLc, kLd, kLe, kLf, kLl, kLn, kLr, kLs, kLt, kLu,
    kUpperHex, kUpperE, kOther,
    kClasses
};

enum Action : int8_t {
    kCloseEmpty = -9, kOpenObject = -8, kCloseObject = -7, kOpenArray = -6, kCloseArray = -5,
    kStringEnd = -4, kCommaAction = -3, kColonAction = -2, kError = -1
};

enum State : int8_t {
    kStart = 0, kObjectStart = 1, kArrayStart = 2, kInString = 3, kEscape = 4, kHex1 = 5, kHex4 = 8,
    kAfterValue = 9, kT = 10, kF = 13, kN = 17, kMinusState = 20, kZeroState = 21, kInteger = 22,
    kFraction = 23, kExpMark = 24, kExpSign = 25, kExpDigits = 26, kColonExpected = 27, kValueExpected = 28,
    kKeyExpected = 29, kStates = 30
};

enum Mode : int32_t { kModeDone = 1, kModeDictionary = 2, kModeKey = 3, kModeDictValue = 5, kModeArray = 9 };

const char *const kModeNames[10] = {"unknown", "done", "dictionary", "key", "string", "dictvalue", "value", "number", "string", "array"};

bool is_number_state(int s) { return s >= kMinusState && s <= kExpDigits; }

constexpr uint32_t bit(int state) { return uint32_t{1} << state; }
// States that take a run of bytes at once: string text and digits.
constexpr uint32_t kRunStates = bit(kInString) | bit(kInteger) | bit(kFraction) | bit(kExpDigits);
// States between tokens, where white space changes nothing.
constexpr uint32_t kBetweenStates = bit(kStart) | bit(kObjectStart) | bit(kArrayStart) | bit(kAfterValue) |
                                    bit(kColonExpected) | bit(kValueExpected) | bit(kKeyExpected);

struct Tables {
    int8_t cls[256];
    int8_t next[kStates][kClasses];
    // Bytes that a string takes as they are: not a quote, a backslash, white space, a control
    // byte, a zero or 0xA0 (which depends on the bytes before it).
    bool plain[256];

    Tables() {
        for (int c = 0; c < 256; ++c) cls[c] = kNone;
        cls[' '] = kSpace;
        cls['\t'] = cls['\n'] = cls['\r'] = kWhite;
        for (int c = 0x20; c < 256; ++c)
            if (cls[c] == kNone) cls[c] = kOther;
        const char *punct = "{}[]:,\"\\/+-.";
        for (int i = 0; punct[i]; ++i) cls[static_cast<unsigned char>(punct[i])] = static_cast<int8_t>(kLBrace + i);
        cls['0'] = kZero;
        for (int c = '1'; c <= '9'; ++c) cls[c] = kDigit;
        for (int c = 'a'; c <= 'f'; ++c) cls[c] = static_cast<int8_t>(kLa + (c - 'a'));
        const char *letters = "lnrstu";
        for (int i = 0; letters[i]; ++i) cls[static_cast<unsigned char>(letters[i])] = static_cast<int8_t>(kLl + i);
        for (char c : {'A', 'B', 'C', 'D', 'F'}) cls[static_cast<unsigned char>(c)] = kUpperHex;
        cls['E'] = kUpperE;
        for (int c = 0; c < 256; ++c)
            plain[c] = cls[c] != kNone && cls[c] != kWhite && cls[c] != kQuote && cls[c] != kBackslash && c != 0xA0;

        for (auto &row : next)
            for (auto &n : row) n = kError;
        auto set = [this](int s, std::initializer_list<int> classes, int to) {
            for (int c : classes) next[s][c] = static_cast<int8_t>(to);
        };
        const std::initializer_list<int> ws = {kSpace, kWhite};
        const std::initializer_list<int> digits = {kZero, kDigit};
        const std::initializer_list<int> hex = {kZero, kDigit, kLa, kLb, kLc, kLd, kLe, kLf, kUpperHex, kUpperE};
        auto value_start = [&](int s) {
            set(s, {kLBrace}, kOpenObject);
            set(s, {kLBracket}, kOpenArray);
            set(s, {kQuote}, kInString);
            set(s, {kMinus}, kMinusState);
            set(s, {kZero}, kZeroState);
            set(s, {kDigit}, kInteger);
            set(s, {kLf}, kF);
            set(s, {kLn}, kN);
            set(s, {kLt}, kT);
        };
        auto number_end = [&](int s) {
            set(s, ws, kAfterValue);
            set(s, {kRBrace}, kCloseObject);
            set(s, {kRBracket}, kCloseArray);
            set(s, {kComma}, kCommaAction);
        };
        set(kStart, ws, kStart);
        set(kStart, {kLBrace}, kOpenObject);
        set(kStart, {kLBracket}, kOpenArray);
        set(kObjectStart, ws, kObjectStart);
        set(kObjectStart, {kRBrace}, kCloseEmpty);
        set(kObjectStart, {kQuote}, kInString);
        set(kArrayStart, ws, kArrayStart);
        value_start(kArrayStart);
        set(kArrayStart, {kRBracket}, kCloseArray);
        for (int c = 0; c < kClasses; ++c) next[kInString][c] = kInString;
        next[kInString][kWhite] = kError;
        next[kInString][kQuote] = kStringEnd;
        next[kInString][kBackslash] = kEscape;
        set(kEscape, {kQuote, kBackslash, kSlash, kLb, kLf, kLn, kLr, kLt}, kInString);
        set(kEscape, {kLu}, kHex1);
        set(5, hex, 6);
        set(6, hex, 7);
        set(7, hex, 8);
        set(8, hex, kInString);
        set(kAfterValue, ws, kAfterValue);
        set(kAfterValue, {kRBrace}, kCloseObject);
        set(kAfterValue, {kRBracket}, kCloseArray);
        set(kAfterValue, {kComma}, kCommaAction);
        set(10, {kLr}, 11);
        set(11, {kLu}, 12);
        set(12, {kLe}, kAfterValue);
        set(13, {kLa}, 14);
        set(14, {kLl}, 15);
        set(15, {kLs}, 16);
        set(16, {kLe}, kAfterValue);
        set(17, {kLu}, 18);
        set(18, {kLl}, 19);
        set(19, {kLl}, kAfterValue);
        set(kMinusState, {kZero}, kZeroState);
        set(kMinusState, {kDigit}, kInteger);
        number_end(kZeroState);
        set(kZeroState, {kPoint}, kFraction);
        number_end(kInteger);
        set(kInteger, {kPoint}, kFraction);
        set(kInteger, digits, kInteger);
        set(kInteger, {kLe, kUpperE}, kExpMark);
        number_end(kFraction);
        set(kFraction, digits, kFraction);
        set(kFraction, {kLe, kUpperE}, kExpMark);
        set(kExpMark, {kPlus, kMinus}, kExpSign);
        set(kExpMark, digits, kExpDigits);
        set(kExpSign, digits, kExpDigits);
        number_end(kExpDigits);
        set(kExpDigits, digits, kExpDigits);
        set(kColonExpected, ws, kColonExpected);
        set(kColonExpected, {kColon}, kColonAction);
        set(kValueExpected, ws, kValueExpected);
        value_start(kValueExpected);
        set(kKeyExpected, ws, kKeyExpected);
        set(kKeyExpected, {kQuote}, kInString);
    }
};

const Tables &tables() {
    static const Tables t;
    return t;
}

// A byte 0xA0 is text inside a UTF-8 character and white space elsewhere.
int8_t class_of(const Tables &tab, const unsigned char *text, long i) {
    unsigned char c = text[i];
    if (c != 0xA0) return tab.cls[c];
    auto lead = [](unsigned char b, unsigned char min) { return b >= min && b <= 0xF7; };
    auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    if (i >= 1 && lead(text[i - 1], 0xC0)) return kOther;
    if (i >= 2 && cont(text[i - 1]) && lead(text[i - 2], 0xE0)) return kOther;
    if (i >= 3 && cont(text[i - 1]) && cont(text[i - 2]) && lead(text[i - 3], 0xF0)) return kOther;
    return kWhite;
}

// The end of a run of bytes that a string takes as they are (Tables::plain), from j: the first
// byte that is not, or the length.
long plain_run_end(const unsigned char *s, long j, long length, const Tables &tab) {
#if defined(__SSE2__)
    // Sixteen at a time: a byte below 0x20, a quote, a backslash or 0xA0 ends the run.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nbsp = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; j + 16 <= length; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + j));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, nbsp), _mm_cmpeq_epi8(_mm_max_epu8(v, control), control)));
        if (const int m = _mm_movemask_epi8(stop)) return j + __builtin_ctz(static_cast<unsigned>(m));
    }
#endif
    while (j < length && tab.plain[s[j]]) ++j;
    return j;
}

// ---- the stack of open containers ----

struct Entry {
    int32_t mode;
    std::vector<t_atom> atoms;
};

// The stack of open containers. Popped entries keep their atom lists' room for the next push,
// so that a key and its value cost no allocation once the stack has been as deep before.
struct EntryStack {
    std::vector<Entry> items;
    size_t n = 0;
    bool empty() const { return n == 0; }
    size_t size() const { return n; }
    Entry &back() { return items[n - 1]; }
    void push_back(int32_t mode) {
        if (n == items.size()) items.emplace_back();
        Entry &e = items[n++];
        e.mode = mode;
        e.atoms.clear();
    }
    // The popped entry stays readable until the next push.
    Entry &pop_back() { return items[--n]; }
    Entry *begin() { return items.data(); }
    Entry *end() { return items.data() + n; }
};

// The symbols of the keys met in one parse, by a hash of their text: a document repeats a few
// keys many times, and each is looked up in the symbol table once.
struct KeyCache {
    struct Slot {
        t_symbol *sym = nullptr;
        size_t length = 0;
    };
    Slot slots[256];

    // `n` is the length of the text up to its first zero byte.
    t_symbol *get(const char *text, size_t n) {
        // Names starting "---" depend on the context gensym is called in: never kept.
        if (n >= 3 && text[0] == '-' && text[1] == '-' && text[2] == '-') return gensym(text);
        // The length and the first and last eight bytes: enough to tell a document's keys apart,
        // and a key sharing them with another only costs a lookup.
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, text, n < 8 ? n : 8);
        if (n > 8) std::memcpy(&tail, text + n - 8, 8);
        uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        Slot &slot = slots[(h >> 56) & 255];
        if (slot.sym && slot.length == n && !std::memcmp(slot.sym->name, text, n)) return slot.sym;
        slot.sym = gensym(text);
        slot.length = n;
        return slot.sym;
    }
};

// Frees an object that a failed parse leaves behind, with everything it holds: dictionaries
// and the atom arrays the reader makes own their values.
void free_object(t_object *o) {
    if (o && object_valid(o)) object_free_nested(o);
}

// Frees what an atom the reader made holds: an object, or a plain value meant for a dictionary.
void discard(const t_atom &a) {
    if (a.a_type == A_OBJ) free_object(a.a_w.w_obj);
    else if (atom_is_plain(a)) plain_release(a);
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

t_atom obj_atom(void *o) {
    t_atom a;
    atom_setobj(&a, o);
    return a;
}

}  // namespace

}  // namespace rux

using namespace rux;

struct t_jsonreader {
    t_object ob;
    const unsigned char *text;
    int32_t length;
    int32_t position;
    int32_t state;
    t_symbol *key;
    EntryStack *stack;
    KeyCache *keys;
    int32_t error;
    int32_t line;
    int32_t column;
    int32_t endmode;
    std::string *token;
    int32_t escaped;
    uint32_t pending;  // a high surrogate waiting for its low half
    int32_t truncated; // the last text ended before its value did
    uint32_t hex;      // the digits of the \u escape being read
    int32_t depth;     // open objects and arrays
    int32_t toodeep;   // the last text nested deeper than kJsonMaxDepth
};

namespace rux {

namespace {

t_class *g_reader_class = nullptr;
std::once_flag g_reader_once;

// ---- token text ----

constexpr uint32_t kReplacement = 0xFFFD;

// A high surrogate not followed by its low half stands alone: it becomes U+FFFD.
void flush_pending(t_jsonreader *x) {
    if (x->pending) utf8_append(*x->token, kReplacement);
    x->pending = 0;
}

void put_escape(t_jsonreader *x, uint32_t cp) {
    if (x->pending) {
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            utf8_append(*x->token, 0x10000 + ((x->pending - 0xD800) << 10) + (cp - 0xDC00));
            x->pending = 0;
            return;
        }
        flush_pending(x);
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) x->pending = cp;
    else if (cp >= 0xDC00 && cp <= 0xDFFF) utf8_append(*x->token, kReplacement);
    else utf8_append(*x->token, cp);
}

// ---- stack ----

EntryStack &stack(t_jsonreader *x) { return *x->stack; }

void push(t_jsonreader *x, int32_t mode) { stack(x).push_back(mode); }

void append(t_jsonreader *x, const t_atom &a) { stack(x).back().atoms.push_back(a); }

t_rux_err pop(t_jsonreader *x, int32_t mode) {
    auto &st = stack(x);
    if (st.empty() || st.back().mode != mode) return -1;
    Entry &e = st.pop_back();
    t_rux_err result = 0;
    switch (mode) {
    case kModeDictionary: {
        // The object's keys and values, in pairs: the dictionary is made now that their count is
        // known, its entries in its own block, and takes them in the order they came.
        if (e.atoms.size() % 2) post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
        const size_t pairs = e.atoms.size() / 2;
        t_dictionary *d = dictionary_new_room(static_cast<uint32_t>(pairs));
        if (!d) {
            result = -1;
            break;
        }
        d->store.readonly = 1;  // nobody else sees the dictionary yet
        size_t stored = 0;
        for (; stored < pairs; ++stored) {
            const t_atom &k = e.atoms[2 * stored];
            t_symbol *key = k.a_type == A_SYM ? k.a_w.w_sym : nullptr;
            if (dictionary_storeatom(d, key, &e.atoms[2 * stored + 1], 0) != 0) break;
        }
        if (stored < pairs) {
            // What was stored goes with the dictionary; the rest with the entry.
            e.atoms.erase(e.atoms.begin(), e.atoms.begin() + static_cast<std::ptrdiff_t>(2 * stored));
            free_object(reinterpret_cast<t_object *>(d));
            result = -1;
            break;
        }
        e.atoms.clear();
        if (!st.empty()) st.back().atoms.push_back(obj_atom(d));
        else free_object(reinterpret_cast<t_object *>(d));
        break;
    }
    case kModeKey:
        x->key = nullptr;
        if (!e.atoms.empty()) {
            t_atom &k = e.atoms[0];
            if (k.a_type == A_SYM) {
                x->key = k.a_w.w_sym;
            } else if (k.a_type == A_OBJ && k.a_w.w_obj && object_classname(k.a_w.w_obj) == gensym("string")) {
                x->key = gensym(string_getptr(reinterpret_cast<t_string *>(k.a_w.w_obj)));
                object_free(k.a_w.w_obj);
                atom_setsym(&k, x->key);
            }
        }
        break;
    case kModeDictValue: {
        t_atom value;
        value.a_type = A_NOTHING;
        value.a_w.w_obj = nullptr;
        if (e.atoms.size() >= 2) value = e.atoms[1];
        t_atom key;
        key.a_type = A_NOTHING;
        key.a_w.w_obj = nullptr;
        if (!e.atoms.empty() && e.atoms[0].a_type == A_SYM) key = e.atoms[0];
        if (st.empty() || st.back().mode != kModeDictionary) {
            post("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
            discard(value);
        } else {
            // Kept with the object's other pairs until it closes.
            st.back().atoms.push_back(key);
            st.back().atoms.push_back(value);
        }
        if (result == 0) {
            // Extra atoms (more than one value under a key) have no place: they go.
            for (size_t i = 2; i < e.atoms.size(); ++i) discard(e.atoms[i]);
            e.atoms.clear();
        }
        break;
    }
    case kModeArray: {
        // The value of a key stays a plain list inside its dictionary until asked for as an array.
        if (!st.empty() && st.back().mode == kModeDictValue) {
            t_atom list;
            if (!plain_atoms_atom(static_cast<long>(e.atoms.size()), e.atoms.data(), &list)) {
                result = -1;
                break;
            }
            e.atoms.clear();
            st.back().atoms.push_back(list);
            break;
        }
        t_atomarray *array = atomarray_new(static_cast<long>(e.atoms.size()), e.atoms.empty() ? nullptr : e.atoms.data());
        if (!array) {
            result = -1;
            break;
        }
        atomarray_setowns(array, true);
        e.atoms.clear();
        if (!st.empty()) st.back().atoms.push_back(obj_atom(array));
        break;
    }
    default: break;
    }
    // A failed pop leaves its objects to be freed with the entry.
    if (mode != kModeDone)
        for (const t_atom &a : e.atoms) discard(a);
    return result;
}

// ---- atoms from tokens ----

t_atom number_atom(const std::string &token, bool integer) {
    t_atom a;
    if (integer && token.size() <= 10) {
        // Up to ten digits: no overflow of 64 bits, so the range test below is exact.
        const char *p = token.c_str();
        bool negative = *p == '-';
        if (negative) ++p;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
        if (negative) v = -v;
        if (v >= INT32_MIN && v <= INT32_MAX) {
            atom_setlong(&a, static_cast<t_atom_long>(v));
            return a;
        }
        integer = false;
    }
    if (integer) {
        errno = 0;
        long long v = std::strtoll(token.c_str(), nullptr, 10);
        // An integer beyond 32 bits keeps its magnitude as a float rather than wrapping.
        if (errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX) {
            atom_setlong(&a, static_cast<t_atom_long>(v));
            return a;
        }
    }
    // Read straight as a 32-bit float, as "%f" reads it.
    float f = 0;
    if (std::from_chars(token.data(), token.data() + token.size(), f).ec != std::errc()) f = std::strtof(token.c_str(), nullptr);
    atom_setfloat(&a, f);
    return a;
}

t_atom string_atom(t_jsonreader *x) {
    const std::string &t = *x->token;
    const char *s = t.c_str();  // a \u0000 ends the text here
    t_atom a;
    a.a_w.w_obj = nullptr;
    auto digit19 = [](char c) { return c >= '1' && c <= '9'; };
    if (!x->escaped) {
        if (!std::strcmp(s, ";")) {
            a.a_type = A_SEMI;
            return a;
        }
        if (!std::strcmp(s, ",")) {
            a.a_type = A_COMMA;
            return a;
        }
        if (s[0] == '$' && digit19(s[1])) {
            if (!s[2]) {
                a.a_type = A_DOLLAR;
                a.a_w.w_long = s[1] - '0';
                return a;
            }
            if (!digit19(s[2])) {
                a.a_type = A_DOLLSYM;
                a.a_w.w_sym = gensym(s + 1);
                return a;
            }
        }
    }
    // The value of a key, or a text in the list that is one, stays a plain text inside its
    // dictionary until asked for as a string.
    EntryStack &st = stack(x);
    if (st.back().mode == kModeDictValue || (st.back().mode == kModeArray && st.size() >= 2 &&
                                              (&st.back() - 1)->mode == kModeDictValue)) {
        if (plain_text_atom(s, x->escaped ? std::strlen(s) : t.size(), &a)) return a;
    }
    return obj_atom(string_new(s));
}

// ---- actions ----

// Counts an object or array opened; refuses one past the bound.
bool open_container(t_jsonreader *x) {
    if (x->depth >= kJsonMaxDepth) {
        x->toodeep = 1;
        return false;
    }
    ++x->depth;
    return true;
}

bool act(t_jsonreader *x, int action) {
    switch (action) {
    case kOpenObject: {
        if (!open_container(x)) return false;
        push(x, kModeDictionary);
        push(x, kModeKey);
        x->state = kObjectStart;
        return true;
    }
    case kCloseEmpty:
        if (pop(x, kModeKey) || pop(x, kModeDictionary)) return false;
        --x->depth;
        x->state = kAfterValue;
        return true;
    case kCloseObject:
        if (pop(x, kModeDictValue) || pop(x, kModeDictionary)) return false;
        --x->depth;
        x->state = kAfterValue;
        return true;
    case kOpenArray:
        if (!open_container(x)) return false;
        push(x, kModeArray);
        x->state = kArrayStart;
        return true;
    case kCloseArray:
        if (pop(x, kModeArray)) return false;
        --x->depth;
        x->state = kAfterValue;
        return true;
    case kStringEnd: {
        flush_pending(x);
        int32_t mode = stack(x).back().mode;
        if (mode == kModeKey) {
            // A key is a name whatever its text (";" and "$1" included).
            t_atom k;
            // Without escapes the text has no zero byte: its length is the token's.
            const std::string &t = *x->token;
            atom_setsym(&k, x->keys->get(t.c_str(), x->escaped ? std::strlen(t.c_str()) : t.size()));
            append(x, k);
        } else {
            append(x, string_atom(x));
        }
        if (mode == kModeKey) x->state = kColonExpected;
        else if (mode == kModeDictValue || mode == kModeArray) x->state = kAfterValue;
        else return false;
        return true;
    }
    case kCommaAction: {
        int32_t mode = stack(x).back().mode;
        if (mode == kModeDictValue) {
            if (pop(x, kModeDictValue)) return false;
            push(x, kModeKey);
            x->state = kKeyExpected;
            return true;
        }
        if (mode == kModeArray) {
            x->state = kValueExpected;
            return true;
        }
        return false;
    }
    case kColonAction: {
        if (pop(x, kModeKey)) return false;
        push(x, kModeDictValue);
        t_atom k;
        atom_setsym(&k, x->key);
        append(x, k);
        x->state = kValueExpected;
        return true;
    }
    default: return false;
    }
}

// ---- the parse ----

t_rux_err parse(t_jsonreader *x, const char *text, long length, t_atom *out) {
    x->error = 0;
    x->position = 0;
    x->text = reinterpret_cast<const unsigned char *>(text);
    if (length > 0 && text[length - 1] == 0) --length;
    x->length = static_cast<int32_t>(length);
    EntryStack entries;
    KeyCache keys;
    std::string token;
    token.reserve(8192);
    x->stack = &entries;
    x->keys = &keys;
    x->token = &token;
    x->line = x->column = 1;
    x->key = nullptr;
    x->state = kStart;
    x->escaped = 0;
    x->pending = 0;
    x->truncated = 0;
    x->hex = 0;
    x->depth = 0;
    x->toodeep = 0;
    push(x, kModeDone);

    const Tables &tab = tables();
    const unsigned char *s = x->text;
    bool failed = false;
    long i = 0;
    for (; i < length; ++i) {
        // Runs of ordinary string bytes and of digits go into the token at once.
        if (kRunStates & bit(x->state)) {
            const bool in_string = x->state == kInString;
            long j = i;
            if (in_string) j = plain_run_end(s, i, length, tab);
            else
                while (j < length && s[j] >= '0' && s[j] <= '9') ++j;
            if (j > i) {
                if (in_string) flush_pending(x);
                token.append(reinterpret_cast<const char *>(s + i), static_cast<size_t>(j - i));
                x->column += static_cast<int32_t>(j - i);
                i = j;
                if (i >= length) break;
            }
        }
        // White space between tokens, where it changes no state: skipped in a run.
        if (kBetweenStates & bit(x->state)) {
            for (; i < length; ++i) {
                const unsigned char w = s[i];
                if (w == ' ' || w == '\t') {
                    ++x->column;
                } else if (w == '\r') {
                    ++x->line;
                    x->column = 1;
                } else if (w == '\n') {
                    x->column = 1;
                    if (i == 0 || s[i - 1] != '\r') ++x->line;
                } else {
                    break;
                }
            }
            if (i >= length) break;
        }
        x->position = static_cast<int32_t>(i);
        unsigned char c = s[i];
        ++x->column;
        if (c == 0) break;
        const int cls = class_of(tab, s, i);
        if (cls == kNone) continue;
        if (cls == kWhite) {
            if (c == '\r') {
                ++x->line;
                x->column = 1;
            } else if (c == '\n') {
                x->column = 1;
                if (i == 0 || s[i - 1] != '\r') ++x->line;
            }
        }
        int cur = x->state;
        int next = tab.next[cur][cls];
        if (is_number_state(cur) && !is_number_state(next)) {
            append(x, number_atom(token, cur == kZeroState || cur == kInteger));
            x->state = next;
        }
        if (next < 0) {
            if (next == kError || !act(x, next)) {
                failed = true;
                break;
            }
            continue;
        }
        // The escape's digits are gathered as they come: control bytes skipped between them
        // do not count, and nothing is read outside the text.
        if (cur == kEscape && next == kHex1) x->hex = 0;
        else if (cur >= kHex1 && cur <= kHex4) x->hex = (x->hex << 4) | static_cast<uint32_t>(hex_value(c));
        if (next == kInString || is_number_state(next)) {
            if (cur == kHex4) {
                put_escape(x, x->hex);
                x->escaped = 1;
            } else {
                if (cur != kInString && cur != kEscape && !is_number_state(cur)) {
                    token.clear();
                    x->escaped = 0;
                    x->pending = 0;
                }
                if (cur == kEscape) {
                    flush_pending(x);
                    switch (c) {
                    case 'b': token += '\b'; break;
                    case 'f': token += '\f'; break;
                    case 'n': token += '\n'; break;
                    case 'r': token += '\r'; break;
                    case 't': token += '\t'; break;
                    default: token += static_cast<char>(c); break;
                    }
                } else if (!(c == '"' && cur != kInString)) {
                    flush_pending(x);
                    token += static_cast<char>(c);
                }
            }
        }
        x->state = next;
    }
    if (!failed) x->position = static_cast<int32_t>(i < length ? i : length);

    t_rux_err result = 0;
    if (failed) {
        result = -1;
    } else if (x->state == kAfterValue && entries.size() == 1) {
        Entry &done = entries.back();
        if (done.atoms.size() != 1) {
            post("jsonreader_parse: done but e->s_argc != 1");
        } else if (out) {
            *out = done.atoms[0];
            done.atoms.clear();
        }
        result = pop(x, kModeDone);
    } else if (x->state != kStart || entries.size() != 1) {
        // The text ended before its value did.
        result = -1;
        x->truncated = 1;
    }
    x->error = static_cast<int32_t>(result);
    x->endmode = entries.empty() ? -1 : entries.back().mode;
    // Whatever is left on the stack goes, with its objects.
    for (Entry &e : entries)
        for (const t_atom &a : e.atoms) discard(a);
    x->stack = nullptr;
    x->keys = nullptr;
    x->token = nullptr;
    return result;
}

// ---- error text ----

std::string key_name(t_jsonreader *x) {
    std::string k = x->key && x->key->name ? x->key->name : "<unknown>";
    if (k.size() > 256) k.resize(256);
    return k;
}

std::string describe(t_jsonreader *x) {
    if (x->toodeep) return "objects and arrays nested deeper than " + std::to_string(kJsonMaxDepth) + " levels";
    int s = x->state;
    int mode = x->endmode;
    switch (s) {
    case 0: return "parsing object, possible missing initial '{' character";
    case 1: return "parsing object";
    case 2: return "parsing array";
    case 3:
    case 4: return mode == kModeKey ? "parsing key, possible missing quote" : "parsing string, possible missing quote";
    case 5: case 6: case 7: case 8: return "parsing unicode escape";
    case 9:
        if (mode == kModeDictValue) return "',' or '}' character expected after value for key '" + key_name(x) + "'";
        if (mode == kModeArray) return "',' or ']' character expected in array";
        return "',' or ']' or '}' character expected";
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: return "parsing boolean";
    case 17: case 18: case 19: return "parsing null";
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: return "parsing number";
    case 27: return mode == kModeKey || mode == kModeDictValue ? "':' character expected after key" : "':' character expected";
    case 28:
        if (mode == kModeDictValue) return "value expected for key '" + key_name(x) + "'";
        if (mode == kModeArray) return "value expected in array, possible extra comma or missing ']'";
        return "value expected, possible extra comma";
    case 29: return "key expected, possible extra comma or missing '}'";
    case -9: return "'}' character unexpected (empty)";
    case -8: return "'{' character unexpected";
    case -7: return "'}' character unexpected";
    case -6: return "'[' character unexpected";
    case -5: return "']' character unexpected";
    case -4: return "'\"' character unexpected";
    case -3: return "',' character unexpected";
    case -2: return "':' character unexpected";
    case -1:
        if (mode == kModeDictValue) return "syntax error in value for key '" + key_name(x) + "'";
        return std::string("syntax error in ") + (mode >= 0 && mode <= 9 ? kModeNames[mode] : "unknown");
    default: return "state=" + std::to_string(s);
    }
}

// ---- class ----

void reader_free(t_jsonreader *) {}

void *reader_parsestring(t_jsonreader *x, const char *text, t_atom *out) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jsonreader_parsestring(x, text, out)));
}
void *reader_parse(t_jsonreader *x, const char *text, long length, t_atom *out) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jsonreader_parse(x, text, length, out)));
}
void *reader_errorstring(t_jsonreader *x, const char *text, char *buffer) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jsonreader_errorstring(x, text, buffer)));
}

bool reader_valid(t_jsonreader *x) { return x && g_reader_class && object_valid(x) && object_class_of(x) == g_reader_class; }

}  // namespace

void jsonreader_initclass() {
    std::call_once(g_reader_once, [] {
        t_class *c = class_new("jsonreader", reinterpret_cast<t_method>(jsonreader_new), reinterpret_cast<t_method>(reader_free),
                               static_cast<long>(sizeof(t_jsonreader)), nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(reader_parsestring), "parse", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(reader_parse), "parse_len", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(reader_errorstring), "errorstring", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_reader_class = c;
    });
}

long jsonreader_laststate(t_jsonreader *x) { return x ? x->state : 0; }
bool jsonreader_lasttruncated(t_jsonreader *x) { return x && x->truncated; }
bool jsonreader_lasttoodeep(t_jsonreader *x) { return x && x->toodeep; }

}  // namespace rux

extern "C" {

RUX_API t_jsonreader *jsonreader_new(void) {
    jsonreader_initclass();
    if (!g_reader_class) return nullptr;
    auto *x = static_cast<t_jsonreader *>(object_alloc(g_reader_class));
    if (!x) return nullptr;
    x->text = nullptr;
    x->length = x->position = x->state = 0;
    x->key = nullptr;
    x->stack = nullptr;
    x->keys = nullptr;
    x->error = 0;
    x->line = x->column = 1;
    x->endmode = -1;
    x->token = nullptr;
    x->escaped = 0;
    x->pending = 0;
    x->truncated = 0;
    x->hex = 0;
    x->depth = 0;
    x->toodeep = 0;
    return x;
}

RUX_API t_rux_err jsonreader_parsestring(t_jsonreader *x, const char *text, t_atom *out) {
    if (!x || !text || !out) return -1;
    return jsonreader_parse(x, text, static_cast<long>(std::strlen(text)), out);
}

RUX_API t_rux_err jsonreader_parse(t_jsonreader *x, const char *text, long length, t_atom *out) {
    if (!reader_valid(x) || !text || length < 0) return -1;
    return parse(x, text, length, out);
}

RUX_API t_rux_err jsonreader_errorstring(t_jsonreader *x, const char *text, char *buffer) {
    if (!buffer) return -1;
    buffer[0] = 0;
    if (!reader_valid(x)) return -1;
    if (x->error == 0) {
        std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "error: none");
        return 0;
    }
    std::string excerpt;
    if (text) {
        // The text given to the last parse, read no further than its length and its zero byte.
        long len = static_cast<long>(strnlen(text, static_cast<size_t>(x->length > 0 ? x->length : 0)));
        long end = x->position < len ? x->position : len - 1;
        long start = end - 64 > 0 ? end - 64 : 0;
        bool run = false;
        for (long i = start; i <= end && i >= 0; ++i) {
            char c = text[i];
            bool ws = c == '\t' || c == '\n' || c == '\r' || c == ' ';
            if (ws) {
                if (!run) excerpt += ' ';
                run = true;
            } else {
                excerpt += c;
                run = false;
            }
        }
    }
    std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "%s: line=%ld, char=%ld, text='...%s'", describe(x).c_str(),
                  static_cast<long>(x->line), static_cast<long>(x->column), excerpt.c_str());
    return 0;
}

}  // extern "C"
