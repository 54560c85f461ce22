// The control object "rux": its class with every message in the order the class enters them,
// the seven attributes it keeps itself, the built-in preferences as class attributes, and the
// one instance, bound to "rux" and registered so that other objects can attach to it.
#include "rux_control.h"

#include <cstddef>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_utils.h"
#include "app/objmaker.h"
#include "rux_control_methods.h"
#include "kernel/objects/class_method_records.h"
#include "kernel/messages/dll.h"
#include "kernel/objects/object_internal.h"
#include "system/preferences/preferences.h"

namespace {

using rux::t_rux;
namespace ctl = rux::ctl;

// Null until rux_initclass has built and registered the whole class. rux_init reads it twice: at
// entry as the sign that set-up has already run, and after rux_initclass as the sign that it
// succeeded. rux_new allocates from it, so no instance can be made before it is set.
t_class *g_class = nullptr;
// Kept outside the instance, so it can be read and set before rux_init has made the object or when
// that failed.
int32_t g_sleepinterval = 2;

// The handlers have different parameter lists, and the cast brings them all to the one pointer
// type the class calls take. It also silences the compiler, so nothing but care keeps a row's type
// codes in step with its handler's real parameters.
#define M(f) reinterpret_cast<t_method>(f)

// One entry of the message table: selector, handler, argument type codes, and whether it
// belongs to the public reference.
struct Entry {
    // The selector is also the key by which mark finds the message again, so the spelling used for
    // class_addmethod and for the mark comes from this one field.
    const char *name;
    // Several selectors may share a handler: "open" and "jopen" both lead to ctl::open, and many
    // rows lead to ctl::accept.
    t_method fn;
    // Slots a row leaves out are zero by aggregate initialisation, and a zero ends the list. The
    // longest rows, such as "boxcolor", fill five of the seven. A handler with more than seven
    // typed arguments needs a larger array and a longer call in add_messages.
    short types[7];
    // With 1 the message gets an "undocumented" attribute of 0. With 0 it keeps what the sticky
    // attribute in add_messages gives it.
    bool documented;
};

// The messages, in the order the class enters them. The file-lookup switches of the settings
// files ("searchformissingfiles", "usesearchpath", "cantclosetoplevelpatchers") come last but one.
const Entry kMessages[] = {
    {"debug", M(ctl::debug), {A_DEFLONG}, 1},
    {"set", M(ctl::set), {A_FLOAT}, 0},
    {"v2", M(ctl::accept), {}, 0},
    {"int", M(ctl::accept), {A_LONG}, 0},
    {"stop", M(ctl::accept), {A_DEFLONG}, 0},
    {"bpatcher", M(ctl::accept), {A_LONG}, 0},
    {"counter", M(ctl::counter), {}, 0},
    {"goto", M(ctl::goto_date), {A_LONG, A_LONG, A_LONG}, 0},
    {"reset", M(ctl::reset), {}, 0},
    {"size", M(ctl::size), {}, 1},
    {"preempt", M(ctl::preempt), {A_LONG}, 1},
    {"checkpreempt", M(ctl::checkpreempt), {A_SYM}, 1},
    {"pupdate", M(ctl::movecursor), {A_LONG, A_LONG}, 1},
    {"quitnow", M(ctl::quitnow), {A_GIMME}, 0},
    {"quit", M(ctl::quit), {A_GIMME}, 1},
    {"clean", M(ctl::clean), {}, 1},
    {"write", M(ctl::accept), {A_LONG}, 0},
    {"start", M(ctl::accept), {}, 0},
    {"granularity", M(ctl::accept), {A_LONG}, 0},
    {"interval", M(ctl::interval), {A_FLOAT}, 1},
    {"sendinterval", M(ctl::sendinterval), {A_SYM}, 1},
    {"getversion", M(ctl::getversion), {A_SYM}, 1},
    {"hidemenubar", M(ctl::accept), {}, 1},
    {"showmenubar", M(ctl::accept), {A_GIMME}, 1},
    {"ruxinwmenu", M(ctl::ruxinwmenu), {A_LONG}, 1},
    {"takedump", M(ctl::takedump), {}, 0},
    {"paths", M(ctl::paths), {}, 1},
    {"externs", M(ctl::externs), {}, 1},
    {"modifiers", M(ctl::accept), {A_LONG}, 0},
    {"enabledspstatus", M(ctl::accept), {}, 0},
    {"boxcolor", M(ctl::boxcolor), {A_LONG, A_LONG, A_LONG, A_LONG, A_LONG}, 0},
    {"getboxcolor", M(ctl::getboxcolor), {A_LONG, A_SYM}, 0},
    {"refresh", M(ctl::refresh), {}, 1},
    {"setcontext", M(utils_setcontext), {A_LONG}, 0},
    {"usecontext", M(ctl::usecontext), {A_LONG}, 0},
    {"pathtest", M(ctl::pathtest), {A_DEFSYM, A_DEFLONG}, 0},
    {"sendapppath", M(ctl::sendapppath), {A_SYM}, 1},
    {"midilist", M(ctl::midilist), {}, 0},
    {"setsleep", M(ctl::setsleep), {A_LONG}, 1},
    {"getsleep", M(ctl::getsleep), {A_SYM}, 1},
    {"seteventinterval", M(ctl::seteventinterval), {A_LONG}, 1},
    {"geteventinterval", M(ctl::geteventinterval), {A_SYM}, 1},
    {"setslop", M(ctl::setslop), {A_FLOAT}, 1},
    {"getslop", M(ctl::getslop), {A_SYM}, 1},
    {"setpollthrottle", M(ctl::setpollthrottle), {A_LONG}, 1},
    {"getpollthrottle", M(ctl::getpollthrottle), {A_SYM}, 1},
    {"setqueuethrottle", M(ctl::setqueuethrottle), {A_LONG}, 1},
    {"getqueuethrottle", M(ctl::getqueuethrottle), {A_SYM}, 1},
    {"objectfile", M(ctl::objectfile), {A_SYM, A_SYM, A_DEFSYM}, 1},
    {"fileformat", M(ctl::fileformat), {A_GIMME}, 1},
    {"midi", M(ctl::midi), {A_GIMME}, 1},
    {"setoption", M(ctl::setoption), {A_GIMME}, 0},
    {"system", M(ctl::system), {A_GIMME}, 1},
    {"getsystem", M(ctl::getsystem), {A_SYM}, 1},
    {"runtime", M(ctl::runtime), {A_GIMME}, 1},
    {"getruntime", M(ctl::getruntime), {A_SYM}, 1},
    {"setruxwindowsize", M(ctl::accept), {A_LONG, A_LONG, A_LONG, A_LONG}, 0},
    {"setfinderwindowsize", M(ctl::accept), {A_LONG, A_LONG, A_LONG, A_LONG}, 0},
    {"setcollwindowsize", M(ctl::accept), {A_LONG, A_LONG, A_LONG, A_LONG}, 0},
    {"setsearchpath", M(ctl::setsearchpath), {A_GIMME}, 0},
    {"setsearchpath_nonrecursive", M(ctl::setsearchpath_nonrecursive), {A_GIMME}, 0},
    {"sethelppath", M(ctl::sethelppath), {A_DEFSYM}, 0},
    {"setactionpath", M(ctl::accept), {A_DEFSYM}, 0},
    {"definesniffer", M(ctl::definesniffer), {A_GIMME}, 0},
    {"macsmartquotes", M(ctl::accept), {A_LONG}, 0},
    {"fontmap", M(ctl::fontmap), {A_SYM, A_SYM}, 0},
    {"genericfontmap", M(ctl::genericfontmap), {A_SYM, A_SYM}, 0},
    {"savefontmap", M(ctl::savefontmap), {A_SYM, A_SYM}, 0},
    {"genericsavefontmap", M(ctl::genericsavefontmap), {A_SYM, A_SYM}, 0},
    {"fontinfo", M(ctl::fontinfo), {A_LONG, A_SYM}, 0},
    {"fontinfomake", M(ctl::accept), {A_SYM}, 0},
    {"fontinfomakecode", M(ctl::accept), {A_SYM}, 0},
    {"oblist", M(ctl::oblist), {A_SYM, A_SYM, A_DEFSYM}, 0},
    {"findertest", M(ctl::findertest), {}, 0},
    {"printsymvalue", M(ctl::printsymvalue), {A_SYM}, 0},
    {"notypeinfo", M(ctl::accept), {A_LONG}, 1},
    {"timerstats", M(ctl::accept), {}, 0},
    {"launchbrowser", M(ctl::launchbrowser), {A_GIMME}, 1},
    {"htmlref", M(ctl::htmlref), {A_GIMME}, 1},
    {"launch_browser", M(ctl::launchbrowser), {A_GIMME}, 0},
    {"html_ref", M(ctl::htmlref), {A_GIMME}, 0},
    {"refreshrate", M(ctl::refreshrate), {A_FLOAT}, 1},
    {"getrefreshrate", M(ctl::getrefreshrate), {A_SYM}, 1},
    {"enablerefresh", M(ctl::enablerefresh), {A_LONG}, 1},
    {"getenablerefresh", M(ctl::getenablerefresh), {A_SYM}, 1},
    {"setdefaultpatcherwidth", M(ctl::setdefaultpatcherwidth), {A_LONG}, 1},
    {"getdefaultpatcherwidth", M(ctl::getdefaultpatcherwidth), {A_SYM}, 1},
    {"setdefaultpatcherheight", M(ctl::setdefaultpatcherheight), {A_LONG}, 1},
    {"getdefaultpatcherheight", M(ctl::getdefaultpatcherheight), {A_SYM}, 1},
    {"setencrypt", M(ctl::accept), {A_SYM, A_DEFSYM}, 0},
    {"hidecursor", M(ctl::hidecursor), {}, 1},
    {"showcursor", M(ctl::showcursor), {}, 1},
    {"movecursor", M(ctl::movecursor), {A_DEFLONG, A_DEFLONG}, 0},
    {"portenforce", M(ctl::portenforce), {A_LONG}, 0},
    {"crash", M(ctl::accept), {}, 0},
    {"debugbreak", M(ctl::debugbreak), {}, 0},
    {"openfile", M(ctl::openfile), {A_SYM, A_SYM}, 1},
    {"openfilefront", M(ctl::openfilefront), {A_SYM, A_SYM}, 0},
    {"tinge", M(ctl::tinge), {A_GIMME}, 0},
    {"showtinge", M(ctl::showtinge), {A_GIMME}, 0},
    {"notify", M(ctl::notify), {A_CANT}, 0},
    {"exportimage", M(ctl::exportimage), {A_GIMME}, 0},
    {"closefile", M(ctl::closefile), {A_SYM}, 1},
    {"buildcollective", M(ctl::accept), {A_SYM, A_DEFSYM}, 1},
    {"shortcut", M(ctl::accept), {A_GIMME}, 0},
    {"setfloatruxwindow", M(ctl::accept), {A_LONG}, 0},
    {"getfloatruxwindow", M(ctl::accept), {A_SYM}, 0},
    {"setmirrortoconsole", M(ctl::setmirrortoconsole), {A_LONG}, 0},
    {"getmirrortoconsole", M(ctl::getmirrortoconsole), {A_SYM}, 0},
    {"within_freeobject", M(ctl::within_freeobject), {A_CANT}, 0},
    {"autoboxedit", M(ctl::autoboxedit_patching), {A_LONG}, 0},
    {"autoboxedit_patching", M(ctl::autoboxedit_patching), {A_LONG}, 0},
    {"autoboxedit_presentation", M(ctl::autoboxedit_presentation), {A_LONG}, 0},
    {"selecttextonclick_patching", M(ctl::selecttextonclick_patching), {A_LONG}, 0},
    {"selecttextonclick_presentation", M(ctl::selecttextonclick_presentation), {A_LONG}, 0},
    {"getautoboxedit", M(ctl::getautoboxedit_patching), {A_SYM}, 0},
    {"getautoboxedit_patching", M(ctl::getautoboxedit_patching), {A_SYM}, 0},
    {"getautoboxedit_presentation", M(ctl::getautoboxedit_presentation), {A_SYM}, 0},
    {"getselecttextonclick_patching", M(ctl::getselecttextonclick_patching), {A_SYM}, 0},
    {"getselecttextonclick_presentation", M(ctl::getselecttextonclick_presentation), {A_SYM}, 0},
    {"fixwidthratio", M(ctl::fixwidthratio), {A_FLOAT}, 1},
    {"getfixwidthratio", M(ctl::getfixwidthratio), {A_SYM}, 1},
    {"importfontscale", M(ctl::accept), {A_FLOAT}, 0},
    {"getimportfontscale", M(ctl::getimportfontscale), {A_SYM}, 0},
    {"useslowbutcompletesearching", M(ctl::useslowbutcompletesearching), {A_LONG}, 0},
    {"sortpatcherdictonsave", M(ctl::accept), {A_LONG}, 0},
    {"setdlgtofilepath", M(ctl::setdlgtofilepath), {A_LONG}, 0},
    {"getsetdlgtofilepath", M(ctl::getsetdlgtofilepath), {A_SYM}, 0},
    {"setdialogpath", M(ctl::setdialogpath), {A_SYM, A_SYM}, 0},
    {"enablepathcache", M(ctl::accept), {A_LONG}, 1},
    {"getenablepathcache", M(ctl::getenablepathcache), {A_SYM}, 1},
    {"recentfile", M(ctl::recentfile), {A_SYM, A_SYM, A_DEFLONG}, 0},
    {"updatepath", M(ctl::accept), {A_SYM}, 0},
    {"dumpxpcolls", M(ctl::dumpxpcolls), {A_LONG}, 0},
    {"flange", M(ctl::accept), {}, 0},
    {"formats", M(ctl::formats), {}, 0},
    {"test2floats", M(ctl::test2floats), {A_FLOAT, A_FLOAT}, 0},
    {"test3floats", M(ctl::test3floats), {A_FLOAT, A_FLOAT, A_FLOAT}, 0},
    {"test4floats", M(ctl::test4floats), {A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT}, 0},
    {"test5floats", M(ctl::test5floats), {A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT}, 0},
    {"newpatcher", M(ctl::newpatcher), {A_GIMME}, 0},
    {"newjpatcher", M(ctl::newpatcher), {A_GIMME}, 0},
    {"newtable", M(ctl::accept), {A_GIMME}, 0},
    {"newtimeline", M(ctl::accept), {A_GIMME}, 0},
    {"template", M(ctl::accept), {A_GIMME}, 0},
    {"runtime_newtext", M(ctl::newtext), {A_GIMME}, 0},
    {"newtext", M(ctl::newtext), {A_GIMME}, 0},
    {"about", M(ctl::about), {A_GIMME}, 0},
    {"newfromclipboard", M(ctl::accept), {A_GIMME}, 0},
    {"open", M(ctl::open), {A_GIMME}, 0},
    {"openastext", M(ctl::openastext), {A_GIMME}, 0},
    {"jopen", M(ctl::open), {A_GIMME}, 0},
    {"openrecent", M(ctl::openrecent), {A_GIMME}, 0},
    {"midisetup", M(ctl::midisetup), {A_GIMME}, 0},
    {"install", M(ctl::accept), {A_GIMME}, 0},
    {"resume", M(ctl::resume), {A_GIMME}, 0},
    {"optionsdirty", M(ctl::optionsdirty), {}, 0},
    {"newobjectlist", M(ctl::newobjectlist), {A_LONG}, 0},
    {"editor", M(ctl::editor), {A_GIMME}, 0},
    {"traceenable", M(ctl::accept), {A_GIMME}, 0},
    {"tracedisable", M(ctl::accept), {A_GIMME}, 0},
    {"tracestep", M(ctl::accept), {A_GIMME}, 0},
    {"tracecontinue", M(ctl::accept), {A_GIMME}, 0},
    {"traceabort", M(ctl::accept), {A_GIMME}, 0},
    {"tracepause", M(ctl::accept), {A_GIMME}, 0},
    {"traceautostep", M(ctl::accept), {A_LONG}, 0},
    {"removeallwiretaps", M(ctl::accept), {A_GIMME}, 0},
    {"extra", M(ctl::extra), {A_GIMMEBACK}, 0},
    {"hidesubs", M(ctl::accept), {A_GIMME}, 0},
    {"showfloatinspector", M(ctl::accept), {A_GIMME}, 0},
    {"hidefloatinspector", M(ctl::accept), {A_GIMME}, 0},
    {"ruxwindow", M(ctl::ruxwindow), {A_GIMME}, 0},
    {"window", M(ctl::window), {A_GIMMEBACK}, 0},
    {"closeall", M(ctl::closeall), {A_GIMME}, 0},
    {"cascade", M(ctl::accept), {A_GIMME}, 0},
    {"tilehorizontally", M(ctl::accept), {A_GIMME}, 0},
    {"tilevertically", M(ctl::accept), {A_GIMME}, 0},
    {"minimizeall", M(ctl::minimizeall), {A_GIMME}, 0},
    {"restoreall", M(ctl::restoreall), {A_GIMME}, 0},
    {"bringalltofront", M(ctl::bringalltofront), {A_GIMME}, 0},
    {"listrecent", M(ctl::listrecent), {A_CANT}, 0},
    {"listtemplates", M(ctl::listtemplates), {A_CANT}, 0},
    {"listcolors", M(ctl::listcolors), {A_CANT}, 0},
    {"listfonts", M(ctl::accept), {A_CANT}, 0},
    {"listeditors", M(ctl::listeditors), {A_CANT}, 0},
    {"listwindows", M(ctl::listwindows), {A_CANT}, 0},
    {"listextras", M(ctl::listextras), {A_CANT}, 0},
    {"listclippings", M(ctl::listclippings), {A_CANT}, 0},
    {"updatecommand", M(ctl::updatecommand), {A_CANT}, 0},
    {"updatemenu", M(ctl::updatemenu), {A_CANT}, 0},
    {"snaptogrid", M(ctl::snaptogrid), {A_LONG}, 0},
    {"preferences", M(ctl::preferences), {A_GIMME}, 0},
    {"debugpanel", M(ctl::accept), {A_GIMME}, 0},
    {"filepreferences", M(ctl::accept), {A_GIMME}, 0},
    {"defaults", M(ctl::accept), {A_GIMME}, 0},
    {"listskinfiles", M(ctl::accept), {A_CANT}, 0},
    {"db.filter", M(ctl::accept), {A_GIMME}, 0},
    {"db.flushorphans", M(ctl::accept), {A_GIMME}, 0},
    {"db.reset", M(ctl::accept), {A_GIMME}, 0},
    {"db.object_addinternal", M(ctl::accept), {A_GIMME}, 0},
    {"db.addvirtual", M(ctl::accept), {A_GIMME}, 0},
    {"db.object_typed", M(ctl::accept), {A_SYM}, 0},
    {"db.addobjectmetadata", M(ctl::accept), {A_GIMME}, 0},
    {"db.addmetadata", M(ctl::accept), {A_GIMME}, 0},
    {"db.updatemetadata", M(ctl::accept), {A_LONG}, 0},
    {"db.exportmetadata", M(ctl::accept), {A_GIMME}, 0},
    {"db.importmetadata", M(ctl::accept), {A_GIMME}, 0},
    {"newfilebrowser", M(ctl::accept), {A_GIMME}, 0},
    {"db.disable", M(ctl::accept), {A_LONG}, 0},
    {"db.log", M(ctl::accept), {A_GIMME}, 0},
    {"db.dump", M(ctl::accept), {A_GIMME}, 0},
    {"db.getprogress", M(ctl::accept), {A_CANT}, 0},
    {"showdebugger", M(ctl::accept), {A_GIMME}, 0},
    {"showmatrixprobe", M(ctl::accept), {A_GIMME}, 0},
    {"showclue", M(ctl::accept), {A_GIMME}, 0},
    {"showwiretaps", M(ctl::showwiretaps), {A_GIMME}, 0},
    {"jargon", M(ctl::jargon), {A_GIMME}, 0},
    {"definejargon", M(ctl::definejargon), {A_GIMME}, 0},
    {"killjargon", M(ctl::killjargon), {}, 0},
    {"showdoc", M(ctl::showdoc), {A_GIMME}, 0},
    {"opendoc", M(ctl::opendoc), {A_GIMME}, 0},
    {"openweb", M(ctl::openweb), {A_GIMME}, 0},
    {"docintro", M(ctl::vigpage), {A_GIMME}, 0},
    {"docnew", M(ctl::vigpage), {A_GIMME}, 0},
    {"doctesting", M(ctl::doctesting), {A_GIMME}, 0},
    {"shortcuts", M(ctl::vigpage), {A_GIMME}, 0},
    {"keycommands", M(ctl::vigpage), {A_GIMME}, 0},
    {"ruxindex", M(ctl::tutpage), {A_GIMME}, 0},
    {"broolindex", M(ctl::tutpage), {A_GIMME}, 0},
    {"pxmindex", M(ctl::tutpage), {A_GIMME}, 0},
    {"definekind", M(ctl::definekind), {A_GIMME}, 0},
    {"dumpkinds", M(ctl::dumpkinds), {}, 0},
    {"definecommand", M(ctl::definecommand), {A_GIMME}, 0},
    {"lookupcommand", M(ctl::lookupcommand), {A_GIMMEBACK}, 0},
    {"favoritefont", M(ctl::favoritefont), {A_SYM}, 0},
    {"makeamp", M(ctl::makeamp), {A_GIMME}, 0},
    {"refgen", M(debug_printf), {A_GIMME}, 0},
    {"ref_generate", M(debug_printf), {A_GIMME}, 0},
    {"getpattr_separator", M(ctl::getpattr_separator), {A_CANT}, 0},
    {"testdialog", M(ctl::testdialog), {A_SYM, A_SYM}, 0},
    {"searchformissingfiles", M(ctl::searchformissingfiles), {A_LONG}, 0},
    {"usesearchpath", M(ctl::usesearchpath), {A_LONG}, 0},
    {"cantclosetoplevelpatchers", M(ctl::cantclosetoplevelpatchers), {A_LONG}, 0},
    {"dspstatus", M(ctl::dspstatus), {A_GIMME}, 0},
};

// Serves both as the constructor handed to class_new and as a plain function that rux_init calls
// for the one instance. The fields not written here, among them quitting, fontpanelfontface and
// the first three colour components, keep what object_alloc left in them.
void *rux_new() {
    auto *x = static_cast<t_rux *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->activewindow = nullptr;
    // add_attributes declares no default text for this attribute, so its starting value is set
    // here alone.
    x->eventinterval = 2;
    // The font panel's attributes start at their defaults, so that nobody reads a null name.
    x->fontpanelfontname = gensym("Arial");
    // The same size stands as the text "12" in add_attributes, and the font name and colour are
    // doubled there too. Change each pair together, or a new object will disagree with its
    // declared defaults.
    x->fontpanelfontsize = 12;
    // The fourth component is alpha. Without it the colour would not match the declared default
    // "0. 0. 0. 1.", which is opaque black.
    x->fontpanelfontcolor[3] = 1.0;
    return x;
}

// "activewindow" keeps the object of an object atom, and null for anything else.
t_rux_err set_activewindow(t_rux *x, t_object *, long ac, t_atom *av) {
    // The tests run from left to right, so an empty list or a null pointer is settled before the
    // first atom is read. A list holding the integer 5 gives null, and so does an empty list,
    // which makes either a way to clear the field. The pointer is stored as it comes and no
    // reference is taken here, so this field does not keep the window alive.
    x->activewindow = ac > 0 && av && av[0].a_type == A_OBJ ? av[0].a_w.w_obj : nullptr;
    // An atom of the wrong type is no error: the caller sees success and the field is null.
    return RUX_ERR_NONE;
}

// Marks a public method: its "undocumented" attribute holds the value. The method object is
// made with it when someone asks for it (start-up makes none).
void mark(t_class *c, const char *name, long value) {
    // The trailing "l" tells the variadic call to read one long, which is why value is a long and
    // the literal in add_messages is written 1L.
    t_object *attr = attribute_new_format("undocumented", gensym("long"), 0, "l", value);
    // Ownership passes to the method record only when the call succeeds. On failure the attribute
    // is still ours and has to be freed here, and when none could be made there is nothing to
    // attach or free.
    if (attr && !rux::method_records_addattr(c, gensym(name), attr)) freeobject(attr);
}

// Works in three steps whose order matters: the sticky attribute is set first so that the methods
// added after it pick it up, each row is then entered as a method, and only after that is it
// marked, because a mark is attached by the method's name.
void add_messages(t_class *c) {
    // From here on each added method is given "undocumented" with the value 1, until the sticky
    // attribute is cleared. Rows therefore count as undocumented unless their last field says
    // otherwise.
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"),
                 attribute_new_format("undocumented", gensym("long"), 0, "l", 1L));
    // The last row is recognised by its address, not its name. A row appended after "dspstatus"
    // would take over its exemption, and "dspstatus" would start to carry the attribute, so new
    // messages belong above it. Clearing at that row also ends the sticky state before anything
    // else adds methods to the class.
    for (const Entry &e : kMessages) {
        // The last message carries no "undocumented" attribute at all.
        if (&e == &kMessages[sizeof(kMessages) / sizeof(kMessages[0]) - 1])
            class_sticky_clear(c, gensym("sticky_method"), gensym("undocumented"));
        const short *t = e.types;
        // All seven slots are passed and a closing 0 follows, so the list ends even when a row
        // fills every slot. For "goto" the call carries A_LONG three times, then four zeros from
        // the row and the closing one; for "size" the first code is already 0, which means no
        // arguments.
        class_addmethod(c, e.fn, e.name, t[0], t[1], t[2], t[3], t[4], t[5], t[6], 0);
        // Rows with a 0 here need no mark of their own, since the sticky attribute covers them.
        if (e.documented) mark(c, e.name, 0);
        // The comparison yields 0 on a match, hence the negation. "ref_generate" gets an explicit
        // 1 on top of the sticky attribute, while "refgen", which has the same handler, does not.
        if (!std::strcmp(e.name, "ref_generate")) mark(c, e.name, 1);
    }
}

