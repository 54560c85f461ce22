// The documentation database: the pages and help patchers of the documentation folder, kept in
// one SQLite file and made again when a page is newer than it.
//
// Tables: roles (role_id, rolename: 'vignette', 'tutorial', 'reffile', 'helpfile'), files
// (file_id, filename), objects (object_id, file_id_ext, name) and docs (object_id_ext,
// role_id_ext, doc_content, VALIDITY). docs is a full-text table with the trigram tokenizer
// whose only indexed column is doc_content: LIKE '%text%' is answered from its index, with the
// same matches and case folding as a plain table, and texts under three characters scan.
#pragma once

#include <string>

namespace docdb {

// The database's file for a name: "Orvane/<name>" in $XDG_CACHE_HOME (else ~/.cache); empty
// when there is no such folder and it cannot be made.
std::string cache_file(const std::string &name);

// Makes the database file from the documentation folder when it is missing or older than a
// page, writing it beside and renaming it over the old one. False with a reason on failure.
bool ensure(const std::string &docs, const std::string &file, std::string &why);

// The text of a page without its tags, entities decoded.
std::string page_text(const std::string &xml);
// The title of a page: the "name" attribute of its first title element, or empty.
std::string page_title(const std::string &xml, const char *element);
// The box texts of a patcher document, one a line.
std::string patcher_texts(const std::string &json);

}  // namespace docdb
