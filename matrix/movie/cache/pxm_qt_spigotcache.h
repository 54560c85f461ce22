// The audio cache: the folder where the sound handed to the audio engine is kept as audio
// files, the record file that ties a movie to its audio file, the log "spigot_log.xml" that
// lists the record files by last use, and the purge that deletes the least recently used audio
// files while the cache is larger than its size setting. All of it runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "pxm_object.h"
#include "pxm_xml.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

// The cache folder as a path id: which 0 by the location setting, 1 to 3 that location. 0 for
// location 0 (files beside the movies) and on every failure (posted).
short pxm_qt_spigotcache_getfolder(long which);
// The same as a full name ending without a slash; empty for none.
std::string pxm_qt_spigotcache_folder(long which);
// 0 when a file can be made in the folder the name gives (an existing folder), else
// PXM_ERR_GENERIC. The file made to find out is new, unique and deleted at once.
t_pxm_result pxm_qt_spigotcache_checkwrite(const char *folder);
// Shows the folder in the desktop's file browser.
void pxm_qt_spigotcache_reveal(short path);
// Deletes the files of the cache folder; those that cannot be deleted stay.
void pxm_qt_spigotcache_clear();
// Deletes the next file of a listing of the folder, stepping over as many entries as *failed
// counts (those that could not be deleted before, which a listing gives first): 1 when a file
// was deleted; each entry that cannot be deleted adds 1 to *failed; 0 at the listing's end.
long pxm_qt_spigotcache_deletenext(t_folderiter *listing, int32_t *failed, short folder);
// Deletes the least recently registered audio files listed in the folder's log while the cache
// is larger than the size setting (megabytes; negative: never), and drops log entries whose
// record file is gone.
void pxm_qt_spigotcache_purge(short path);
// Purges the cache folder (or location 1's when there is none) when a size is set.
void pxm_qt_spigotcache_autopurge();
// The record file's full name for the movie: beside the movie when its folder can be written,
// else the requested name's last component in the cache folder (or the default folder), with
// ".xml". Empty when there is no movie path.
std::string pxm_qt_spigotcache_recordname(t_symbol *moviepath, t_symbol *requested);
// Enters the record file in the log as its newest entry (a single entry per file).
void pxm_qt_spigotcache_register(t_symbol *recordpath);
// The text of an element's attribute ("" when it has none), and an attribute set as text (so a
// path with spaces stays one value).
std::string qt_xml_text(t_pxm_xml_element *e, const char *name);
void qt_xml_settext(t_pxm_xml_document *doc, t_pxm_xml_element *e, const char *name, const std::string &value);
// The first element of the tag in the document, or null.
t_pxm_xml_element *qt_xml_first(t_pxm_xml_document *doc, const char *tag);
// The number of purges run so far, for tests.
long pxm_qt_spigotcache_purgecount();

}  // namespace pxm