// Each attribute is tied to a field of t_rux by its byte offset. The type symbol decides how many
// bytes are read and written there, so it has to agree with the field's declared type; a mismatch
// would reach into the neighbouring fields. An attribute must be added before anything is attached
// to it, because class_attr_addattr_parse finds it by name.
void add_attributes(t_class *c) {
    // offsetof yields an unsigned size_t, while the attribute calls take the offset as a signed
    // long.
    auto off = [](size_t o) { return static_cast<long>(o); };
    // The two pointers after the flags are getter and setter. Reading goes straight to the field,
    // but writing passes through set_activewindow, so an atom that holds no object cannot leave
    // its bits in a pointer field.
    class_addattr(c, attr_offset_new("activewindow", gensym("object"), 512, nullptr, M(set_activewindow),
                                     off(offsetof(t_rux, activewindow))));
    // With neither getter nor setter, the value is copied directly to and from the field.
    class_addattr(c, attr_offset_new("fontpanelfontname", gensym("symbol"), 512, nullptr, nullptr,
                                     off(offsetof(t_rux, fontpanelfontname))));
    // The default is given as text and parsed into the type named beside it. It describes the
    // attribute; the value a new object starts with is written by rux_new.
    class_attr_addattr_parse(c, "fontpanelfontname", "default", gensym("symbol"), 0, "Arial");
    class_addattr(c, attr_offset_new("fontpanelfontsize", gensym("float32"), 512, nullptr, nullptr,
                                     off(offsetof(t_rux, fontpanelfontsize))));
    class_attr_addattr_parse(c, "fontpanelfontsize", "default", gensym("float32"), 0, "12");
    class_addattr(c, attr_offset_new("fontpanelfontface", gensym("char"), 512, nullptr, nullptr,
                                     off(offsetof(t_rux, fontpanelfontface))));
    class_attr_addattr_parse(c, "fontpanelfontface", "default", gensym("char"), 0, "0");
    // A fixed array of four doubles. The 0 before the field's offset is the offset of a length
    // field, and there is none, so the length stays at four. Writing goes through the toolkit's
    // colour setter instead of a plain copy.
    class_addattr(c, attr_offset_array_new("fontpanelfontcolor", gensym("float64"), 4, 512, nullptr,
                                           M(jgraphics_attr_setrgba), 0, off(offsetof(t_rux, fontpanelfontcolor))));
    // Red, green, blue and alpha in that order, as four numbers parsed from one string.
    class_attr_addattr_parse(c, "fontpanelfontcolor", "default", gensym("float64"), 0, "0. 0. 0. 1.");
    class_attr_addattr_parse(c, "fontpanelfontcolor", "paint", gensym("long"), 0, "1");
    // No setter stands in the way, so a write to this attribute changes the field and does nothing
    // else here.
    class_addattr(c, attr_offset_new("quitting", gensym("long"), 512, nullptr, nullptr, off(offsetof(t_rux, quitting))));
    class_attr_addattr_parse(c, "quitting", "default", gensym("long"), 0, "0");
    class_addattr(c, attr_offset_new("eventinterval", gensym("long"), 0, nullptr, nullptr,
                                     off(offsetof(t_rux, eventinterval))));
    // Runs after all seven have been added, since each is looked up by name. An attribute added
    // above stays visible unless its name is put into this list as well. The built-in preferences
    // are defined later, in rux_initclass, and are not touched by it.
    for (const char *name : {"activewindow", "fontpanelfontname", "fontpanelfontsize", "fontpanelfontface",
                             "fontpanelfontcolor", "quitting", "eventinterval"})
        class_attr_addattr_parse(c, name, "invisible", gensym("long"), 0, "1");
}

