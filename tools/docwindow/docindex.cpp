// The documentation index: the pages of the documentation folders, read once at start.
#include "tools/docwindow/docindex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

namespace fs = std::filesystem;

namespace rux {

namespace {

// The online documentation mirrors the folder "docs" below this address.
const char kOnlineBase[] = "https://docs.orvane.example/rux";

// One documentation folder to index. The element names are looked for as plain text in the head of
// each page.
struct Folder {
    const char *folder;
    const char *subfolder;
    const char *suffix;
    const char *title;  // element that carries the title, or null
    const char *patch;  // element that names the patch, or null
    bool reference;
};

// The first two columns also form the index key, such as "refpages|rux-ref", so each pair may
// appear only once.
const Folder kFolders[] = {
    {"vignettes", "intro", ".ruxvig.xml", "vignette", nullptr, false},
    {"vignettes", "core", ".ruxvig.xml", "vignette", nullptr, false},
    {"refpages", "pxm-ref", ".ruxref.xml", "kq4object", nullptr, true},
    {"refpages", "rux-ref", ".ruxref.xml", "kq4object", nullptr, true},
    {"refpages", "brool-ref", ".ruxref.xml", "kq4object", nullptr, true},
    {"tutorials", "rux-tut", ".ruxtut.xml", "chapter", "openfile", false},
    {"tutorials", "brool-tut", ".ruxtut.xml", "chapter", "openfile", false},
    {"tutorials", "pxm-tut", ".ruxtut.xml", "chapter", "openfile", false},
};

// Made on first use and never deleted, so it can still be read while other statics are torn down
// at exit. Keys compare by pointer, which works because gensym gives the same symbol for the same
// text.
std::unordered_map<t_symbol *, t_doclist> &index() {
    static auto *m = new std::unordered_map<t_symbol *, t_doclist>;
    return *m;
}

// One pass, and decoded text is not looked at again: "&amp;lt;" becomes "&lt;" and not "<". An
// ampersand that starts none of the four entities is copied as it is.
std::string decode(const std::string &s) {
    static const struct {
        const char *entity;
        char c;
    } entities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (const auto &e : entities)
                if (s.compare(i, std::strlen(e.entity), e.entity) == 0) {
                    out += e.c;
                    i += std::strlen(e.entity);
                    done = true;
                    break;
                }
        if (!done) out += s[i++];
    }
    return out;
}

// The quoted value of the word `attr` inside the tag that starts with the first `element` of
// the text; false when the text ends before any part of it.
bool find_attr(const std::string &text, const char *element, const char *attr, std::string &value) {
    const size_t at = text.find(element);
    if (at == std::string::npos) return false;
    // If the tag's end lies beyond the text that was read, there is no limit to test against and
    // the search runs to the end of the text.
    const size_t close = text.find('>', at);
    const size_t word = text.find(attr, at + std::strlen(element));
    if (word == std::string::npos || (close != std::string::npos && word > close)) return false;
    const size_t open = text.find('"', word);
    if (open == std::string::npos || (close != std::string::npos && open > close)) return false;
    const size_t end = text.find('"', open + 1);
    if (end == std::string::npos) return false;
    value = text.substr(open + 1, end - open - 1);
    return true;
}

// "Word 12" at the end of the text before the colon: the words and the number.
bool numbered(const std::string &title, std::string &words, long &number) {
    // For "Tutorial 10: Sound" the scan goes back from the colon over the digits and finds a space
    // before them, giving "Tutorial" and 10. A title with no number there, or with nothing before
    // the number, is refused.
    const size_t colon = title.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    size_t digits = colon;
    while (digits > 0 && title[digits - 1] >= '0' && title[digits - 1] <= '9') --digits;
    if (digits == colon || digits == 0 || title[digits - 1] != ' ') return false;
    // Nine digits at most, so the number fits a long even where that has 32 bits.
    if (colon - digits > 9) return false;
    words = title.substr(0, digits - 1);
    number = std::strtol(title.c_str() + digits, nullptr, 10);
    return true;
}

void add_folder(const fs::path &docs, const Folder &f) {
    const fs::path folder = docs / f.folder / f.subfolder;
    std::error_code ec;
    // A folder that is not installed is skipped without an error.
    if (!fs::is_directory(folder, ec)) return;
    t_doclist list;
    list.suffix = gensym(f.suffix);
    list.reference = f.reference;
    // The error code forms end the loop when the directory cannot be read further, instead of
    // throwing; pages found so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const size_t at = file.find(f.suffix);
        if (at == std::string::npos) continue;
        t_docpage page{gensym(file.substr(0, at).c_str()), nullptr, nullptr};
        if (!f.title && !f.patch) {
            page.title = page.name;
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            if (in) {
                char buffer[2048];
                in.read(buffer, sizeof(buffer));
                // Only the first 2,047 bytes of a page are searched, which keeps the start quick
                // but means the title and patch must stand near the top. For a shorter file gcount
                // gives the real length.
                const std::string text(buffer, static_cast<size_t>(std::min<std::streamsize>(in.gcount(), 2047)));
                const t_docheader h = docindex_readheader(text, f.title ? f.title : "", f.patch ? f.patch : "");
                // Private pages are left out altogether. A page whose file cannot be opened is
                // still listed, without a title.
                if (h.isprivate) continue;
                page.title = h.title;
                page.patch = h.patch;
                if (h.patch) list.haspatch = true;
            }
        }
        list.pages.push_back(page);
    }
    // A folder without pages gets no entry, so docindex_exists stays false when nothing was found.
    if (list.pages.empty()) return;
    std::stable_sort(list.pages.begin(), list.pages.end(), docindex_before);
    const std::string key = std::string(f.folder) + "|" + f.subfolder;
    index()[gensym(key.c_str())] = std::move(list);
}

