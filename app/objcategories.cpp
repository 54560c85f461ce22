// The object categories. Both levels are sorted vectors: a new name is found by a binary search
// and inserted, so filling n names costs n log n comparisons and a few moves of pointers.
#include "app/objcategories.h"

#include <algorithm>
#include <cctype>

#include "rux_post.h"

namespace rux {

namespace {

struct Category {
    t_symbol *name;
    std::vector<t_symbol *> names;
};

std::vector<Category> *g_categories = nullptr;

// Byte-wise order of the names in lower case.
bool before(const t_symbol *a, const t_symbol *b) {
    const auto *p = reinterpret_cast<const unsigned char *>(a->name);
    const auto *q = reinterpret_cast<const unsigned char *>(b->name);
    for (;; ++p, ++q) {
        const int x = std::tolower(*p), y = std::tolower(*q);
        if (x != y || !x) return x < y;
    }
}

}  // namespace

void objcategories_add(t_symbol *category, t_symbol *name) {
    if (!category || !name) return;
    if (!g_categories) g_categories = new std::vector<Category>;
    std::vector<Category> &all = *g_categories;
    auto at = std::lower_bound(all.begin(), all.end(), category,
                               [](const Category &c, t_symbol *s) { return before(c.name, s); });
    if (at == all.end() || before(category, at->name)) at = all.insert(at, Category{category, {}});
    std::vector<t_symbol *> &names = at->names;
    names.insert(std::upper_bound(names.begin(), names.end(), name, before), name);
}

void objcategories_post() {
    if (!g_categories) return;
    for (const Category &c : *g_categories) {
        post("cat: %s", c.name->name);
        for (t_symbol *name : c.names) post(" %s", name->name);
    }
}

std::vector<std::pair<t_symbol *, std::vector<t_symbol *>>> objcategories_list() {
    std::vector<std::pair<t_symbol *, std::vector<t_symbol *>>> out;
    if (g_categories)
        for (const Category &c : *g_categories) out.emplace_back(c.name, c.names);
    return out;
}

void objcategories_reset_fortests() {
    if (g_categories) g_categories->clear();
}

}  // namespace rux
