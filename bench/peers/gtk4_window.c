/* A minimal GTK 4 window for the start-up benchmark: the size and title of
 * Swivlet's, its background the colour the screen probe looks for. */
#include <gtk/gtk.h>

static void Quit(GtkWindow* window, gpointer running) {
    (void)window;
    *(gboolean*)running = FALSE;
}

int main(void) {
    gtk_init();
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background: #f0f0f0; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "Rotierte Schrift");
    gtk_window_set_default_size(GTK_WINDOW(window), 419, 261);
    gboolean running = TRUE;
    g_signal_connect(window, "destroy", G_CALLBACK(Quit), &running);
    gtk_window_present(GTK_WINDOW(window));
    while (running) {
        g_main_context_iteration(NULL, TRUE);
    }
    return 0;
}