// The file name of an address: the text after its last '/'.
std::string leaf(const std::string &url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

}  // namespace

// Fields that are not found keep their initial values. The private flag is read as a number, so
// "1" sets it, while "0" and a word such as "yes" do not.
t_docheader docindex_readheader(const std::string &text, const char *titleelement, const char *patchelement) {
    t_docheader h;
    std::string value;
    if (titleelement && *titleelement) {
        if (find_attr(text, titleelement, "name", value)) h.title = gensym(decode(value).c_str());
        std::string flag;
        if (find_attr(text, titleelement, "private", flag)) h.isprivate = std::strtol(flag.c_str(), nullptr, 10) != 0;
    }
    if (patchelement && *patchelement && find_attr(text, patchelement, "name", value))
        h.patch = gensym(decode(value).c_str());
    return h;
}

bool docindex_before(const t_docpage &a, const t_docpage &b) {
    // Pages without a title come before those with one, and two without a title count as equal, so
    // the stable sort leaves them in the order they were read.
    if (!a.title || !b.title) return !a.title && b.title;
    const std::string ta = a.title->name, tb = b.title->name;
    std::string wa, wb;
    long na = 0, nb = 0;
    // Puts "Tutorial 2: ..." before "Tutorial 10: ...", which a plain text comparison would
    // reverse. It applies only when the words match and the numbers differ.
    if (numbered(ta, wa, na) && numbered(tb, wb, nb) && wa == wb && na != nb) return na < nb;
    return std::strcmp(ta.c_str(), tb.c_str()) < 0;  // strcmp compares as unsigned characters
}

void docindex_build(const std::string &docs) {
    // Cleared even for an empty path, so a rebuild drops the old pages. Pointers from
    // docindex_find do not outlive this.
    index().clear();
    if (docs.empty()) return;
    for (const Folder &f : kFolders) add_folder(docs, f);
}

bool docindex_exists() { return !index().empty(); }

const t_doclist *docindex_find(t_symbol *key) {
    if (!key) return nullptr;
    const auto it = index().find(key);
    return it == index().end() ? nullptr : &it->second;
}

// Takes the two folder names just above the page: "/docs/refpages/rux-ref/foo.ruxref.xml" gives
// "refpages|rux-ref", the form add_folder stores. A slash is required before the first of them, so
// "refpages/rux-ref/foo.ruxref.xml" alone gives null.
t_symbol *docindex_key(const std::string &url) {
    if (url.find(".xml") == std::string::npos) return nullptr;
    const size_t page = url.rfind('/');
    if (page == std::string::npos || page == 0) return nullptr;
    const size_t sub = url.rfind('/', page - 1);
    if (sub == std::string::npos || sub == 0) return nullptr;
    const size_t folder = url.rfind('/', sub - 1);
    if (folder == std::string::npos) return nullptr;
    const std::string f = url.substr(folder + 1, sub - folder - 1), s = url.substr(sub + 1, page - sub - 1);
    if (f.empty() || s.empty()) return nullptr;
    return gensym((f + "|" + s).c_str());
}

t_symbol *docindex_patch(const std::string &url) {
    // An address that yields no key is passed on as null, which docindex_find accepts.
    const t_doclist *list = docindex_find(docindex_key(url));
    if (!list) return nullptr;
    const std::string file = leaf(url);
    // For reference pages the name is built from the address alone; neither the page nor the help
    // patcher is checked for existence.
    if (list->reference) {
        // foo.ruxref.xml: the help patcher foo.ruxhelp
        const size_t last = file.rfind('.');
        const size_t before = last == std::string::npos || last == 0 ? std::string::npos : file.rfind('.', last - 1);
        if (before == std::string::npos || before == 0) return nullptr;
        return gensym((file.substr(0, before) + ".ruxhelp").c_str());
    }
    // Spares the search through the pages when none of them names a patch.
    if (!list->haspatch) return nullptr;
    const std::string name = file.substr(0, file.find('.'));
    for (const t_docpage &p : list->pages)
        if (p.patch && name == p.name->name) return p.patch;
    return nullptr;
}

std::string docindex_onlineurl(const std::string &url) {
    if (url.find("file://") == std::string::npos) return {};
    // The last folder named "docs": one of the same letters higher up does not count.
    const size_t docs = url.rfind("/docs/");
    if (docs == std::string::npos) return {};
    // Skips five characters of "/docs/" and keeps the last slash, so the rest can be joined
    // straight to the base. "/refpages/rux-ref/foo.ruxref.xml" loses ".xml", then ".ruxref", and
    // ends as "/refpages/rux-ref/foo.html" below it.
    std::string rest = url.substr(docs + 5);
    const size_t xml = rest.find(".xml");
    if (xml != std::string::npos) rest.erase(xml);
    const size_t dot = rest.rfind('.');
    // Only a dot after the last slash counts, so a dot in a folder name does not cut the path
    // short.
    if (dot != std::string::npos && dot > rest.rfind('/')) rest.erase(dot);
    return kOnlineBase + rest + ".html";
}

}  // namespace rux
