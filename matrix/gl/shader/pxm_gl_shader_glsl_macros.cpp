// A small preprocessor that expands a GLSL text's macros as the driver's would, only to count
// the tokens: definitions in order (a later one replaces an earlier one; conditionals are not
// evaluated, so every branch's definitions count), object- and function-like macros with
// pre-expanded arguments, "#" and "##", rescanning with the tokens that follow, and each
// expansion hiding its own macro. Every token handled costs one step of a budget, so the count
// stops as soon as the text has grown too much, however the macros nest.
#include "matrix/gl/shader/pxm_gl_shader_glsl_macros.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pxm::gl {

namespace {

// Deeper nesting of calls inside arguments than any real program has.
constexpr int kMostArgumentDepth = 64;

using HideSet = std::shared_ptr<const std::vector<int>>;  // sorted macro numbers

struct Token {
    std::string text;
    bool ident = false;
    HideSet hidden;
};

bool hides(const Token &t, int macro) {
    return t.hidden && std::binary_search(t.hidden->begin(), t.hidden->end(), macro);
}

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens of one logical line.
std::vector<Token> tokens_of(const std::string &line, size_t from = 0) {
    std::vector<Token> out;
    size_t i = from;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ident = false;
        if (ident_start(c)) {
            while (j < line.size() && ident_char(line[j])) ++j;
            ident = true;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))) {
            while (j < line.size() && (ident_char(line[j]) || line[j] == '.' ||
                                       ((line[j] == '+' || line[j] == '-') && std::strchr("eEpP", line[j - 1]))))
                ++j;
        } else if (c == '#' && j < line.size() && line[j] == '#') {
            ++j;
        }
        out.push_back({line.substr(i, j - i), ident, nullptr});
        i = j;
    }
    return out;
}

struct Macro {
    int number = 0;
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

class Expander {
public:
    explicit Expander(size_t budget) : budget_(budget) {}

    // Expands the tokens with the macros defined so far; false once the budget is spent.
    bool run(std::deque<Token> in, std::vector<Token> *out, int depth = 0) {
        if (depth > kMostArgumentDepth) return spent();
        while (!in.empty()) {
            if (!step()) return false;
            Token t = std::move(in.front());
            in.pop_front();
            auto m = t.ident ? macros_.find(t.text) : macros_.end();
            if (m == macros_.end() || hides(t, m->second.number)) {
                if (out) out->push_back(std::move(t));
                continue;
            }
            const Macro &macro = m->second;
            const HideSet hidden = with(t.hidden, macro.number);
            std::vector<Token> replaced;
            if (!macro.function) {
                replaced = macro.body;
            } else {
                std::vector<std::vector<Token>> args;
                if (in.empty() || in.front().text != "(" || !take_arguments(in, &args)) {
                    if (out) out->push_back(std::move(t));
                    continue;
                }
                if (!substitute(macro, args, &replaced, depth)) return false;
            }
            paste(&replaced);
            for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
                it->hidden = hidden;
                in.push_front(std::move(*it));
            }
        }
        return true;
    }

    void define(const std::string &line, size_t after_define) {
        size_t i = after_define;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && ident_char(line[j])) ++j;
        if (j == i) return;
        Macro m;
        const std::string name = line.substr(i, j - i);
        if (j < line.size() && line[j] == '(') {
            m.function = true;
            const size_t close = line.find(')', j);
            if (close == std::string::npos) return;
            for (const Token &p : tokens_of(line.substr(j + 1, close - j - 1)))
                if (p.ident) m.params.push_back(p.text);
            j = close + 1;
        }
        m.body = tokens_of(line, j);
        m.number = ++defined_;
        macros_[name] = std::move(m);
    }
    void undefine(const std::string &name) { macros_.erase(name); }
    bool spent() {
        budget_ = 0;
        return false;
    }

