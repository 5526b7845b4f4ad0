// The GTK backend's file dialogs and the file manager: native open panels run
// modally over the main window, and "show this folder" through the desktop's
// file manager service, else the default handler for folders.
#include <cctype>

#include "desk/gtk_toolkit.h"
#include "system/default_handler.h"

namespace kadrel::desk::gtk {

namespace {

constexpr int FILE_MANAGER_TIMEOUT_MS = 5000;

// Opens each folder with the desktop's default handler, started through the
// child door like every program; false when one could not be started.
bool showFolders(const std::vector<std::filesystem::path>& paths) {
  bool all = true;
  for (const auto& path : paths)
    if (!open_with_default_handler(path)) all = false;
  return all;
}

}  // namespace

std::optional<std::vector<std::filesystem::path>> GtkToolkit::runOpenPanel(const OpenPanelOptions& options) {
  const bool folder = options.kind == OpenPanelKind::OneFolder;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.message.c_str(), parentWindow(), folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, folder ? "_Choose" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.kind == OpenPanelKind::SeveralFiles);
  if (!options.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, options.filter_name.c_str());
    for (const std::string& extension : options.extensions) {
      // Extensions match in any case, as the system's panels do.
      std::string pattern = "*.";
      for (char c : extension) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
          pattern += '[';
          pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  ++modal_depth_;
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  --modal_depth_;
  std::optional<std::vector<std::filesystem::path>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
      chosen->emplace_back(static_cast<const char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(names);
    if (chosen->empty()) chosen.reset();
  }
  gtk_widget_destroy(dialog);
  returnFocus();
  return chosen;
}

bool GtkToolkit::activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return showFolders(paths);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) g_variant_builder_add(&uris, "s", fileUriOf(path).c_str());
  // The file manager's ShowItems opens each item's parent with the item selected.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, FILE_MANAGER_TIMEOUT_MS,
      nullptr, &error);
  g_object_unref(bus);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return true;
  }
  // A file manager that is still starting up will show the items; a second window would be one too many.
  const bool starting = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  g_error_free(error);
  return starting || showFolders(paths);
}

}  // namespace kadrel::desk::gtk
