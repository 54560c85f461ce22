// Text settings files of the MIDI layer. The text form follows the binbuf text writer: symbols
// are escaped and quoted when they hold blanks or look like numbers, floats lose their trailing
// zeros, and every message ends with ";" and CR LF.
#include "system/sysmidi_textprefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "kernel/binbuf.h"

namespace rux {

namespace {

// Saves a binbuf as a text file in the user's preferences folder, and loads such a file by
// tokenizing and evaluating it. Writing goes from midiprefs_text, which spells each atom through
// symbol_text and float_text, to a temporary file that is renamed over the target. Both directions
// get their folder from midiprefs_folder. make_folder accepts an existing directory or makes one
// with access for the owner only; it makes a single level, so parents must come first.
bool make_folder(const std::string &name) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(name.c_str(), 0700) == 0;
}

// A name that the tokenizer would read back as a number.
bool looks_like_number(const std::string &s) {
    // The scan stops at the first blank, so "12 abc" counts as a number, while "-", "." and "1e5"
    // do not.
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    int points = 0, digits = 0;
    for (; i < s.size() && s[i] != ' '; ++i) {
        if (s[i] == '.') {
            if (++points > 1) return false;
        } else if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0;
}

std::string symbol_text(const char *name) {
    std::string raw = name ? name : "";
    // A name that starts with "$1" to "$9" gets one leading backslash and skips the quoting and
    // escaping below.
    if (raw.size() >= 2 && raw[0] == '$' && raw[1] >= '1' && raw[1] <= '9') return "\\" + raw;
    // Quoting changes what needs an escape: a,b becomes a\,b but "a, b" keeps its comma bare
    // inside the quotes.
    bool quote = raw.find(' ') != std::string::npos || looks_like_number(raw);
    std::string out;
    for (char c : raw) {
        bool special = c == '"' || c == ',' || c == ';' || c == '\\';
        // Inside quotes only backslashes and quotes keep their escape.
        if (special && (!quote || c == '"' || c == '\\')) out += '\\';
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string float_text(double f) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%f", f);
    std::string s = buf;
    // 0.5 prints as 0.500000 and is cut to "0.5"; 3 becomes "3.", whose point still tells it from
    // a long.
    if (s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

}  // namespace

std::string midiprefs_folder() {
    std::string base;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !*home) return "";
        base = std::string(home) + "/.config";
        if (!make_folder(base)) return "";
    }
    std::string maker = base + "/Orvane";
    if (!make_folder(maker)) return "";
    std::string folder = maker + "/Rux 5 Preferences Files";
    return make_folder(folder) ? folder : "";
}

std::string midiprefs_text(t_binbuf *b) {
    std::string out;
    long ti = 0, vi = 0;
    t_atom a;
    bool first = true;
    while (binbuf_getatom(b, &ti, &vi, &a) == 0) {
        if (a.a_type == A_NOTHING) break;
        if (a.a_type == A_SEMI) {
            out += ";\r\n";
            first = true;
            continue;
        }
        if (a.a_type == A_COMMA) {
            out += ",";
            continue;
        }
        // The space goes in front of an atom, not after it, so none appears before ";" or "," or
        // at the start of a message.
        if (!first) out += ' ';
        first = false;
        switch (a.a_type) {
        case A_LONG: out += std::to_string(static_cast<long>(a.a_w.w_long)); break;
        case A_FLOAT: out += float_text(a.a_w.w_float); break;
        case A_SYM: out += symbol_text(a.a_w.w_sym ? a.a_w.w_sym->name : ""); break;
        case A_OBJ: out += "(" + std::string(object_classname(a.a_w.w_obj)->name) + ")"; break;
        case A_DOLLAR: out += "$" + std::to_string(static_cast<long>(a.a_w.w_long)); break;
        case A_DOLLSYM: out += "$" + symbol_text(a.a_w.w_sym ? a.a_w.w_sym->name : ""); break;
        default: out += "???"; break;
        }
    }
    return out;
}

long midiprefs_write(t_binbuf *b, const char *name) {
    std::string text = midiprefs_text(b);
    // The binbuf is freed before any check, so the caller must not use it again even when the
    // result is -1.
    freeobject(b);
    std::string folder = midiprefs_folder();
    if (folder.empty() || !name || !*name) return -1;
    std::string target = folder + "/" + name;
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable buffer with a terminating zero.
    std::vector<char> tname(temp.begin(), temp.end());
    tname.push_back(0);
    int fd = ::mkstemp(tname.data());
    if (fd < 0) {
        error("error %d writing %s", errno, name);
        return -1;
    }
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from done; an error leaves done
    // short and ok false.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that a crash does not leave the target name on
    // unwritten content.
    bool ok = done == text.size() && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even when ok is already false.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tname.data(), target.c_str()) != 0) {
        // Posted before the unlink, which could change errno.
        error("error %d writing %s", errno, name);
        ::unlink(tname.data());
        return -1;
    }
    return 0;
}

long midiprefs_read(const char *name) {
    std::string folder = midiprefs_folder();
    if (folder.empty() || !name || !*name) return -1;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) return -1;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::vector<t_atom> atoms;
    std::vector<char> token(32768);
    // p and n are the tokenizer's position in text, so text must stay unchanged until the loop
    // ends.
    char *p = text.data();
    long n = 0;
    t_atom a;
    while (readatom(token.data(), &p, &n, static_cast<long>(text.size()), &a)) atoms.push_back(a);
    t_binbuf *b = binbuf_new();
    if (!b) return -1;
    // Evaluation starts only after the whole file is tokenized. An empty file evaluates nothing
    // and still returns 0.
    if (!atoms.empty() && binbuf_addatoms(b, static_cast<long>(atoms.size()), atoms.data(), true, false) == 0)
        binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
    return 0;
}

}  // namespace rux
