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
/// The primary menu button's tool tip and accessible name.
inline constexpr const char* MAIN_MENU_NAME = "Main Menu";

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
  GtkWidget* inner = nullptr;   ///< the text view of a scroll view's document, a web view's page
  GtkWidget* loading = nullptr;  ///< a web view's label shown until its page is drawn
  bool window_content = false;  ///< a window's content: its size follows the window, not its frame
  GtkCssProvider* provider = nullptr;
  std::string css_text;
  guint pulse = 0;
  bool updating = false;  ///< the text changes from code: not an edit of the user's
  bool applying_undo = false;
  TextUndoStack undo;
  WebKitUserContentManager* content_manager = nullptr;
};

struct AlertPeer;

struct WindowPeer {
  Window* model = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* title = nullptr;
  GtkWidget* scroller = nullptr;   ///< scrolls the content when the window is smaller than its minimum
  GtkWidget* installed = nullptr;  ///< the content widget now inside the window
  gulong allocated = 0;            ///< the installed content's size-allocate handler
  GtkWidget* menu_button = nullptr;
  AlertPeer* alert = nullptr;      ///< an alert's window: its alert
  bool sized = false;              ///< the first size has been given
  bool fitted = false;             ///< brought within the screen once shown
  Size laid_out;                   ///< the content size last asked for or laid out
  Size pending;                    ///< the content size to lay out next
  guint relayout = 0;              ///< the idle that lays it out
};

struct AlertPeer {
  Alert* model = nullptr;
  GtkWidget* dialog = nullptr;
  std::size_t buttons_added = 0;
  bool accessory_added = false;
  int answer = MODAL_CONTINUE;  ///< a modal session's answer, not yet collected
  bool destroyed = false;       ///< the dialog is gone (destroyed from outside)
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
  ~GtkToolkit() override;

  // The application (gtk_toolkit.cpp).
  void finishLaunching() override {}
  void activateIgnoringOtherApps() override;
  bool dispatchNextEvent(double seconds) override;
  void setMainMenu(const MainMenu& menu) override;
  ModalSession beginModalSession(Window& window) override;
  int runModalSession(ModalSession& session) override;
  void endModalSession(ModalSession& session) override;

  // Open panels and the file manager (gtk_files.cpp).
  std::optional<std::vector<std::filesystem::path>> runOpenPanel(const OpenPanelOptions& options) override;
  bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) override;
  std::optional<std::filesystem::path> videosFolder() const override;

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
  void windowMinSizeChanged(Window& window) override;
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
  /// A key pressed in a modal session's dialog: the main menu's closing keys still ask to close.
  gboolean sessionKeyPressed(GdkEventKey* event);
  void showAbout();
  void showHelp();
  void showShortcuts();
  /// Runs a dialog of ours modally over the main window, then gives the keyboard back.
  void runDialog(GtkWidget* dialog);
  /// The content is laid out at the size GTK gave it, never below its minimum.
  static void contentAllocated(WindowPeer& peer, const GdkRectangle& allocation);
  /// Sizes the window to its content size and its minimum, both within the screen.
  void applySize(WindowPeer& peer);
  /// Shrinks and moves a shown window that is larger than the screen's work area into it.
  void fitToScreen(WindowPeer& peer);
  /// Keeps the focused widget in sight when the content scrolls.
  static void scrollToFocus(WindowPeer& peer, GtkWidget* focus);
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
  int modal_depth_ = 0;    ///< alerts, panels and sessions running
  int session_depth_ = 0;  ///< of them, modal sessions: the main window's close then goes to its delegate
  GtkWidget* session_window_ = nullptr;  ///< the modal session's dialog, while one runs

};

}  // namespace kadrel::desk::gtk
