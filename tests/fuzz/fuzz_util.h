// What every fuzz target needs: the runtime started once with its console quiet, and for the
// targets that read files, a private folder known to the path table.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_hashtab.h"
#include "rux_notify.h"
#include "app/startup/main.h"
#include "patcher/document/jpatcher.h"
#include "platform/plat_file.h"
#include "system/paths/path.h"
#include "tests/common/test_atoms.h"
#include "tools/console.h"

namespace ruxfuzz {

// The runtime reads its settings and writes its caches in a private folder (removed when the
// program ends), never in the user's.
inline void start() {
    static const std::string settings = plat::private_temp_folder("rux-fuzz-settings");
    if (settings.empty()) std::abort();
    setenv("XDG_CONFIG_HOME", (settings + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (settings + "/cache").c_str(), 1);
    std::atexit([] { plat::folder_remove_all(settings); });
    main_startup();
    rux::console_setecho(false);
}

struct Folder {
    std::string name;  // empty when it could not be made
    short path = 0;
};

// Made on first use (mode 0700) and removed with everything in it when the program ends.
inline const Folder &folder() {
    static const Folder *made = [] {
        auto *f = new Folder;  // kept past the static destructors: the removal at exit reads it
        f->name = plat::private_temp_folder("rux-fuzz");
        if (!f->name.empty()) {
            f->path = rux::pathtable_idfor(f->name);
            std::atexit([] { plat::folder_remove_all(folder().name); });
        }
        return f;
    }();
    return *made;
}

// The input in a heap block of exactly its size with nothing after it, so that a read past the end
// is caught (a copy into a std::string has a zero byte after it that hides such reads). With
// `terminated`, the block holds the bytes up to the first zero and one zero byte, for functions
// that take zero-terminated text.
class Exact {
public:
    Exact(const void *data, size_t size, bool terminated = false) {
        if (terminated) size = strnlen(static_cast<const char *>(data), size);
        size_ = size;
        const size_t block = size + (terminated ? 1 : 0);
        bytes_ = static_cast<char *>(std::malloc(block));
        if (!bytes_ && block) std::abort();
        if (size) std::memcpy(bytes_, data, size);
        if (terminated) bytes_[size] = 0;
    }
    explicit Exact(const std::string &s, bool terminated = false) : Exact(s.data(), s.size(), terminated) {}
    ~Exact() { std::free(bytes_); }
    Exact(const Exact &) = delete;
    Exact &operator=(const Exact &) = delete;
    char *data() const { return bytes_; }
    size_t size() const { return size_; }  // without the terminator

private:
    char *bytes_ = nullptr;
    size_t size_ = 0;
};

// Frees what a load made and aborts when a patcher outlives it; the console is emptied for the
// next input.
inline void free_loaded(void *loaded, long patchers_before) {
    if (loaded) freeobject(loaded);
    if (rux::jpatcher_count() != patchers_before) {
        std::fprintf(stderr, "%ld patchers left behind\n", rux::jpatcher_count() - patchers_before);
        std::abort();
    }
    rux::console_pending_clear();
}

// The objects registered by name in the box and no-box namespaces.
inline long registered_objects() {
    long n = 0;
    for (const char *space : {"box", "nobox"})
        if (t_hashtab *t = reg_object_namespace_lookup(gensym(space))) n += hashtab_getsize(t);
    return n;
}

// What an input may not leave behind, counted before it: `check` aborts when a patcher or a
// registered object outlived the input.
class Leftovers {
public:
    Leftovers() : patchers_(rux::jpatcher_count()), names_(registered_objects()) {}
    void check() const {
        if (rux::jpatcher_count() != patchers_) {
            std::fprintf(stderr, "%ld patchers left behind\n", rux::jpatcher_count() - patchers_);
            std::abort();
        }
        if (registered_objects() != names_) {
            std::fprintf(stderr, "%ld registered objects left behind\n", registered_objects() - names_);
            std::abort();
        }
    }

private:
    long patchers_;
    long names_;
};

// Writes the bytes as the file `leaf` of the private folder: false when it cannot.
inline bool write_file(const char *leaf, const uint8_t *data, size_t size) {
    if (folder().name.empty()) return false;
    FILE *f = std::fopen((folder().name + "/" + leaf).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The input's lines (at most `most`; there is always one, maybe empty).
inline std::vector<std::string> lines_of(const uint8_t *data, size_t size, size_t most = 64) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size() && lines.size() < most;) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A line taken apart at its spaces: its first words (at most `most`) and the text after them, as
// it stands.
struct Words {
    std::vector<std::string> words;
    std::string rest;
};

inline Words words_of(const std::string &line, size_t most) {
    Words w;
    size_t at = 0;
    while (w.words.size() < most) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) break;
        const size_t end = std::min(line.find(' ', at), line.size());
        w.words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size()) w.rest = line.substr(at);
    return w;
}

// The whole number a text starts with, or `otherwise` when it starts with none.
inline long number_of(const std::string &text, long otherwise = 0) {
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? otherwise : v;
}

// The atoms of one line of text, read as an object box or a message box reads its text; commas
// and semicolons are left out.
inline std::vector<t_atom> atoms_of(const std::string &line) {
    std::vector<t_atom> atoms = ruxtest::text_atoms(line);
    atoms.erase(std::remove_if(atoms.begin(), atoms.end(), [](const t_atom &a) { return a.a_type == A_COMMA; }),
                atoms.end());
    return atoms;
}

// Sends a message that answers in a result atom, and frees an object answered.
inline void send_typed(void *x, t_symbol *s, long ac, t_atom *av) {
    t_atom rv;
    rv.a_type = A_NOTHING;
    object_method_typed(x, s, ac, av, &rv);
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) object_free(rv.a_w.w_obj);
}

// Whether the word is one of the words.
inline bool is_one_of(const std::string &word, std::initializer_list<const char *> words) {
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return word == w; });
}

// Whether a word of a made-up message might read, write or open a file, a window or a dialog, or
// end a patcher: targets that send such messages leave them out, so that an input can neither
// change the machine's files nor wait on a dialog.
inline bool reaches_outside(const char *word) {
    std::string s(word);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char *const kOutside[] = {"read", "write", "save",  "open",  "load",    "import", "export", "dialog",
                                           "edit", "vis",   "front", "close", "dispose", "quit",   "free"};
    for (const char *o : kOutside)
        if (s.find(o) != std::string::npos) return true;
    return false;
}

// Whether an atom names something the runtime has bound to a symbol (the control object "rux", the
// object maker "#N", reserved variables): a made-up "send" to such a name would drive the program
// itself (its search path, its sleep interval, closing every window) rather than the objects under
// test.
inline bool names_bound_thing(const t_atom &a) { return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->thing; }

// A line of input read as a message: its first word and the atoms after it.
struct Message {
    t_symbol *s = nullptr;
    std::string word;
    long ac = 0;
    t_atom *av = nullptr;
};

// Reads the line as a message; false when it does not start with a word or names something bound
// to a symbol (such lines are left out).
inline bool message_of(const std::vector<t_atom> &line, Message *m) {
    if (line.empty() || line[0].a_type != A_SYM || !line[0].a_w.w_sym) return false;
    if (std::any_of(line.begin(), line.end(), names_bound_thing)) return false;
    m->s = line[0].a_w.w_sym;
    m->word = m->s->name;
    m->ac = static_cast<long>(line.size() - 1);
    m->av = m->ac ? const_cast<t_atom *>(line.data() + 1) : nullptr;
    return true;
}

}  // namespace ruxfuzz
