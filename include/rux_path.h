/* Paths: every file is named by a folder's path id and a file name (UTF-8) inside it. This
 * header holds the path table, the path lists and the search path, name conversion, file
 * information and dates, copying, renaming and deleting, opening files as t_sysfile handles
 * and folder iteration.
 *
 * Full names are absolute POSIX names ("/dir/file"). Older documents may hold names in other
 * spellings: relative names (":dir:file", "./dir/file", ".\dir\file", relative to the
 * application folder), root names ("\dir\file", "^:dir:file"), names on the support volume
 * ("KQ4:/dir/file") and names on a volume ("C:/dir/file", "\\server\share\file"). In those
 * names '/', ':' and '\' all separate; in an absolute POSIX name only '/' does. Volumes other
 * than the support volume do not exist here, so such names are never found. */
#ifndef RUX_PATH_H
#define RUX_PATH_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_sysfile.h"

RUX_BEGIN_DECLS

/* A folder: 0 the default path, below 0 a slot of the path table, above 0 an open collective. */
typedef short t_pathid;

/* Sizes of name buffers handed to the path functions. */
#define MAX_PATH_CHARS 2048
#define MAX_FILENAME_CHARS 512

/* A record of the path table: the id (0 until entered) and the folder's full name. */
typedef struct t_pathspec {
    short id;
    t_symbol *name;
} t_pathspec;

/* One folder of a path list; walk a list with path_getnext. */
typedef struct t_pathlistnode t_pathlistnode;

/* A folder being iterated. */
typedef struct t_folderiter t_folderiter;

/* File information. */
typedef struct t_fileinfo {
    t_fourcc type;    /* 'fold' for a folder; 0 when no type is known */
    t_fourcc creator; /* left as the caller set it (0 for entries of collectives) */
    int32_t unused;
    int32_t flags;    /* PATH_FILEINFO_FOLDER */
} t_fileinfo;

enum {
    PATH_FILEINFO_ALIAS = 1, /* reserved; never set */
    PATH_FILEINFO_FOLDER = 2
};

/* Spellings of names (path_nameconform). On this platform the native spelling is the slash
 * spelling, so PATH_STYLE_NATIVE and PATH_STYLE_BACKSLASH write what PATH_STYLE_SLASH writes;
 * any other value counts as PATH_STYLE_SLASH. */
typedef enum e_path_style {
    PATH_STYLE_OWN = 0,
    PATH_STYLE_NATIVE = 1,
    PATH_STYLE_COLON = 2,
    PATH_STYLE_SLASH = 3,
    PATH_STYLE_BACKSLASH = 4
} e_path_style;

/* Forms that path_nameconform makes of a name; any other value leaves the form unchanged. */
typedef enum e_path_type {
    PATH_TYPE_ASIS = 0,
    PATH_TYPE_ABSOLUTE = 1,
    PATH_TYPE_RELATIVE = 2,  /* relative to the application folder */
    PATH_TYPE_ROOT = 3,      /* from the root */
    PATH_TYPE_SUPPORT = 4,   /* on the support volume "KQ4" */
    PATH_TYPE_ABSOLUTE2 = 5  /* as PATH_TYPE_ABSOLUTE */
} e_path_type;

/* Access of path_opensysfile. */
enum {
    PATH_READ_PERM = 1,
    PATH_WRITE_PERM = 2,
    PATH_RW_PERM = 3
};

/* Old-style file specification record. */
typedef struct t_fsspec {
    short vrefnum;
    int32_t parid;
    unsigned char name[64]; /* a length byte, then up to 63 characters */
} t_fsspec;

/* The path table and the special folders. */
RUX_API t_pathspec *path_indexlookup(short path);
RUX_API short path_getapppath(void);
RUX_API short path_getsupportpath(void);
RUX_API short path_getdefault(void);
RUX_API void path_setdefault(short path, short recursive);
RUX_API void path_setdefaultsingle(short path);
RUX_API short path_gettempfolder(void);

/* Path lists. The heads are the things of "__pathlist_search__", "__pathlist_startup__",
 * "__pathlist_help__" and "__pathlist_default__". */
RUX_API short path_build(t_pathlistnode **list, short path, short recursive);
RUX_API short path_getnext(t_pathlistnode **list, short *path);
RUX_API short path_addpath(short path, short recursive, long index);
RUX_API short path_addnamed(long kind, const char *fullname, short recursive);
RUX_API short path_removepath(short path);
RUX_API t_pathlistnode **path_removefromlist(t_pathlistnode **list, short rootid);

/* The named search-path table kept for the preferences (kind 0 start-up, 1 search, 3 help). */
RUX_API short path_setprefstring(long kind, long index, t_symbol *path, long recursive, t_symbol *label, long unused);
RUX_API short path_getprefstring(long kind, long index, t_symbol **path);

/* Folders by name: 0 with the id, -1 when not found. */
RUX_API short nameinpath(const char *name, short *path);
RUX_API short path_nameinpath(const char *name, short parent, short *path);
RUX_API short path_sysnameinpath(const char *name, short *path);
RUX_API void path_namefromspec(const t_fsspec *rec, char *name);