private:
    // The hide set with one more macro; each such set is made once and shared.
    HideSet with(const HideSet &set, int macro) {
        HideSet &known = sets_[{set.get(), macro}];
        if (!known) {
            auto out = std::make_shared<std::vector<int>>(set ? *set : std::vector<int>{});
            out->insert(std::lower_bound(out->begin(), out->end(), macro), macro);
            known = std::move(out);
        }
        return known;
    }

    bool step() {
        if (budget_ == 0) return false;
        --budget_;
        return true;
    }

    // The arguments of a call whose "(" is next; false when the text ends before its ")".
    static bool take_arguments(std::deque<Token> &in, std::vector<std::vector<Token>> *args) {
        int level = 0;
        size_t n = 0;
        std::vector<std::vector<Token>> found(1);
        for (; n < in.size(); ++n) {
            const std::string &s = in[n].text;
            if (s == "(" && level++ == 0) continue;
            if (s == ")" && --level == 0) break;
            if (s == "," && level == 1) found.emplace_back();
            else found.back().push_back(in[n]);
        }
        if (n == in.size()) return false;
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n + 1));
        *args = std::move(found);
        return true;
    }

    // The body with each parameter replaced: by its expanded argument, or as written next to
    // "#" and "##".
    bool substitute(const Macro &m, const std::vector<std::vector<Token>> &args, std::vector<Token> *out, int depth) {
        const std::vector<Token> &b = m.body;
        std::unordered_map<size_t, std::vector<Token>> expanded;
        for (size_t i = 0; i < b.size(); ++i) {
            if (!step()) return false;
            const auto p = b[i].ident ? std::find(m.params.begin(), m.params.end(), b[i].text) : m.params.end();
            if (p == m.params.end()) {
                out->push_back(b[i]);
                continue;
            }
            const auto k = static_cast<size_t>(p - m.params.begin());
            static const std::vector<Token> none;
            const std::vector<Token> &arg = k < args.size() ? args[k] : none;
            const bool stringified = i > 0 && b[i - 1].text == "#";
            const bool pasted = (i > 0 && b[i - 1].text == "##") || (i + 1 < b.size() && b[i + 1].text == "##");
            if (stringified) {
                out->back() = {"\"\"", false, nullptr};
                continue;
            }
            if (pasted) {
                out->insert(out->end(), arg.begin(), arg.end());
                continue;
            }
            auto e = expanded.find(k);
            if (e == expanded.end()) {
                std::vector<Token> result;
                if (!run(std::deque<Token>(arg.begin(), arg.end()), &result, depth + 1)) return false;
                e = expanded.emplace(k, std::move(result)).first;
            }
            for (const Token &t : e->second) {
                if (!step()) return false;
                out->push_back(t);
            }
        }
        return true;
    }

    // Joins the tokens on each side of "##" into one.
    static void paste(std::vector<Token> *r) {
        for (size_t i = 0; i < r->size(); ++i) {
            if ((*r)[i].text != "##") continue;
            if (i == 0 || i + 1 >= r->size()) {
                r->erase(r->begin() + static_cast<std::ptrdiff_t>(i));
                --i;
                continue;
            }
            Token joined{(*r)[i - 1].text + (*r)[i + 1].text, false, nullptr};
            joined.ident = ident_start(joined.text[0]);
            (*r)[i - 1] = std::move(joined);
            r->erase(r->begin() + static_cast<std::ptrdiff_t>(i), r->begin() + static_cast<std::ptrdiff_t>(i + 2));
            --i;
        }
    }

    std::unordered_map<std::string, Macro> macros_;
    std::map<std::pair<const void *, int>, HideSet> sets_;
    int defined_ = 0;
    size_t budget_;
};

// The text with comments blanked and continued lines joined, split into logical lines.
std::vector<std::string> logical_lines(const char *text, size_t length) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < length && text[i + 1] == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            while (i + 1 < length && text[i + 1] != '\n') ++i;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            lines.back() += ' ';
            for (i += 2; i + 1 < length && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') lines.emplace_back();
            ++i;
        } else if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

}  // namespace

bool pxm_gl_shader_glsl_expansion_fits(const char *text, size_t length, size_t most) {
    if (!text) return true;
    const std::vector<std::string> lines = logical_lines(text, length);
    // The tokens of the text outside definitions, and the steps its expansion may take: each
    // token handled, whether it ends in the output or is replaced, is a step.
    size_t own = 0;
    for (const std::string &line : lines) {
        const size_t hash = line.find_first_not_of(" \t\r\f\v");
        if (hash == std::string::npos) continue;
        if (line[hash] != '#') own += tokens_of(line).size();
        else if (line.compare(hash + 1, 2, "if") == 0 || line.compare(hash + 1, 4, "elif") == 0) own += tokens_of(line, hash + 1).size();
    }
    Expander x(4 * (own + most));
    std::deque<Token> pending;
    size_t produced = 0;
    auto flush = [&] {
        std::vector<Token> out;
        const bool ok = x.run(std::move(pending), &out);
        pending.clear();
        produced += out.size();
        return ok && produced <= own + most;
    };
    for (const std::string &line : lines) {
        const size_t hash = line.find_first_not_of(" \t\r\f\v");
        if (hash == std::string::npos || line[hash] != '#') {
            for (Token &t : tokens_of(line)) pending.push_back(std::move(t));
            continue;
        }
        if (!flush()) return false;
        std::vector<Token> words = tokens_of(line, hash + 1);
        if (words.empty()) continue;
        const std::string &what = words.front().text;
        if (what == "define") {
            x.define(line, line.find("define", hash) + 6);
        } else if (what == "undef" && words.size() > 1) {
            x.undefine(words[1].text);
        } else if (what == "if" || what == "elif") {
            pending.assign(words.begin() + 1, words.end());
            if (!flush()) return false;
        }
    }
    return flush();
}

}  // namespace pxm::gl
