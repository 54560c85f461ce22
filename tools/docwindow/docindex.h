// The documentation index: for each folder|subfolder of the documentation folder, its pages in
// title order with their titles and the patches they name. The related-pages menu and the
// page-to-patch lookup of the documentation window read it.
#pragma once

#include <string>
#include <vector>

#include "rux_symbol.h"

namespace rux {

struct t_docpage {
    t_symbol *name;   // the file name without the suffix
    t_symbol *title;  // null when the page could not be read or names none
    t_symbol *patch;  // null when the page names none
};

struct t_doclist {
    std::vector<t_docpage> pages;
    t_symbol *suffix = nullptr;
    bool haspatch = false;   // some page names a patch
    bool reference = false;  // a reference folder: every page has a help patcher
};

// Builds the index from a documentation folder (a full name); the previous index goes. An empty
// name or a missing folder leaves the index empty.
void docindex_build(const std::string &docs);
// Whether some folder gave pages.
bool docindex_exists();
// The list stored under the key, or null.
const t_doclist *docindex_find(t_symbol *key);

// The key of a page address: "folder|subfolder" of an address ending in
// .../folder/subfolder/page.xml, or null when it is not such an address.
t_symbol *docindex_key(const std::string &url);
// The name of the patch that belongs to the page at the address, or null.
t_symbol *docindex_patch(const std::string &url);
// The address of the page's online version, or empty when the address is no page of the
// documentation folder.
std::string docindex_onlineurl(const std::string &url);

// What a page's first 2047 bytes tell: its title (the "name" of the title element, null
// without), whether that element is private, and the patch it names (null without).
struct t_docheader {
    t_symbol *title = nullptr;
    t_symbol *patch = nullptr;
    bool isprivate = false;
};
t_docheader docindex_readheader(const std::string &text, const char *titleelement, const char *patchelement);
// The order of pages: untitled first, "Word 2: ..." before "Word 10: ...", else bytewise.
bool docindex_before(const t_docpage &a, const t_docpage &b);

}  // namespace rux
