// The "sqlite" class: a database made with "@db <name>" that runs one statement at a time with
// bound values ("execstring_safe") and answers result objects ("numrecords", "nextrecord").
// The database "__rux5db__" is the documentation database, made from the documentation folder
// when first used.
#pragma once

#include <string>

namespace ruxsqlite {

// Registers "sqlite" and "sqlresult" in "nobox" (once).
void initclasses();
// Where the documentation database comes from and goes (tests; empty names restore the
// documentation folder of the program and the user's cache folder).
void setsource(const std::string &docs, const std::string &file);

}  // namespace ruxsqlite
