// The GTK backend's file dialogs and the file manager: native open panels
// (through the desktop portal where there is one) run modally over the main
// window, each opening in the folder last chosen in it, which is kept in the
// user's state folder; and "show this folder" through the desktop's file
// manager service, else the default handler for folders.
#include <cctype>
#include <system_error>

#include "desk/gtk_toolkit.h"
#include "system/default_handler.h"

namespace kadrel::desk::gtk {

namespace {

constexpr int FILE_MANAGER_TIMEOUT_MS = 5000;
// $XDG_STATE_HOME/kadrel/pickers.ini: in the group "Folders", the last folder of each panel by its identifier.
constexpr const char* STATE_FOLDER = "kadrel";
constexpr const char* PICKERS_FILE = "pickers.ini";
constexpr const char* FOLDERS_GROUP = "Folders";

std::filesystem::path pickersFile() { return std::filesystem::path(g_get_user_state_dir()) / STATE_FOLDER / PICKERS_FILE; }

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The folder last chosen in the panel of this identifier, if it is still a folder.
std::optional<std::filesystem::path> rememberedFolder(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  GKeyFile* file = g_key_file_new();
  std::optional<std::filesystem::path> folder;
  if (g_key_file_load_from_file(file, pickersFile().c_str(), G_KEY_FILE_NONE, nullptr)) {
    // Paths are kept as the file system's bytes (the key file holds them escaped).
    gchar* value = g_key_file_get_value(file, FOLDERS_GROUP, identifier.c_str(), nullptr);
    if (value != nullptr) {
      gchar* path = g_strcompress(value);
      if (isFolder(path)) folder = std::filesystem::path(path);
      g_free(path);
      g_free(value);
    }
  }
  g_key_file_free(file);
  return folder;
}

// Keeps the folder for the panel's next run; a state file that cannot be written is no error.
void rememberFolder(const std::string& identifier, const std::filesystem::path& folder) {
  if (identifier.empty()) return;
  const std::filesystem::path path = pickersFile();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  GKeyFile* file = g_key_file_new();
  g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  gchar* value = g_strescape(folder.c_str(), nullptr);
  g_key_file_set_value(file, FOLDERS_GROUP, identifier.c_str(), value);
  g_free(value);
  g_key_file_save_to_file(file, path.c_str(), nullptr);
  g_key_file_free(file);
}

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
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      options.message.c_str(), parentWindow(), folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      folder ? "_Choose" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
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
  // The folder last chosen here, else the one given for the first time, else the
  // home folder: never GTK's "Recent", where a folder typed after Ctrl+L cannot be chosen.
  std::optional<std::filesystem::path> start = rememberedFolder(options.identifier);
  if (!start && options.directory && isFolder(*options.directory)) start = options.directory;
  if (!start) start = std::filesystem::path(g_get_home_dir());
  gtk_file_chooser_set_current_folder(chooser, start->c_str());

  ++modal_depth_;
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(native));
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
  g_object_unref(native);
  if (chosen) rememberFolder(options.identifier, folder ? chosen->front() : chosen->front().parent_path());
  returnFocus();
  return chosen;
}

std::optional<std::filesystem::path> GtkToolkit::videosFolder() const {
  const gchar* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  if (videos == nullptr) return std::nullopt;
  return std::filesystem::path(videos);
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