// Builds the class through the local pointer and publishes it in g_class at the very end. If
// class_new fails, g_class stays null, and rux_init stops there without making an instance.
void rux_initclass() {
    // The size given here is what object_alloc reserves in rux_new, so it has to be the full t_rux
    // and not just its object header. The null after the constructor means that the class has no
    // free function of its own.
    t_class *c = class_new("rux", M(rux_new), nullptr, sizeof(t_rux), nullptr, A_CANT, 0);
    if (!c) return;
    add_messages(c);
    add_attributes(c);
    // Comes before registration, so that the class already has its own attributes and the
    // preferences when it becomes known by name.
    rux::preferences_definebuiltins(c);
    // The "nobox" name space keeps the class apart from those that can be typed into an object
    // box. rux_init registers the instance under the same name space.
    class_register(gensym("nobox"), c);
    // From this point rux_new can allocate.
    g_class = c;
}

}  // namespace

namespace rux {

// Returns null before rux_init has run and after a failed class_new, so callers need to allow for
// that.
t_class *rux_class() { return g_class; }
int32_t rux_sleepinterval() { return g_sleepinterval; }
// The value is stored as given, with no range check, and rux_sleepinterval hands the same number
// back. Limits have to be applied by the caller.
void rux_setsleepinterval(int32_t ms) { g_sleepinterval = ms; }

// Sends a message by name to whatever is bound to a symbol. A null symbol, a thing that is no live
// object and an object without such a message all end in silence: nothing is posted and the caller
// is not told.
void rux_send(t_symbol *receiver, t_symbol *selector, long ac, t_atom *av) {
    // A symbol's thing may be anything bound to it, or an object freed since: only a live
    // object, as the registry of live objects knows it, is answered.
    if (!receiver || !object_isalive_valid(receiver->thing)) return;
    // The cast is good only after the check above, because a symbol's thing may point to something
    // other than an object, as "g_rux_newest" does in rux_init.
    auto *x = static_cast<t_object *>(receiver->thing);
    // Looking the method up first lets an unknown selector be dropped quietly, and the record
    // found is then used for the call.
    t_messlist *method = class_findmethod(object_class_of(x), selector);
    if (!method) return;
    typedmess_callmethod(x, method, selector, ac, av);
}

// Carries the answers of the "get" style messages: the receiver is sent "int" or "float" with one
// argument, as if a number had arrived at it.
void rux_reply(t_symbol *receiver, const t_atom &value) {
    // rux_send takes a pointer to atoms that may be written, so a copy is passed and the caller's
    // constant atom stays untouched.
    t_atom a = value;
    // Only A_FLOAT selects "float"; every other type goes out as "int", a symbol included, so this
    // is meant for numeric atoms. An atom holding 0.5 arrives as "float 0.5", one holding 2 as
    // "int 2".
    rux_send(receiver, gensym(value.a_type == A_FLOAT ? "float" : "int"), 1, &a);
}

void rux_reply_long(t_symbol *receiver, t_atom_long value) {
    t_atom a;
    atom_setlong(&a, value);
    rux_reply(receiver, a);
}

// The atom is typed as a float even when the value is whole, so 3.0 is sent with "float" and never
// turns into "int".
void rux_reply_float(t_symbol *receiver, double value) {
    t_atom a;
    atom_setfloat(&a, value);
    rux_reply(receiver, a);
}

// Sets up the control object in an order that the steps depend on: the class, then the instance,
// then its binding and registration, and after those the commands and preference values that build
// on them.
void rux_init() {
    // Makes repeated calls harmless. The test is on the class, so a call after a failed class_new
    // tries again from the start, while a call after the class was registered does nothing.
    if (g_class) return;
    objmaker_init();
    rux_initclass();
    if (!g_class) return;
    // Calls the constructor directly, as g_class is set by now and it takes no arguments.
    auto *x = static_cast<t_object *>(rux_new());
    if (!x) return;
    // This binding is what lets rux_send and other senders reach the object by the name "rux".
    gensym("rux")->thing = x;
    // The registered name is a generated one, so it cannot clash with another registration in
    // "nobox". It differs from "rux", which is only the symbol the object is bound to.
    object_register(gensym("nobox"), symbol_unique(), x);
    // Takes the instance, so it cannot move above its creation.
    ctl::definedefaultcommands(x);
    // Binds the address of the variable, not the object it currently holds. Code that follows the
    // symbol must dereference once more, and in return sees later changes of the variable without
    // a new binding.
    gensym("g_rux_newest")->thing = &g_rux_newest;
    // The built-in preferences were defined as attributes while the class was being made, so they
    // exist before their values are set here.
    preferences_setdefaults();
    dll_initclass();
}

}  // namespace rux
