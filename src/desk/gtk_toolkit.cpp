// The real toolkit on Linux: GTK 3 widgets mirror the layer's views, a
// GtkHeaderBar carries the window controls and the primary menu, and WebKitGTK
// shows web pages with in-memory website data and a content filter that lets
// the page read only its folder. This file holds the application: palette,
// icon, event loop and modal sessions, and what the program does about events
// and X errors that GTK would get wrong on its own.
#include "desk/gtk_toolkit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/file_url.h"
#include "common/number_text.h"
#include "common/product.h"

// Xlib's macros (None, Status, True…) would clash with the headers above: it comes last.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace kadrel::desk::gtk {

namespace {

constexpr int SESSION_EVENT_LIMIT = 64;

// GDK's handler of X errors, which ends the program.
XErrorHandler gdk_error_handler = nullptr;

// A window another client destroyed (a window manager, `xdotool windowclose`)
// may still get requests that were on their way before the news of the
// destruction came: GDK's input and drawing, or the accessibility bridge asking
// where the window lies (a core TranslateCoords). The error that answers them
// is no fault of ours and ends nothing: a window that has gone has gone, and
// the call that met it returns its failure as Xlib gives it. Every other error
// goes to GDK, whose error traps expect to see theirs.
int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return gdk_error_handler != nullptr ? gdk_error_handler(display, error) : 0;
}

// The freedesktop icon drawn for each symbol name the desktop uses.
const std::map<std::string, std::string, std::less<>>& symbolIcons() {
  static const std::map<std::string, std::string, std::less<>> icons{
      {"film", "camera-video-symbolic"},
      {"rectangle.stack", "view-paged-symbolic"},
      {"folder", "folder-symbolic"},
      {"play.rectangle", "media-playback-start-symbolic"},
      {"arrow.up.forward.square", "send-to-symbolic"},
      {"scissors", "edit-cut-symbolic"},
      {"chevron.left", "go-previous-symbolic"},
  };
  return icons;
}

}  // namespace

Rgba rgba(Colour colour) {
  switch (colour) {
    case Colour::Label: return {0.11, 0.11, 0.12, 1};
    case Colour::SecondaryLabel: return {0.24, 0.24, 0.26, 0.62};
    case Colour::PlaceholderText: return {0.24, 0.24, 0.26, 0.32};
    case Colour::Text: return {0.05, 0.05, 0.06, 1};
    case Colour::Accent: return {0.345, 0.337, 0.839, 1};
    case Colour::Separator: return {0.24, 0.24, 0.26, 0.22};
    case Colour::ControlBackground: return {1, 1, 1, 1};
  }
  return {0, 0, 0, 1};
}

std::string css(Colour colour) {
  // The shared number form, not printf: GTK has set the user's locale, and a
  // decimal comma there would make GTK drop the whole rule.
  const Rgba c = rgba(colour);
  auto channel = [](double value) { return std::to_string(static_cast<int>(value * 255)); };
  return "rgba(" + channel(c.r) + "," + channel(c.g) + "," + channel(c.b) + "," + fixed_decimals(c.a, 3) + ")";
}

std::string iconName(std::string_view symbol) {
  const auto& icons = symbolIcons();
  auto found = icons.find(symbol);
  return found == icons.end() ? std::string() : found->second;
}


// The application's icon: an indigo tile with three white strips of film cut apart.
void drawApplicationIcon(cairo_t* cr, double size) {
  const double radius = size * 0.22;
  cairo_new_sub_path(cr);
  cairo_arc(cr, size - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, size - radius, size - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, radius, size - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.45, 0.44, 0.95);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.29, 0.27, 0.75);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  const double strip = size * 0.16, gap = size * 0.07;
  const double heights[] = {0.52, 0.36, 0.44};
  double x = (size - 3 * strip - 2 * gap) / 2;
  for (double h : heights) {
    const double top = (size - size * h) / 2;
    cairo_rectangle(cr, x, top, strip, size * h);
    cairo_fill(cr);
    x += strip + gap;
  }
}

