// The documentation search: four queries to the documentation database ("sqlite", a plug-in)
// for a text, written as a page of results in the private temporary folder.
#pragma once

#include <string>

#include "rux_symbol.h"

namespace rux {

// Runs the search and writes "searchresults<n>.html"; true with the page's file:// address.
// Without the database, with a failing query or an unwritable folder nothing is written.
bool docsearch_run(t_symbol *text, std::string &url);
// The number of the last results page (0 before the first).
long docsearch_count();

// The page's pieces, escaped for XHTML: every character of the text and names stands for
// itself.
std::string docsearch_escape(const std::string &text);
// An address with every byte outside the unreserved characters and '/' percent-encoded.
std::string docsearch_percent(const std::string &text);
// The excerpt of a record's content around the first occurrence of the text, with every
// occurrence in it wrapped in <strong>, escaped.
std::string docsearch_excerpt(const std::string &content, const std::string &text);

}  // namespace rux
