/*
 * Shows a modal confirm dialog and reports the user's choice exactly once through a callback. The
 * entry function builds the widgets and returns without waiting; the outcome arrives later from
 * the main loop. One heap-allocated Shown links the signal handlers: mapping starts the accept
 * delay, while a response or the dialog's destruction leads to the answer. Destruction also
 * cancels a pending timer and then frees that state.
 */
#include "webview/gtk/native_dialog.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "webview/gtk/c_boundary.hpp"

namespace quillmar::webview {

namespace {

constexpr int kDetailsMinHeight = 96;
constexpr int kDetailsMaxHeight = 320;
constexpr int kDialogWidth = 560;

// One shown dialog; freed with the dialog's "destroy" handler.
struct Shown {
    std::function<void(bool)> answered;
    GtkWidget* dialog = nullptr;
    guint delay_ms = 0;
    // Source id of the pending accept delay; 0 means none is pending.
    guint timer = 0;
    bool done = false;

    void answer(bool yes) {
        // The first answer wins. Pressing accept gives answer(true), then destroying the dialog
        // calls answer(false), which returns here.
        if (done) return;
        done = true;
        // Moved to a local, with done already set, so the callback may itself destroy the dialog:
        // the nested answer does nothing, and the running function does not live in a Shown that
        // may be freed.
        std::function<void(bool)> a = std::move(answered);
        c_boundary([&] { a(yes); });
    }
};

gboolean enable_accept(gpointer data) {
    auto* s = static_cast<Shown*>(data);
    // Returning G_SOURCE_REMOVE drops the source, so its id is cleared first; on_destroy would
    // otherwise remove an id that no longer exists.
    s->timer = 0;
    gtk_dialog_set_response_sensitive(GTK_DIALOG(s->dialog), GTK_RESPONSE_ACCEPT, TRUE);
    return G_SOURCE_REMOVE;
}

// The delay counts from when the dialog is on screen, not from when it was made.
void on_map(GtkWidget*, gpointer data) {
    auto* s = static_cast<Shown*>(data);
    // A second map while the timer runs does not start another. With no delay, accept was never
    // disabled.
    if (s->timer != 0 || s->delay_ms == 0) return;
    s->timer = g_timeout_add(s->delay_ms, enable_accept, s);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    // Cancel, Escape and the title bar's close button all count as no. The answer must come before
    // the destroy, whose handler would otherwise report false for an accepted dialog.
    static_cast<Shown*>(data)->answer(response == GTK_RESPONSE_ACCEPT);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* s = static_cast<Shown*>(data);
    // The timer holds a bare pointer to the Shown, which is freed after this handler, so it must
    // not fire later.
    if (s->timer != 0) g_source_remove(s->timer);
    s->timer = 0;
    // Reached without a response when the parent takes the dialog down with it: the caller still
    // hears no.
    s->answer(false);
}

GtkWidget* wrapped_label(const std::string& text, bool heading) {
    GtkWidget* label = gtk_label_new(text.c_str());  // plain text: no markup is read
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 64);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    if (heading) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        pango_attr_list_insert(attrs, pango_attr_scale_new(1.2));
        gtk_label_set_attributes(GTK_LABEL(label), attrs);
        pango_attr_list_unref(attrs);
    }
    return label;
}

// The details, exactly as given: fixed width, selectable, read-only, scrolled when long.
GtkWidget* details_view(const std::string& text) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 6);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.data(), static_cast<gint>(text.size()));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), kDetailsMinHeight);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kDetailsMaxHeight);
    // Lets the scroller ask for the height of its text within the two limits: about 200 pixels of
    // text asks for 200, while 500 asks for 320 and scrolls.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_container_add(GTK_CONTAINER(scroller), view);
    return scroller;
}

// A modal dialog holds up every window of its window group, and windows without a group of their
// own share one: the parent gets a group of its own, so the dialog holds up its parent only and
// the other windows (a sign-in window, say) go on taking input and closing.
void give_own_window_group(GtkWindow* parent) {
    if (!parent || gtk_window_has_group(parent)) return;
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, parent);
    g_object_unref(group);  // the window holds it
}

}  // namespace

void show_native_confirm_dialog(GtkWindow* parent, const ConfirmDialog& d, std::function<void(bool)> answered) {
    give_own_window_group(parent);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        d.title.c_str(), parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        d.cancel.c_str(), GTK_RESPONSE_CANCEL, d.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), kDialogWidth, -1);
    // Enter cancels unless the user moves to accept.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // A modal grab works within one window group, so the dialog must share its parent's.
    if (parent) gtk_window_group_add_window(gtk_window_get_group(parent), GTK_WINDOW(dialog));

    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(area), 10);
    gtk_container_set_border_width(GTK_CONTAINER(area), 14);
    gtk_box_pack_start(GTK_BOX(area), wrapped_label(d.heading, true), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(area), wrapped_label(d.message, false), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(area), details_view(d.details), TRUE, TRUE, 0);

    auto* shown = new Shown{std::move(answered), dialog, static_cast<guint>(d.accept_delay.count())};
    if (shown->delay_ms > 0) gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT, FALSE);
    g_signal_connect(dialog, "map", G_CALLBACK(on_map), shown);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), shown);
    // The closure owns the Shown and deletes it once disconnected; the map and response handlers
    // only borrow it.
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), shown,
                          [](gpointer data, GClosure*) { delete static_cast<Shown*>(data); }, GConnectFlags(0));

    // Shown only after the handlers are connected: a missed first map would leave a delayed accept
    // button disabled.
    gtk_widget_show_all(dialog);
    if (GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL)) {
        gtk_widget_grab_focus(cancel);
    }
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quillmar::webview
