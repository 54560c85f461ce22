/* The web helper: shows one web page in a GtkPlug whose window id it writes first ("plug ID"),
 * for the runtime to embed. It reads commands and writes what the page does on the socket given
 * as its one argument (a file descriptor number; never standard output, which the page engine's
 * own processes share), one line each (ruxweb_protocol.h):
 *
 *   in:  navigate URL | reload | find 1|0 TEXT (forward or back) | edit cut|copy|paste|selectall
 *        | scrollbars 1|0 | quit
 *   out: plug ID | title TEXT | loaded URI | failed STATUS | link APP FROMFILE REST
 *        | edit CUT COPY PASTE SELECTALL | found 1|0 | key CHAR SHIFT
 *
 * Links of the schemes "rux:" (APP 1) and "ruxmessage:" (APP 0) are never loaded: the helper
 * refuses them and reports them with the rest of the link and whether the top page was loaded
 * from a file: URL. A "rux:" link is a local resource to the engine, which lets only a document of
 * a file ask for one: a page of the web framed in a file's page never gets its link that far.
 * A failed load reports an HTTP status of 400 or more, else the
 * engine's error code, and shows no error page. The helper ends at "quit" or when the socket
 * closes. */
#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "ruxweb_protocol.h"

static int g_fd = -1;
static WebKitWebView *g_view;
static WebKitUserContentManager *g_content;
static int g_scrollbars = 0;       /* asked for the next load */
static int g_failed = 0;           /* the current load failed and was reported */
static char *g_findtext = NULL;
static int g_editstates[4] = {-1, -1, -1, -1};
static int g_editpending[4];

static const char *const kEditCommands[4] = {WEBKIT_EDITING_COMMAND_CUT, WEBKIT_EDITING_COMMAND_COPY,
                                             WEBKIT_EDITING_COMMAND_PASTE, WEBKIT_EDITING_COMMAND_SELECT_ALL};

static void say(const char *word, const char *text) {
    if (ruxweb_send(g_fd, word, text) != 0) gtk_main_quit();
}

/* ---- editing states ---- */

static void edit_state_done(GObject *source, GAsyncResult *result, gpointer data) {
    int i = GPOINTER_TO_INT(data);
    gboolean can = webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, NULL);
    g_editpending[i] = can ? 1 : 0;
    g_editpending[i] |= 2;
    for (int k = 0; k < 4; ++k)
        if (!(g_editpending[k] & 2)) return;
    int changed = 0;
    for (int k = 0; k < 4; ++k) {
        int now = g_editpending[k] & 1;
        changed |= now != g_editstates[k];
        g_editstates[k] = now;
    }
    if (changed) {
        char text[16];
        snprintf(text, sizeof text, "%d %d %d %d", g_editstates[0], g_editstates[1], g_editstates[2], g_editstates[3]);
        say("edit", text);
    }
}

static void update_edit_states(void) {
    for (int i = 0; i < 4; ++i) g_editpending[i] = 0;
    for (int i = 0; i < 4; ++i)
        webkit_web_view_can_execute_editing_command(g_view, kEditCommands[i], NULL, edit_state_done, GINT_TO_POINTER(i));
}

static gboolean on_user_input(GtkWidget *w, GdkEvent *e, gpointer data) {
    update_edit_states();
    return FALSE;
}

/* ---- pages ---- */

static void apply_scrollbars(void) {
    webkit_user_content_manager_remove_all_style_sheets(g_content);
    if (g_scrollbars) return;
    WebKitUserStyleSheet *sheet = webkit_user_style_sheet_new(
        "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }",
        WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
    webkit_user_content_manager_add_style_sheet(g_content, sheet);
    webkit_user_style_sheet_unref(sheet);
}

/* The title is told when it changes, and at the latest when its page has loaded: the runtime
 * reports a loaded page with the title it has then. */
static char *g_lasttitle = NULL;

static void tell_title(void) {
    const char *title = webkit_web_view_get_title(g_view);
    if (!title) title = "";
    if (g_lasttitle && strcmp(g_lasttitle, title) == 0) return;
    g_free(g_lasttitle);
    g_lasttitle = g_strdup(title);
    say("title", title);
}

static void on_title(GObject *o, GParamSpec *p, gpointer data) { tell_title(); }

/* The view's title property may follow the end of the load: the page's own title is asked for
 * first, then the load is told. A load started meanwhile drops the answer. */
static unsigned g_loadserial = 0;

static void title_asked(GObject *source, GAsyncResult *result, gpointer data) {
    unsigned serial = GPOINTER_TO_UINT(data);
    JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, NULL);
    if (serial != g_loadserial) {
        if (value) g_object_unref(value);
        return;
    }
    char *title = NULL;
    if (value) {
        if (jsc_value_is_string(value)) title = jsc_value_to_string(value);
        g_object_unref(value);
    }
    if (title && (!g_lasttitle || strcmp(title, g_lasttitle) != 0)) {
        g_free(g_lasttitle);
        g_lasttitle = g_strdup(title);
        say("title", title);
    } else if (!title) {
        tell_title();
    }
    g_free(title);
    const char *uri = webkit_web_view_get_uri(g_view);
    say("loaded", uri ? uri : "");
}

