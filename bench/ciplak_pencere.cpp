// The baseline of the start-up measure: the least a WebKitGTK program does
// to show one web view, loading the address it is given, presented as soon
// as it exists.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

void etkinlestir(GtkApplication* uygulama, gpointer adres) {
  GtkWidget* pencere = gtk_application_window_new(uygulama);
  gtk_window_set_default_size(GTK_WINDOW(pencere), 1280, 800);
  GtkWidget* gorunum = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(pencere), gorunum);
  gtk_window_present(GTK_WINDOW(pencere));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(gorunum), static_cast<const char*>(adres));
}

}  // namespace

int main(int argc, char** argv) {
  const char* adres = argc > 1 ? argv[1] : "about:blank";
  GtkApplication* uygulama =
      gtk_application_new("com.quorin.velmora.olcum", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(uygulama, "activate", G_CALLBACK(etkinlestir), const_cast<char*>(adres));
  const int durum = g_application_run(G_APPLICATION(uygulama), 0, nullptr);
  g_object_unref(uygulama);
  return durum;
}
