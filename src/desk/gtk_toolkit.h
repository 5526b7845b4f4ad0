#pragma once
// The GTK backend's own declarations, shared by its files: the peers that tie
// the layer's views and windows to GTK widgets, and the toolkit class whose
// members live by concern in gtk_toolkit.cpp (the application and its event
// loop), gtk_views.cpp (views), gtk_window.cpp (windows, alerts, the main menu
// and keys) and gtk_files.cpp (open panels and the file manager).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desk/text_undo.h"
#include "desk/toolkit.h"

namespace kadrel::desk::gtk {

inline constexpr const char* APPLICATION_NAME = "Kadrel";

struct Rgba {
  double r, g, b, a;
};

/// The light system palette.
Rgba rgba(Colour colour);
/// The colour as CSS.
std::string css(Colour colour);
/// The freedesktop icon drawn for a symbol name; empty when there is none.
std::string iconName(std::string_view symbol);
/// Draws the application's icon in a square of `size` pixels.
void drawApplicationIcon(cairo_t* cr, double size);
/// The application's icon at `size` pixels.
GdkPixbuf* applicationIconPixbuf(int size);

struct Peer {
  View* view = nullptr;
  GtkWidget* widget = nullptr;  ///< placed in the parent
  GtkWidget* inner = nullptr;   ///< the text view of a scroll view's document
  GtkCssProvider* provider = nullptr;
  std::string css_text;
  guint pulse = 0;
  bool updating = false;  ///< the text changes from code: not an edit of the user's
  bool applying_undo = false;
  TextUndoStack undo;
  WebKitUserContentManager* content_manager = nullptr;
};

struct WindowPeer {
  Window* model = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* title = nullptr;
  GtkWidget* installed = nullptr;  ///< the content widget now inside the window
};

struct AlertPeer {
  GtkWidget* dialog = nullptr;
  std::size_t buttons_added = 0;
  bool accessory_added = false;
};

inline Peer* peerOf(const View& view) { return static_cast<Peer*>(view.peer); }
inline WindowPeer* peerOf(const Window& window) { return static_cast<WindowPeer*>(window.peer); }

/// Applies a widget's own style sheet, replacing the one it had.
void setCss(Peer& peer, GtkWidget* target, const std::string& text);

/// The file URI of a path (common/file_url.h); empty when it has none.
std::string fileUriOf(const std::filesystem::path& path);

class GtkToolkit final : public Toolkit {
 public:
  GtkToolkit();
  ~GtkToolkit() override = default;

  // The application (gtk_toolkit.cpp).
  void finishLaunching() override {}
  void activateIgnoringOtherApps() override;
  bool dispatchNextEvent(double seconds) override;
  void setMainMenu(const MainMenu& menu) override;
  ModalSession beginModalSession(Window& window) override;
  void runModalSession(ModalSession& session) override;
  void endModalSession(ModalSession& session) override;

  // Open panels and the file manager (gtk_files.cpp).
  std::optional<std::vector<std::filesystem::path>> runOpenPanel(const OpenPanelOptions& options) override;
  bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) override;

  // Views (gtk_views.cpp).
  void viewCreated(View& view) override;
  void viewDestroyed(View& view) override;
  void viewChanged(View& view) override;
  void subviewAdded(View& parent, View& child) override;
  bool knowsSymbol(std::string_view name) const override;
  bool makeDocumentView(ScrollView& scroll) override;
  bool webViewLoad(WebView& view, const std::string& url, const std::string& read_access_url) override;

  // Windows, alerts, the main menu and keys (gtk_window.cpp).
  void windowCreated(Window& window) override;
  void windowDestroyed(Window& window) override;
  void windowChanged(Window& window) override;
  void windowContentChanged(Window& window) override;
  Rect windowFrame(const Window& window) const override;
  void windowSetFrame(Window& window, Rect frame) override;
  std::optional<Rect> windowScreenVisibleFrame(const Window& window) const override;
  void windowCenter(Window& window) override;
  void windowOrderFront(Window& window) override;
  void windowOrderOut(Window& window) override;
  void windowMiniaturize(Window& window) override;
  void windowFocus(Window& window, View& view) override;
  void alertCreated(Alert& alert) override;
  void alertDestroyed(Alert& alert) override;
  void alertChanged(Alert& alert) override;
  void alertLayout(Alert& alert) override;
  int alertRunModal(Alert& alert) override;

  /// Undo or redo in the brief editor's widget.
  void undoOrRedo(GtkWidget* text_view, bool undo);

 private:
  // gtk_window.cpp
  void installMenu(Window& window);
  void perform(const MenuItem& item);
  gboolean keyPressed(Window& window, GdkEventKey* event);
  std::vector<Peer*> textPeers() const;
  GtkWindow* parentWindow() const;
  static double screenHeight();
  static void detach(View& view);
  static void refreshHidden(View& view);
  /// Gives the keyboard back to the main window's focused widget after a dialog.
  void returnFocus();
  /// Makes a dialog a modal child of the main window that the window manager
  /// lets the user do only `functions` with (never minimise or maximise).
  void makeModalDialog(GtkWidget* dialog, GdkWMFunction functions);
  /// Brings a minimised main window back and raises it.
  void restoreMainWindow();

  // gtk_views.cpp
  static void place(View& view);
  void apply(View& view);
  void applyImage(ImageView& view, Peer& peer);
  static void replaceWidget(Peer& peer, GtkWidget* widget);
  GtkWidget* makeWebWidget(Peer& peer);
  bool restrictToFolder(Peer& peer, const std::string& folder_url);

  Window* main_window_ = nullptr;
  MainMenu menu_;
  int modal_depth_ = 0;

};

}  // namespace kadrel::desk::gtk