static void on_load_changed(WebKitWebView *v, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED) {
        g_failed = 0;
        ++g_loadserial;
        apply_scrollbars();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (!g_failed)
            webkit_web_view_evaluate_javascript(v, "document.title", -1, NULL, NULL, NULL, title_asked,
                                                GUINT_TO_POINTER(g_loadserial));
        update_edit_states();
    }
}

static void report_failure(long status) {
    char text[32];
    snprintf(text, sizeof text, "%ld", status);
    g_failed = 1;
    say("failed", text);
}

static gboolean on_load_failed(WebKitWebView *v, WebKitLoadEvent event, gchar *uri, GError *error, gpointer data) {
    /* Our own refusals and stops are no failures of the page. */
    if (g_failed) return TRUE;
    if (error && ((error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                  (error->domain == WEBKIT_POLICY_ERROR &&
                   error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
        return TRUE;
    report_failure(error ? error->code : -1);
    return TRUE;
}

static int starts_with(const char *s, const char *prefix) { return s && strncmp(s, prefix, strlen(prefix)) == 0; }

static gboolean refuse_link(const char *uri) {
    int app = starts_with(uri, "rux:");
    if (!app && !starts_with(uri, "ruxmessage:")) return FALSE;
    const char *page = webkit_web_view_get_uri(g_view);
    char *line = g_strdup_printf("%d %d %s", app, starts_with(page, "file:") ? 1 : 0, uri + (app ? 4 : 11));
    say("link", line);
    g_free(line);
    return TRUE;
}

static gboolean on_decide_policy(WebKitWebView *v, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction *action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest *request = webkit_navigation_action_get_request(action);
        const char *uri = webkit_uri_request_get_uri(request);
        if (refuse_link(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        /* A page that asks for a window of its own loads here: the box shows one page. */
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            webkit_web_view_load_request(v, request);
            return TRUE;
        }
        return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        WebKitResponsePolicyDecision *r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
        guint status = webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(r));
        if (status >= 400) {
            report_failure((long)status);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

static void on_found(WebKitFindController *fc, guint count, gpointer data) { say("found", "1"); }
static void on_not_found(WebKitFindController *fc, gpointer data) { say("found", "0"); }

static void on_crashed(WebKitWebView *v, WebKitWebProcessTerminationReason reason, gpointer data) {
    report_failure(-1);
}

/* ---- the context menu: the commands of a selection or a field, else those of the page ---- */

static void print_page(GSimpleAction *a, GVariant *p, gpointer data) {
    WebKitPrintOperation *op = webkit_print_operation_new(g_view);
    webkit_print_operation_run_dialog(op, NULL);
    g_object_unref(op);
}

static void append_action(WebKitContextMenu *menu, const char *name, const char *label, int enabled) {
    GSimpleAction *action = g_simple_action_new(name, NULL);
    g_signal_connect(action, "activate", G_CALLBACK(print_page), NULL);
    g_simple_action_set_enabled(action, enabled);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label, NULL));
    g_object_unref(action);
}

static gboolean on_context_menu(WebKitWebView *v, WebKitContextMenu *menu, GdkEvent *e, WebKitHitTestResult *hit,
                                gpointer data) {
    webkit_context_menu_remove_all(menu);
    if (webkit_hit_test_result_context_is_selection(hit) || webkit_hit_test_result_context_is_editable(hit)) {
        webkit_context_menu_append(
            menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_CUT, "Cu_t"));
        webkit_context_menu_append(
            menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_COPY, "_Copy"));
        webkit_context_menu_append(
            menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_PASTE, "_Paste"));
        return FALSE;
    }
    if (webkit_hit_test_result_context_is_link(hit))
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                             WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "_Copy Link Location"));
    else
        append_action(menu, "copylink", "_Copy Link Location", 0);
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "_Refresh Page"));
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    append_action(menu, "printpreview", "Print Pre_view", 1);
    append_action(menu, "print", "_Print Page", 1);
    return FALSE;
}

/* Keys with Ctrl are the window's shortcuts, except the page's own editing keys. */
static gboolean on_key_press(GtkWidget *w, GdkEventKey *e, gpointer data) {
    if (!(e->state & GDK_CONTROL_MASK) || (e->state & (GDK_MOD1_MASK | GDK_SUPER_MASK))) return FALSE;
    guint key = gdk_keyval_to_lower(e->keyval);
    if (key == GDK_KEY_c || key == GDK_KEY_x || key == GDK_KEY_v || key == GDK_KEY_a || key == GDK_KEY_z ||
        key == GDK_KEY_y || key == GDK_KEY_Insert)
        return FALSE;
    if (!((key >= GDK_KEY_a && key <= GDK_KEY_z) || (key >= GDK_KEY_0 && key <= GDK_KEY_9) || key == GDK_KEY_equal ||
          key == GDK_KEY_minus || key == GDK_KEY_plus || key == GDK_KEY_comma || key == GDK_KEY_period))
        return FALSE;
    char text[4] = {(char)key, ' ', (e->state & GDK_SHIFT_MASK) ? '1' : '0', 0};
    say("key", text);
    return TRUE;
}