/* Names. Buffers for full names hold MAX_PATH_CHARS bytes, for file names MAX_FILENAME_CHARS. */
RUX_API short path_nameconform(const char *src, char *dst, long style, long type);
RUX_API short path_topathname(short path, const char *name, char *dst);
RUX_API short path_topotentialname(short path, const char *name, char *dst, short check);
RUX_API short path_topotentialunicodename(short path, const char *name, unsigned short **wide, long *length, short unused);
RUX_API short path_frompathname(const char *fullname, short *path, char *name);
RUX_API short path_frompotentialpathname(const char *fullname, short *path, char *name);
RUX_API short path_fromunicodepathname(const unsigned short *wide, short *path, char *name, short mustexist);
RUX_API long path_splitnames(const char *fullname, char *folder, char *name);
RUX_API void path_nameaddslash(char *name);
RUX_API short path_nameisrelative(const char *name, short *kind);
RUX_API char path_getseparator(const char *name);
RUX_API short path_tofileurl(char *out, const char *name);
RUX_API short path_nameexists(short path, const char *name);
RUX_API short path_getpath(short path, const char *name, short *subpath);
RUX_API short path_createfolder(short path, const char *name, short *newpath);

/* Information and dates (seconds since 1904-01-01 00:00 UTC). */
RUX_API short path_fileinfo(const char *name, short path, t_fileinfo *info);
RUX_API short path_extendedfileinfo(const char *name, short path, t_fileinfo *info, const t_fourcc *typelist, short numtypes, short sniff);
RUX_API short path_setfileinfo(const char *name, short path, const t_fileinfo *info);
RUX_API short path_getmoddate(short path, uint32_t *date);
RUX_API short path_getfilemoddate(const char *name, short path, uint32_t *date);
RUX_API short path_getfilecreationdate(const char *name, short path, uint32_t *date);

/* Copying, renaming, deleting. */
RUX_API short path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname);
RUX_API short path_copyfolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath);
RUX_API short path_copytotempfile(short path, const char *name, short *temppath, char *tempname);
RUX_API short path_renamefile(const char *name, short path, const char *newname);
RUX_API short path_deletefile(const char *name, short path);
/* Replaces the file dstname with a copy of srcname, both in path (the safe save of writers). */
RUX_API short path_renamebycopy(const char *srcname, const char *dstname, short path, t_fourcc type);

/* Opening and creating files. */
RUX_API short path_opensysfile(const char *name, short path, t_sysfile **file, short perm);
RUX_API short path_createsysfile(const char *name, short path, t_fourcc type, t_sysfile **file);

/* Kinds of named files that readers take whole, each with the largest size that is read. */
enum {
    PATH_KIND_DOCUMENT = 0, /* patchers, presets, settings and other documents: 256 MiB */
    PATH_KIND_TEXT = 1,     /* files shown in a text window: 256 MiB */
    PATH_KIND_PICTURE = 2,  /* pictures: 256 MiB */
    PATH_KIND_SHADER = 3,   /* shader descriptions and program texts: 16 MiB */
    PATH_KIND_MEDIA = 4     /* movies and sounds, read in pieces: any size */
};
/* Opens a file for reading as path_opensysfile does, refusing with an error that names it a
   file that is no plain file (a pipe or device would wait or read for ever) or that is larger
   than any file of its kind. Answers 0, or the platform's error or -1. */
RUX_API short path_openkindsysfile(const char *name, short path, t_sysfile **file, long kind);
/* For readers that open a file themselves: 0 when the file of that full native name may be read
   as that kind (a missing one may: its reader tells), else -1 with the reason told. */
RUX_API short path_mayreadfile(const char *fullname, long kind);
/* For a writer that puts a new file in the place of the one of that native full name (through a
   temporary file and a rename): 0 when it may, with `target` (of `size` bytes; null when not
   wanted) set to the file to replace, a symbolic link followed so that the link keeps pointing at
   the saved file (one that leads nowhere names the file to make); -1, said on the console naming
   the file, when the target is a link that leads round in a loop or through more links than the
   system follows, or exists and is no plain file (a folder, a pipe, a device), which the rename
   would replace. */
RUX_API short path_maywritefile(const char *fullname, char *target, long size);
/* The writer's temporary file: made beside the native full name `target` (in its folder, under a
   hidden name of its own that fits however long the target's name is) and opened for writing in
   `file`, its full name in `temp` (of `size` bytes). 0, or the platform's error number. */
RUX_API short path_createbeside(const char *target, char *temp, long size, t_sysfile **file);
/* Puts the written temporary file `temp` (closed) in the place of `target`: it takes the
   permissions of the file it replaces, and its owner and group where this user may give them
   (where not, without the set-user-id and set-group-id bits, and the new group with no more than
   the old mode gave everyone else), and is renamed over it. 0, or the platform's error number (the target is then as it was and
   `temp` is left to the caller). */
RUX_API short path_replacewith(const char *temp, const char *target);
/* No resource forks here: these answer -1. */
RUX_API short path_openressysfile(const char *name, short path, t_sysfile **file, short perm);
RUX_API short path_openresfile(const char *name, short path);
RUX_API short path_createressysfile(const char *name, short path, t_fourcc type, t_sysfile **file);
RUX_API short path_createresfile(const char *name, short path, t_fourcc type);
RUX_API short path_infoforopensysfile(t_sysfile *file, short *path, char *name);

/* Folder iteration: the entries sorted by name without regard to ASCII case. */
RUX_API t_folderiter *path_openfolder(short path);
RUX_API short path_foldernextfile(t_folderiter *iter, t_fourcc *type, char *name, short flags);
RUX_API void path_closefolder(t_folderiter *iter);

RUX_END_DECLS

#endif