GdkPixbuf* applicationIconPixbuf(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  drawApplicationIcon(cr, size);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

void setCss(Peer& peer, GtkWidget* target, const std::string& text) {
  if (text == peer.css_text) return;
  GtkStyleContext* context = gtk_widget_get_style_context(target);
  if (peer.provider != nullptr) {
    gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(peer.provider));
    g_object_unref(peer.provider);
    peer.provider = nullptr;
  }
  peer.css_text = text;
  if (text.empty()) return;
  peer.provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(peer.provider, text.c_str(), -1, nullptr);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(peer.provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

std::string fileUriOf(const std::filesystem::path& path) { return file_url(path, false).value_or(""); }

GtkToolkit::GtkToolkit() {
  g_set_application_name(APPLICATION_NAME);
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError) gdk_error_handler = previous;
  }
  GdkPixbuf* icon = applicationIconPixbuf(128);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider,
                                  ".kadrel-window { background-color: #ececef; }"
                                  ".kadrel-window headerbar { background-image: none; background-color: #ececef;"
                                  " border-bottom: none; box-shadow: none; min-height: 30px; padding: 0 6px; }"
                                  ".kadrel-window scrolledwindow, .kadrel-window scrolledwindow viewport"
                                  " { background: transparent; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  // Every event passes here on its way to GTK. While a modal session runs, GTK
  // drops a window manager's close of the main window (the session's dialog
  // holds the grab); the close goes to the main window's delegate instead, which
  // asks before it cancels the run.
  gdk_event_handler_set(
      [](GdkEvent* event, gpointer data) {
        auto* self = static_cast<GtkToolkit*>(data);
        if (event->type == GDK_DELETE && self->session_depth_ > 0 && self->modal_depth_ == self->session_depth_ &&
            self->main_window_ != nullptr && peerOf(*self->main_window_) != nullptr &&
            event->any.window == gtk_widget_get_window(peerOf(*self->main_window_)->window)) {
          windowUserClosed(*self->main_window_);
          return;
        }
        gtk_main_do_event(event);
      },
      this, nullptr);
}

GtkToolkit::~GtkToolkit() {
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
}

void GtkToolkit::activateIgnoringOtherApps() {
  if (main_window_ != nullptr && peerOf(*main_window_) != nullptr)
    gtk_window_present(GTK_WINDOW(peerOf(*main_window_)->window));
}

bool GtkToolkit::dispatchNextEvent(double seconds) {
  bool timed_out = false;
  const guint timer = g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timed_out);
  g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return !timed_out;
}

void GtkToolkit::setMainMenu(const MainMenu& menu) {
  menu_ = menu;
  if (main_window_ != nullptr) installMenu(*main_window_);
}

ModalSession GtkToolkit::beginModalSession(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer != nullptr && (peer->alert == nullptr || !peer->alert->destroyed)) {
    // The dialog can be moved, and closed, which answers as its cancel button.
    makeModalDialog(peer->window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    if (g_object_get_data(G_OBJECT(peer->window), "kadrel-session-keys") == nullptr) {
      g_signal_connect(peer->window, "key-press-event",
                       G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                         return static_cast<GtkToolkit*>(data)->sessionKeyPressed(event);
                       }),
                       this);
      g_object_set_data(G_OBJECT(peer->window), "kadrel-session-keys", GUINT_TO_POINTER(1));
    }
    if (peer->alert != nullptr) peer->alert->answer = MODAL_CONTINUE;
    gtk_widget_show_all(peer->window);
    gtk_window_present(GTK_WINDOW(peer->window));
    session_window_ = peer->window;
  }
  ++modal_depth_;
  ++session_depth_;
  return ModalSession{&window};
}

int GtkToolkit::runModalSession(ModalSession& session) {
  for (int i = 0; i < SESSION_EVENT_LIMIT && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  WindowPeer* peer = session.window != nullptr ? peerOf(*session.window) : nullptr;
  if (peer == nullptr || peer->alert == nullptr) return MODAL_CONTINUE;
  if (peer->alert->destroyed) return MODAL_ABORT;
  return std::exchange(peer->alert->answer, MODAL_CONTINUE);
}

void GtkToolkit::endModalSession(ModalSession& session) {
  WindowPeer* peer = session.window != nullptr ? peerOf(*session.window) : nullptr;
  if (peer != nullptr && (peer->alert == nullptr || !peer->alert->destroyed))
    gtk_window_set_modal(GTK_WINDOW(peer->window), FALSE);
  session_window_ = nullptr;
  --modal_depth_;
  --session_depth_;
  restoreMainWindow();
}

}  // namespace kadrel::desk::gtk

namespace kadrel::desk {

std::unique_ptr<Toolkit> makeGtkToolkit() {
  // The desktop's id names the program to the session before GTK starts: the
  // window's class (X11's WM_CLASS, Wayland's app id) then matches the desktop
  // entry's StartupWMClass, and the shell shows the entry's name and icon.
  if (g_get_prgname() == nullptr) g_set_prgname(application_id());
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  gdk_set_program_class(application_id());
  return std::make_unique<gtk::GtkToolkit>();
}

}  // namespace kadrel::desk