/* ---- commands ---- */

static void find(int forward, const char *text) {
    WebKitFindController *fc = webkit_web_view_get_find_controller(g_view);
    if (g_findtext && strcmp(g_findtext, text) == 0) {
        if (forward) webkit_find_controller_search_next(fc);
        else webkit_find_controller_search_previous(fc);
        return;
    }
    g_free(g_findtext);
    g_findtext = g_strdup(text);
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!forward) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(fc, text, options, G_MAXUINT);
}

static void command(char *line) {
    char *text = strchr(line, ' ');
    if (text) *text++ = 0;
    else text = line + strlen(line);
    ruxweb_unescape(text);
    if (strcmp(line, "navigate") == 0) {
        g_free(g_findtext);
        g_findtext = NULL;
        webkit_web_view_load_uri(g_view, text);
    } else if (strcmp(line, "reload") == 0) {
        webkit_web_view_reload_bypass_cache(g_view);
    } else if (strcmp(line, "find") == 0 && (text[0] == '0' || text[0] == '1') && text[1] == ' ') {
        find(text[0] == '1', text + 2);
    } else if (strcmp(line, "edit") == 0) {
        const char *names[4] = {"cut", "copy", "paste", "selectall"};
        for (int i = 0; i < 4; ++i)
            if (strcmp(text, names[i]) == 0) webkit_web_view_execute_editing_command(g_view, kEditCommands[i]);
        update_edit_states();
    } else if (strcmp(line, "scrollbars") == 0) {
        g_scrollbars = text[0] == '1';
    } else if (strcmp(line, "quit") == 0) {
        gtk_main_quit();
    }
}

static gboolean on_input(GIOChannel *in, GIOCondition condition, gpointer data) {
    if (condition & G_IO_IN) {
        for (;;) {
            gchar *line = NULL;
            gsize length = 0, end = 0;
            GIOStatus status = g_io_channel_read_line(in, &line, &length, &end, NULL);
            if (status == G_IO_STATUS_NORMAL && line) {
                line[end] = 0;
                command(line);
                g_free(line);
                if (!(g_io_channel_get_buffer_condition(in) & G_IO_IN)) return TRUE;
                continue;
            }
            g_free(line);
            if (status == G_IO_STATUS_AGAIN) return TRUE;
            gtk_main_quit();
            return FALSE;
        }
    }
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char **argv) {
    if (argc < 2 || (g_fd = atoi(argv[1])) < 3 || fcntl(g_fd, F_GETFD) < 0) {
        fprintf(stderr, "ruxweb: give the runtime's socket as the argument\n");
        return 2;
    }
    /* The page engine's processes must not hold the runtime's socket. */
    fcntl(g_fd, F_SETFD, FD_CLOEXEC);
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "ruxweb: no display\n");
        return 1;
    }
    g_content = webkit_user_content_manager_new();
    GtkWidget *plug = gtk_plug_new(0);
    g_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(g_content));
    /* Links to the application are judged by the frame that asks, before any page loads. */
    webkit_security_manager_register_uri_scheme_as_local(
        webkit_web_context_get_security_manager(webkit_web_view_get_context(g_view)), "rux");
    WebKitSettings *settings = webkit_web_view_get_settings(g_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    /* Drawn by the processor: an embedded window then repaints what other windows uncover. */
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(g_view));
    g_signal_connect(g_view, "notify::title", G_CALLBACK(on_title), NULL);
    g_signal_connect(g_view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(g_view, "load-failed", G_CALLBACK(on_load_failed), NULL);
    g_signal_connect(g_view, "decide-policy", G_CALLBACK(on_decide_policy), NULL);
    g_signal_connect(g_view, "context-menu", G_CALLBACK(on_context_menu), NULL);
    g_signal_connect(g_view, "web-process-terminated", G_CALLBACK(on_crashed), NULL);
    g_signal_connect(g_view, "button-release-event", G_CALLBACK(on_user_input), NULL);
    g_signal_connect(g_view, "key-release-event", G_CALLBACK(on_user_input), NULL);
    g_signal_connect(g_view, "key-press-event", G_CALLBACK(on_key_press), NULL);
    WebKitFindController *fc = webkit_web_view_get_find_controller(g_view);
    g_signal_connect(fc, "found-text", G_CALLBACK(on_found), NULL);
    g_signal_connect(fc, "failed-to-find-text", G_CALLBACK(on_not_found), NULL);
    g_signal_connect(plug, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(plug);
    apply_scrollbars();

    char id[32];
    snprintf(id, sizeof id, "%lu", (unsigned long)gtk_plug_get_id(GTK_PLUG(plug)));
    say("plug", id);

    GIOChannel *in = g_io_channel_unix_new(g_fd);
    g_io_channel_set_encoding(in, NULL, NULL);
    g_io_channel_set_flags(in, G_IO_FLAG_NONBLOCK, NULL);
    g_io_add_watch(in, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, NULL);
    gtk_main();
    g_io_channel_unref(in);
    return 0;
}
