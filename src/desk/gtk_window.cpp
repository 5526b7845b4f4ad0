// The GTK backend's windows: the main window with its header bar (the user's
// own decoration layout) and primary menu, its content laid out at the
// window's size and scrolled below its minimum; alerts as modal dialogs of the
// main window; the about panel, the help page and the window of keyboard
// shortcuts; and the keys: shortcuts match the key pressed, whatever the
// keyboard layout, as GTK's accelerators do.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "desk/gtk_toolkit.h"

namespace kadrel::desk::gtk {

namespace {

// The monitor a window is on, or the one it will open on.
GdkMonitor* monitorOf(GtkWidget* window) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window != nullptr) return gdk_display_get_monitor_at_window(display, gdk_window);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// The accelerator GTK writes for a key: "<Primary><Shift>z", "F1", "Return".
std::string acceleratorOf(const KeyEquivalent& key) {
  std::string text;
  if ((key.modifiers & CommandModifier) != 0) text += "<Primary>";
  if ((key.modifiers & ShiftModifier) != 0) text += "<Shift>";
  if (key.key == KEY_RETURN) return text + "Return";
  if (key.key == KEY_ESCAPE) return text + "Escape";
  if (key.key == "?") return text + "question";
  return text + key.key;
}

// The ASCII character a keyval types, or 0.
char asciiOf(guint keyval) {
  const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
  return c > 0x20 && c < 0x7f ? static_cast<char>(c) : 0;
}

// The character a shortcut's key stands for, read from the key itself as GTK's
// accelerators do: its unshifted level in the active group when that types
// ASCII (so Shift never changes the letter), else in the first group that does
// (the Latin group under a Thai layout).
char shortcutKeyOf(const GdkEventKey* event) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keycode(keymap, event->hardware_keycode, &keys, &keyvals, &count)) return 0;
  char active = 0, first = 0;
  int first_group = G_MAXINT;
  for (gint i = 0; i < count; ++i) {
    if (keys[i].level != 0) continue;
    const char c = asciiOf(keyvals[i]);
    if (c == 0) continue;
    if (keys[i].group == event->group) active = c;
    if (keys[i].group < first_group) {
      first = c;
      first_group = keys[i].group;
    }
  }
  g_free(keys);
  g_free(keyvals);
  return active != 0 ? active : first;
}

// The layer's key for a key press: "\r", "\x1b" or one lower-case character, and the modifiers.
std::optional<KeyEquivalent> keyOf(const GdkEventKey* event) {
  KeyEquivalent key;
  key.modifiers = NoModifier;
  if ((event->state & GDK_CONTROL_MASK) != 0) key.modifiers |= CommandModifier;
  if ((event->state & GDK_SHIFT_MASK) != 0) key.modifiers |= ShiftModifier;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: key.key = KEY_RETURN; return key;
    case GDK_KEY_Escape: key.key = KEY_ESCAPE; return key;
    default: break;
  }
  if (event->keyval >= GDK_KEY_F1 && event->keyval <= GDK_KEY_F12) {
    key.key = "F" + std::to_string(event->keyval - GDK_KEY_F1 + 1);
    return key;
  }
  // With Thai (or any non-Latin layout) active, Ctrl+Z is still the key labelled Z.
  char c = 0;
  if ((key.modifiers & CommandModifier) != 0 && event->window != nullptr) c = shortcutKeyOf(event);
  if (c == 0) c = asciiOf(event->keyval);
  if (c == 0) return std::nullopt;
  // "?" is a shifted key: Ctrl+? is the question mark, or Shift with the key under it on a Latin layout.
  if (event->keyval == GDK_KEY_question || (c == '/' && (key.modifiers & ShiftModifier) != 0)) {
    key.key = "?";
    key.modifiers &= ~static_cast<unsigned>(ShiftModifier);
    return key;
  }
  key.key = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return key;
}

// The answer of an alert to Escape or the closing of its window: its "Cancel"
// button's, else its first button's.
int cancelAnswer(const Alert& alert) {
  for (const auto& button : alert.buttons()) {
    if (button->title() == "Cancel") return static_cast<int>(button->tag());
  }
  return ALERT_FIRST_BUTTON;
}

// The visible button with this key equivalent, enabled or not.
Button* findKeyButton(View& view, const KeyEquivalent& key) {
  if (view.isHidden()) return nullptr;
  if (view.kind() == ViewKind::Button) {
    auto& button = static_cast<Button&>(view);
    if (button.keyEquivalent() == key) return &button;
  }
  for (const auto& child : view.subviews()) {
    if (Button* found = findKeyButton(*child, key)) return found;
  }
  return nullptr;
}

void editCommand(GtkWidget* focus, MenuCommand command) {
  if (focus == nullptr) return;
  if (WEBKIT_IS_WEB_VIEW(focus)) {
    const char* name = command == MenuCommand::Cut     ? WEBKIT_EDITING_COMMAND_CUT
                       : command == MenuCommand::Copy  ? WEBKIT_EDITING_COMMAND_COPY
                       : command == MenuCommand::Paste ? WEBKIT_EDITING_COMMAND_PASTE
                                                       : WEBKIT_EDITING_COMMAND_SELECT_ALL;
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), name);
    return;
  }
  if (!GTK_IS_TEXT_VIEW(focus) && !GTK_IS_ENTRY(focus) && !GTK_IS_LABEL(focus)) return;
  switch (command) {
    case MenuCommand::Cut: g_signal_emit_by_name(focus, "cut-clipboard"); break;
    case MenuCommand::Copy: g_signal_emit_by_name(focus, "copy-clipboard"); break;
    case MenuCommand::Paste: g_signal_emit_by_name(focus, "paste-clipboard"); break;
    default:
      if (GTK_IS_TEXT_VIEW(focus)) g_signal_emit_by_name(focus, "select-all", TRUE);
      else if (GTK_IS_ENTRY(focus)) gtk_editable_select_region(GTK_EDITABLE(focus), 0, -1);
      break;
  }
}

// What the window manager may do with a dialog; the dialog draws its own title bar.
void applyDialogFunctions(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  if (window == nullptr) return;
  const auto functions =
      static_cast<GdkWMFunction>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(dialog), "kadrel-functions")));
  gdk_window_set_functions(window, functions);
}

}  // namespace

void GtkToolkit::makeModalDialog(GtkWidget* dialog, GdkWMFunction functions) {
  GtkWindow* window = GTK_WINDOW(dialog);
  if (GtkWindow* parent = parentWindow(); parent != nullptr && parent != window) gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  g_object_set_data(G_OBJECT(dialog), "kadrel-functions", GUINT_TO_POINTER(static_cast<guint>(functions)));
  if (g_object_get_data(G_OBJECT(dialog), "kadrel-realize") == nullptr) {
    g_signal_connect(dialog, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) { applyDialogFunctions(widget); }),
                     nullptr);
    // Some window managers still minimise a dialog from the keyboard, and its
    // main window with it: both come straight back.
    g_signal_connect(dialog, "window-state-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* event, gpointer data) -> gboolean {
                       if ((event->changed_mask & event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                           gtk_window_get_modal(GTK_WINDOW(widget))) {
                         static_cast<GtkToolkit*>(data)->restoreMainWindow();
                         gtk_window_deiconify(GTK_WINDOW(widget));
                         gtk_window_present(GTK_WINDOW(widget));
                       }
                       return FALSE;
                     }),
                     this);
    g_object_set_data(G_OBJECT(dialog), "kadrel-realize", GUINT_TO_POINTER(1));
  }
  applyDialogFunctions(dialog);
}

void GtkToolkit::restoreMainWindow() {
  if (main_window_ == nullptr || peerOf(*main_window_) == nullptr || !main_window_->isVisible()) return;
  GtkWidget* window = peerOf(*main_window_)->window;
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  // A main window minimised behind a dialog comes back when the dialog ends.
  if (gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0)
    gtk_window_deiconify(GTK_WINDOW(window));
  gtk_window_present(GTK_WINDOW(window));
}

void GtkToolkit::returnFocus() {
  restoreMainWindow();
  if (main_window_ == nullptr) return;
  if (auto responder = main_window_->firstResponder()) windowFocus(*main_window_, *responder);
  else if (auto first = main_window_->initialFirstResponder()) windowFocus(*main_window_, *first);
}

void GtkToolkit::windowCreated(Window& window) {
  auto* peer = new WindowPeer;
  peer->model = &window;
  window.peer = peer;
  peer->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(peer->window);
  gtk_style_context_add_class(gtk_widget_get_style_context(peer->window), "kadrel-window");
  // The header bar follows the user's decoration layout (gtk-decoration-layout).
  peer->header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(peer->header), TRUE);
  peer->title = gtk_label_new(nullptr);
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(peer->header), peer->title);
  gtk_widget_show(peer->title);
  gtk_window_set_titlebar(GTK_WINDOW(peer->window), peer->header);
  gtk_widget_show(peer->header);
  // The content scrolls only when the window is smaller than the content's minimum.
  peer->scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(peer->scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(peer->window), peer->scroller);
  gtk_widget_show(peer->scroller);
  g_signal_connect(peer->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* p = static_cast<WindowPeer*>(data);
                     auto* self = static_cast<GtkToolkit*>(&p->model->toolkit());
                     // While a modal alert or panel runs, the window cannot be closed; during
                     // a modal session (a run) its delegate decides.
                     if (self->modal_depth_ == self->session_depth_) windowUserClosed(*p->model);
                     return TRUE;
                   }),
                   peer);
  g_signal_connect(peer->window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                     auto* p = static_cast<WindowPeer*>(data);
                     return static_cast<GtkToolkit*>(&p->model->toolkit())->keyPressed(*p->model, event);
                   }),
                   peer);
  // Once it is on the screen, a window that came out larger than the screen is brought within it.
  g_signal_connect(peer->window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* p = static_cast<WindowPeer*>(data);
                     if (!p->fitted) {
                       p->fitted = true;
                       static_cast<GtkToolkit*>(&p->model->toolkit())->fitToScreen(*p);
                     }
                     return FALSE;
                   }),
                   peer);
  g_signal_connect(peer->window, "set-focus", G_CALLBACK(+[](GtkWindow*, GtkWidget* focus, gpointer data) {
                     if (focus != nullptr) scrollToFocus(*static_cast<WindowPeer*>(data), focus);
                   }),
                   peer);
  if (main_window_ == nullptr) main_window_ = &window;
  windowChanged(window);
}

void GtkToolkit::windowDestroyed(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return;
  if (window.kind() == WindowKind::Document && peer->window != nullptr) {
    if (peer->installed != nullptr) {
      g_signal_handler_disconnect(peer->installed, peer->allocated);
      gtk_container_remove(GTK_CONTAINER(peer->scroller), peer->installed);
    }
    gtk_widget_destroy(peer->window);
    g_object_unref(peer->window);
  }
  if (peer->relayout != 0) g_source_remove(peer->relayout);
  if (main_window_ == &window) main_window_ = nullptr;
  delete peer;
  window.peer = nullptr;
}

void GtkToolkit::windowChanged(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr || window.kind() != WindowKind::Document) return;
  gtk_window_set_title(GTK_WINDOW(peer->window), window.title().c_str());
  // A hidden title keeps the header bar empty; the window manager still knows the name.
  gtk_label_set_text(GTK_LABEL(peer->title), window.titleVisible() ? window.title().c_str() : "");
  applySize(*peer);
}

void GtkToolkit::windowMinSizeChanged(Window& window) {
  if (WindowPeer* peer = peerOf(window); peer != nullptr && window.kind() == WindowKind::Document) applySize(*peer);
}

void GtkToolkit::applySize(WindowPeer& peer) {
  const Window& window = *peer.model;
  GdkMonitor* monitor = monitorOf(peer.window);
  GdkRectangle area{0, 0, G_MAXINT / 2, G_MAXINT / 2};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  int header = 0;
  gtk_widget_get_preferred_height(peer.header, nullptr, &header);
  header = std::max(header, gtk_widget_get_allocated_height(peer.header));
  // Never larger than the screen's work area: what does not fit scrolls.
  const int room_width = std::max(1, area.width), room_height = std::max(1, area.height - header);
  const Size min = window.contentMinSize();
  gtk_widget_set_size_request(peer.scroller, std::min(static_cast<int>(std::ceil(min.width)), room_width),
                              std::min(static_cast<int>(std::ceil(min.height)), room_height));
  const Size size = window.contentSize();
  if (size.width <= 0 || size.height <= 0 || size == peer.laid_out) return;
  peer.laid_out = size;
  const int width = std::min(static_cast<int>(std::ceil(size.width)), room_width);
  // Both sizes are the window's below its title bar, which GTK draws on top.
  const int height = std::min(static_cast<int>(std::ceil(size.height)), room_height);
  // The first size is the default; later ones are asked of the window manager.
  if (!peer.sized) {
    gtk_window_set_default_size(GTK_WINDOW(peer.window), width, height);
    peer.sized = true;
  } else {
    gtk_window_resize(GTK_WINDOW(peer.window), width, height);
  }
}

void GtkToolkit::fitToScreen(WindowPeer& peer) {
  GdkWindow* window = gtk_widget_get_window(peer.window);
  GdkMonitor* monitor = monitorOf(peer.window);
  if (window == nullptr || monitor == nullptr) return;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(window, &frame);
  // The window's borders and title bar as drawn: what the estimate before showing could not know.
  const int over_width = std::max(0, frame.width - area.width);
  const int over_height = std::max(0, frame.height - area.height);
  if (over_width > 0 || over_height > 0) {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(peer.window), &width, &height);
    GtkRequisition minimum;
    gtk_widget_get_size_request(peer.scroller, &minimum.width, &minimum.height);
    gtk_widget_set_size_request(peer.scroller, std::max(1, std::min(minimum.width, minimum.width - over_width)),
                                std::max(1, std::min(minimum.height, minimum.height - over_height)));
    gtk_window_resize(GTK_WINDOW(peer.window), std::max(1, width - over_width), std::max(1, height - over_height));
  }
  const int x = std::clamp(frame.x, area.x, std::max(area.x, area.x + area.width - frame.width + over_width));
  const int y = std::clamp(frame.y, area.y, std::max(area.y, area.y + area.height - frame.height + over_height));
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(peer.window), x, y);
}

void GtkToolkit::contentAllocated(WindowPeer& peer, const GdkRectangle& allocation) {
  const Size min = peer.model->contentMinSize();
  const Size size{std::max<double>(allocation.width, min.width), std::max<double>(allocation.height, min.height)};
  gtk_layout_set_size(GTK_LAYOUT(peer.installed), static_cast<guint>(std::ceil(size.width)),
                      static_cast<guint>(std::ceil(size.height)));
  if (size == peer.laid_out && peer.relayout == 0) return;
  // The views move once this allocation is over: what they ask of GTK during it would be lost.
  peer.pending = size;
  if (peer.relayout == 0) {
    peer.relayout = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<WindowPeer*>(data);
          p->relayout = 0;
          p->laid_out = p->pending;
          windowUserResized(*p->model, p->pending);
          return G_SOURCE_REMOVE;
        },
        &peer, nullptr);
  }
}

void GtkToolkit::scrollToFocus(WindowPeer& peer, GtkWidget* focus) {
  if (peer.installed == nullptr || !gtk_widget_is_ancestor(focus, peer.installed)) return;
  int x = 0, y = 0;
  // In the layout's own coordinates, which the scrolling moves: add the scrolled distance back.
  if (!gtk_widget_translate_coordinates(focus, peer.installed, 0, 0, &x, &y)) return;
  GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(peer.installed));
  GtkAdjustment* horizontal = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(peer.installed));
  const double top = y + gtk_adjustment_get_value(vertical), left = x + gtk_adjustment_get_value(horizontal);
  gtk_adjustment_clamp_page(vertical, top, top + gtk_widget_get_allocated_height(focus));
  gtk_adjustment_clamp_page(horizontal, left, left + gtk_widget_get_allocated_width(focus));
}

void GtkToolkit::windowContentChanged(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr || window.kind() != WindowKind::Document) return;
  if (peer->installed != nullptr) {
    g_signal_handler_disconnect(peer->installed, peer->allocated);
    gtk_container_remove(GTK_CONTAINER(peer->scroller), peer->installed);
    if (Peer* old = static_cast<Peer*>(g_object_get_data(G_OBJECT(peer->installed), "kadrel-peer")))
      old->window_content = false;
    peer->installed = nullptr;
  }
  if (auto content = window.contentView()) {
    Peer* content_peer = peerOf(*content);
    content_peer->window_content = true;
    peer->installed = content_peer->widget;
    g_object_set_data(G_OBJECT(peer->installed), "kadrel-peer", content_peer);
    // The window, not the content's frame, sets its size.
    gtk_widget_set_size_request(peer->installed, -1, -1);
    gtk_container_add(GTK_CONTAINER(peer->scroller), peer->installed);
    peer->allocated = g_signal_connect(peer->installed, "size-allocate",
                                       G_CALLBACK(+[](GtkWidget*, GdkRectangle* allocation, gpointer data) {
                                         contentAllocated(*static_cast<WindowPeer*>(data), *allocation);
                                       }),
                                       peer);
    gtk_widget_show_all(peer->installed);
    refreshHidden(*content);
    windowChanged(window);
  }
}

Rect GtkToolkit::windowFrame(const Window& window) const {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return {};
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(peer->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(peer->window), &w, &h);
  return {static_cast<double>(x), screenHeight() - y - h, static_cast<double>(w), static_cast<double>(h)};
}

void GtkToolkit::windowSetFrame(Window& window, Rect frame) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return;
  const int top = static_cast<int>(std::lround(screenHeight() - frame.y - frame.height));
  gtk_window_move(GTK_WINDOW(peer->window), static_cast<int>(std::lround(frame.x)), top);
}

std::optional<Rect> GtkToolkit::windowScreenVisibleFrame(const Window& window) const {
  WindowPeer* peer = peerOf(window);
  GdkDisplay* display = gdk_display_get_default();
  if (peer == nullptr || display == nullptr) return std::nullopt;
  GdkWindow* gdk_window = gtk_widget_get_window(peer->window);
  if (gdk_window == nullptr || !gtk_widget_get_visible(peer->window)) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return Rect{static_cast<double>(area.x), screenHeight() - area.y - area.height, static_cast<double>(area.width),
              static_cast<double>(area.height)};
}

// An alert's window whose dialog is gone.
bool gone(const WindowPeer* peer) { return peer != nullptr && peer->alert != nullptr && peer->alert->destroyed; }

void GtkToolkit::windowCenter(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr || gone(peer)) return;
  GtkWindow* gtk_window = GTK_WINDOW(peer->window);
  if (!gtk_widget_get_visible(peer->window)) {
    gtk_window_set_position(gtk_window, window.kind() == WindowKind::Alert ? GTK_WIN_POS_CENTER_ON_PARENT
                                                                           : GTK_WIN_POS_CENTER);
    return;
  }
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), gtk_widget_get_window(peer->window));
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  GtkRequisition natural;
  gtk_widget_get_preferred_size(peer->window, nullptr, &natural);
  gtk_window_move(gtk_window, area.x + std::max(0, (area.width - natural.width) / 2),
                  area.y + std::max(0, (area.height - natural.height) / 2));
}

void GtkToolkit::windowOrderFront(Window& window) {
  if (WindowPeer* peer = peerOf(window); peer != nullptr && !gone(peer)) {
    // The header bar is complete now (its menu included): size the window to the screen with it.
    if (window.kind() == WindowKind::Document && !gtk_widget_get_mapped(peer->window)) {
      peer->laid_out = {};
      applySize(*peer);
    }
    gtk_widget_show(peer->window);
    gtk_window_present(GTK_WINDOW(peer->window));
    if (auto content = window.contentView()) refreshHidden(*content);
  }
}

void GtkToolkit::windowOrderOut(Window& window) {
  if (WindowPeer* peer = peerOf(window); peer != nullptr && !gone(peer)) gtk_widget_hide(peer->window);
}

void GtkToolkit::windowMiniaturize(Window& window) {
  if (WindowPeer* peer = peerOf(window); peer != nullptr && !gone(peer)) gtk_window_iconify(GTK_WINDOW(peer->window));
}

void GtkToolkit::windowFocus(Window&, View& view) {
  Peer* peer = peerOf(view);
  if (peer == nullptr) return;
  GtkWidget* target = peer->inner != nullptr ? peer->inner : peer->widget;
  // A page still behind its backdrop takes the focus once it shows.
  if (view.kind() == ViewKind::WebView && !gtk_widget_get_child_visible(target)) {
    g_object_set_data(G_OBJECT(target), "kadrel-wants-focus", GUINT_TO_POINTER(1));
    return;
  }
  gtk_widget_grab_focus(target);
}

// Alerts.
void GtkToolkit::alertCreated(Alert& alert) {
  auto* peer = new AlertPeer;
  peer->model = &alert;
  alert.peer = peer;
}

void GtkToolkit::alertDestroyed(Alert& alert) {
  auto* peer = static_cast<AlertPeer*>(alert.peer);
  if (peer == nullptr) return;
  if (peer->dialog != nullptr) {
    g_signal_handlers_disconnect_by_data(peer->dialog, peer);
    if (!peer->destroyed) {
      // The buttons and the accessory belong to their views; take them out before the dialog goes.
      for (const auto& button : alert.buttons()) detach(*button);
      if (alert.accessoryView()) detach(*alert.accessoryView());
      gtk_widget_destroy(peer->dialog);
    }
    g_object_unref(peer->dialog);
  }
  if (alert.window().peer != nullptr) {
    delete peerOf(alert.window());
    alert.window().peer = nullptr;
  }
  delete peer;
  alert.peer = nullptr;
}

void GtkToolkit::alertChanged(Alert& alert) {
  auto* peer = static_cast<AlertPeer*>(alert.peer);
  if (peer == nullptr || peer->dialog == nullptr || peer->destroyed) return;
  g_object_set(peer->dialog, "text", alert.messageText().c_str(), "secondary-text",
               alert.informativeText().c_str(), nullptr);
  for (; peer->buttons_added < alert.buttons().size(); ++peer->buttons_added) {
    const auto& button = alert.buttons()[peer->buttons_added];
    gtk_widget_set_can_default(peerOf(*button)->widget, TRUE);
    gtk_dialog_add_action_widget(GTK_DIALOG(peer->dialog), peerOf(*button)->widget, static_cast<gint>(button->tag()));
  }
  if (!peer->accessory_added && alert.accessoryView()) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(peer->dialog));
    GtkWidget* widget = peerOf(*alert.accessoryView())->widget;
    const Rect& frame = alert.accessoryView()->frame();
    gtk_widget_set_size_request(widget, static_cast<int>(frame.width), static_cast<int>(frame.height));
    gtk_box_pack_start(GTK_BOX(area), widget, FALSE, FALSE, 6);
    peer->accessory_added = true;
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // More than three buttons stand in a column, as on the system's alerts.
  GtkWidget* actions = gtk_dialog_get_action_area(GTK_DIALOG(peer->dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (alert.buttons().size() > 3) {
    gtk_orientable_set_orientation(GTK_ORIENTABLE(actions), GTK_ORIENTATION_VERTICAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_EXPAND);
  }
}

void GtkToolkit::alertLayout(Alert& alert) {
  auto* peer = static_cast<AlertPeer*>(alert.peer);
  if (peer == nullptr) return;
  if (peer->dialog == nullptr) {
    peer->dialog = gtk_message_dialog_new(parentWindow(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_NONE, "%s", alert.messageText().c_str());
    g_object_ref_sink(peer->dialog);
    gtk_window_set_title(GTK_WINDOW(peer->dialog), APPLICATION_NAME);
    gtk_window_set_resizable(GTK_WINDOW(peer->dialog), FALSE);
    // The dialog draws its own title bar with no window controls: window
    // managers offer minimise on dialogs whatever the hints say, and
    // minimising a modal dialog takes its main window with it.
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), APPLICATION_NAME);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(header), "kadrel-alert");
    gtk_widget_show(header);
    gtk_window_set_titlebar(GTK_WINDOW(peer->dialog), header);
    // Closing the dialog (Escape, the window manager) answers as its cancel
    // button; the dialog itself stays until its alert goes.
    g_signal_connect(peer->dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    g_signal_connect(peer->dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                       auto* p = static_cast<AlertPeer*>(data);
                       p->answer = response >= ALERT_FIRST_BUTTON ? response : cancelAnswer(*p->model);
                     }),
                     peer);
    // Destroyed from outside (a window manager, a session's end): the views keep
    // their widgets, and nothing touches the dialog again.
    g_signal_connect(peer->dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* p = static_cast<AlertPeer*>(data);
                       if (p->destroyed) return;
                       p->destroyed = true;
                       for (const auto& button : p->model->buttons()) detach(*button);
                       if (p->model->accessoryView()) detach(*p->model->accessoryView());
                     }),
                     peer);
    alertChanged(alert);
    if (!alert.buttons().empty()) gtk_dialog_set_default_response(GTK_DIALOG(peer->dialog), ALERT_FIRST_BUTTON);
  }
  Window& window = alert.window();
  if (window.peer == nullptr) {
    auto* window_peer = new WindowPeer;
    window_peer->model = &window;
    window_peer->window = peer->dialog;
    window_peer->alert = peer;
    window.peer = window_peer;
  }
}

int GtkToolkit::alertRunModal(Alert& alert) {
  alertLayout(alert);
  auto* peer = static_cast<AlertPeer*>(alert.peer);
  makeModalDialog(peer->dialog, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  ++modal_depth_;
  const gint response = gtk_dialog_run(GTK_DIALOG(peer->dialog));
  --modal_depth_;
  if (!peer->destroyed) gtk_widget_hide(peer->dialog);
  returnFocus();
  if (response >= ALERT_FIRST_BUTTON && response < ALERT_FIRST_BUTTON + static_cast<int>(alert.buttons().size()))
    return response;
  // Escape, the window's close or its destruction answer as the cancel button.
  return cancelAnswer(alert);
}

GtkWindow* GtkToolkit::parentWindow() const {
  // During a run, what it asks belongs to its progress dialog, which has the keyboard.
  if (session_window_ != nullptr && gtk_widget_get_visible(session_window_)) return GTK_WINDOW(session_window_);
  if (main_window_ == nullptr || peerOf(*main_window_) == nullptr) return nullptr;
  GtkWidget* window = peerOf(*main_window_)->window;
  return gtk_widget_get_visible(window) ? GTK_WINDOW(window) : nullptr;
}

double GtkToolkit::screenHeight() {
  GdkDisplay* display = gdk_display_get_default();
  int bottom = 0;
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
    bottom = std::max(bottom, geometry.y + geometry.height);
  }
  return bottom;
}

void GtkToolkit::detach(View& view) {
  Peer* peer = peerOf(view);
  if (peer == nullptr) return;
  GtkWidget* parent = gtk_widget_get_parent(peer->widget);
  if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer->widget);
}

// Hidden views stay hidden after a show_all of their window.
void GtkToolkit::refreshHidden(View& view) {
  if (Peer* peer = peerOf(view)) gtk_widget_set_visible(peer->widget, !view.isHidden());
  for (const auto& child : view.subviews()) refreshHidden(*child);
}


void GtkToolkit::installMenu(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return;
  if (peer->menu_button != nullptr) gtk_widget_destroy(peer->menu_button);
  // A GMenu of the items, section by section; each item is an action of the window's "app" group.
  GMenu* model = g_menu_new();
  GSimpleActionGroup* actions = g_simple_action_group_new();
  int index = 0;
  for (const auto& section : menu_.sections) {
    GMenu* part = g_menu_new();
    for (const MenuItem& item : section) {
      const std::string name = "item" + std::to_string(index++);
      GMenuItem* entry = g_menu_item_new(item.title.c_str(), ("app." + name).c_str());
      if (item.key) g_menu_item_set_attribute(entry, "accel", "s", acceleratorOf(*item.key).c_str());
      g_menu_append_item(part, entry);
      g_object_unref(entry);
      GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
      auto* command = new MenuItem(item);
      g_object_set_data_full(G_OBJECT(action), "kadrel-command", command,
                             [](gpointer data) { delete static_cast<MenuItem*>(data); });
      g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* activated, GVariant*, gpointer data) {
                         auto* self = static_cast<GtkToolkit*>(data);
                         self->perform(*static_cast<MenuItem*>(g_object_get_data(G_OBJECT(activated), "kadrel-command")));
                       }),
                       this);
      g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
      g_object_unref(action);
    }
    g_menu_append_section(model, nullptr, G_MENU_MODEL(part));
    g_object_unref(part);
  }
  gtk_widget_insert_action_group(peer->window, "app", G_ACTION_GROUP(actions));
  g_object_unref(actions);

  GtkWidget* button = gtk_menu_button_new();
  gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
  gtk_widget_set_tooltip_text(button, MAIN_MENU_NAME);
  atk_object_set_name(gtk_widget_get_accessible(button), MAIN_MENU_NAME);
  gtk_menu_button_set_use_popover(GTK_MENU_BUTTON(button), TRUE);
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(model));
  g_object_unref(model);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(peer->header), button);
  gtk_widget_show_all(button);
  peer->menu_button = button;
}

void GtkToolkit::perform(const MenuItem& item) {
  Window* window = item.target != nullptr ? item.target : main_window_;
  GtkWidget* focus = nullptr;
  if (main_window_ != nullptr && peerOf(*main_window_) != nullptr)
    focus = gtk_window_get_focus(GTK_WINDOW(peerOf(*main_window_)->window));
  switch (item.command) {
    case MenuCommand::Miniaturize:
      if (window != nullptr) window->performMiniaturize();
      return;
    case MenuCommand::Close:
      if (window != nullptr && modal_depth_ == session_depth_) windowUserClosed(*window);
      return;
    case MenuCommand::Undo:
    case MenuCommand::Redo:
      if (focus != nullptr && GTK_IS_TEXT_VIEW(focus)) undoOrRedo(focus, item.command == MenuCommand::Undo);
      return;
    case MenuCommand::Cut:
    case MenuCommand::Copy:
    case MenuCommand::Paste:
    case MenuCommand::SelectAll: editCommand(focus, item.command); return;
    case MenuCommand::ShowShortcuts: showShortcuts(); return;
    case MenuCommand::ShowHelp: showHelp(); return;
    case MenuCommand::ShowAbout: showAbout(); return;
  }
}

void GtkToolkit::runDialog(GtkWidget* dialog) {
  if (GtkWindow* parent = parentWindow()) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  ++modal_depth_;
  gtk_dialog_run(GTK_DIALOG(dialog));
  --modal_depth_;
  gtk_widget_destroy(dialog);
  returnFocus();
}

void GtkToolkit::showAbout() {
  if (modal_depth_ > 0) return;
  const AboutPanel& about = menu_.about;
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* panel = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(panel, about.name.c_str());
  gtk_about_dialog_set_version(panel, about.version.c_str());
  gtk_about_dialog_set_comments(panel, about.comments.c_str());
  // GTK names the MIT licence itself; any other is shown as its identifier.
  if (about.licence == "MIT") gtk_about_dialog_set_license_type(panel, GTK_LICENSE_MIT_X11);
  else gtk_about_dialog_set_license(panel, about.licence.c_str());
  GdkPixbuf* logo = applicationIconPixbuf(128);
  gtk_about_dialog_set_logo(panel, logo);
  g_object_unref(logo);
  runDialog(dialog);
}

void GtkToolkit::showHelp() {
  if (modal_depth_ > 0) return;
  const HelpPage& help = menu_.help;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(help.title.c_str(), parentWindow(), GTK_DIALOG_USE_HEADER_BAR,
                                                  nullptr, nullptr);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 560, 520);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(scroller, TRUE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 18);
  for (const std::string& paragraph : help.paragraphs) {
    GtkWidget* text = gtk_label_new(paragraph.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    gtk_box_pack_start(GTK_BOX(column), text, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(scroller), column);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), scroller, TRUE, TRUE, 0);
  gtk_widget_show_all(scroller);
  runDialog(dialog);
}

void GtkToolkit::showShortcuts() {
  if (modal_depth_ > 0) return;
  GtkWidget* window = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_WINDOW, "modal", TRUE, nullptr));
  if (GtkWindow* parent = parentWindow()) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  GtkWidget* section =
      GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "visible", TRUE, "section-name", "shortcuts", nullptr));
  for (const ShortcutGroup& group : menu_.shortcuts) {
    GtkWidget* box = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "visible", TRUE, "title", group.title.c_str(), nullptr));
    for (const Shortcut& shortcut : group.shortcuts) {
      GtkWidget* line = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SHORTCUT, "visible", TRUE, "title",
                                                shortcut.title.c_str(), "accelerator",
                                                acceleratorOf(shortcut.key).c_str(), nullptr));
      gtk_container_add(GTK_CONTAINER(box), line);
    }
    gtk_container_add(GTK_CONTAINER(section), box);
  }
  gtk_container_add(GTK_CONTAINER(window), section);
  // The shortcuts window closes itself (Escape, its close button); it is shown modally until then.
  g_object_ref(window);
  ++modal_depth_;
  bool closed = false;
  auto flag = G_CALLBACK(+[](GtkWidget*, gpointer closed_flag) { *static_cast<bool*>(closed_flag) = true; });
  g_signal_connect(window, "hide", flag, &closed);
  g_signal_connect(window, "destroy", flag, &closed);
  gtk_widget_show(window);
  while (!closed) g_main_context_iteration(nullptr, TRUE);
  --modal_depth_;
  g_signal_handlers_disconnect_by_data(window, &closed);
  gtk_widget_destroy(window);
  g_object_unref(window);
  returnFocus();
}

std::vector<Peer*> GtkToolkit::textPeers() const {
  std::vector<Peer*> peers;
  if (main_window_ == nullptr) return peers;
  std::function<void(View&)> walk = [&](View& view) {
    if (view.kind() == ViewKind::ScrollView) {
      if (auto document = static_cast<ScrollView&>(view).documentView()) walk(*document);
    }
    if (view.kind() == ViewKind::TextView && peerOf(view) != nullptr) peers.push_back(peerOf(view));
    for (const auto& child : view.subviews()) walk(*child);
  };
  if (auto content = main_window_->contentView()) walk(*content);
  return peers;
}

// The menu item or key of the menu that this key press is, if any.
const MenuItem* menuItemFor(const MainMenu& menu, const KeyEquivalent& key) {
  for (const auto& section : menu.sections)
    for (const MenuItem& item : section)
      if (item.key == key) return &item;
  for (const MenuItem& item : menu.keys)
    if (item.key == key) return &item;
  return nullptr;
}

gboolean GtkToolkit::keyPressed(Window& window, GdkEventKey* event) {
  WindowPeer* peer = peerOf(window);
  // F10 opens and closes the primary menu; while it is open, its keys are its own.
  if (peer != nullptr && peer->menu_button != nullptr) {
    GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(peer->menu_button);
    if (event->keyval == GDK_KEY_F10 && (event->state & gtk_accelerator_get_default_mod_mask()) == 0) {
      gtk_toggle_button_set_active(toggle, !gtk_toggle_button_get_active(toggle));
      return TRUE;
    }
    if (gtk_toggle_button_get_active(toggle)) return FALSE;
  }
  const std::optional<KeyEquivalent> key = keyOf(event);
  if (!key) return FALSE;
  if (key->key != KEY_RETURN && key->key != KEY_ESCAPE) {
    if (const MenuItem* item = menuItemFor(menu_, *key)) {
      perform(*item);
      return TRUE;
    }
  }
  // A button's key is taken even while the button is disabled: Ctrl+Return
  // must never fall through to the brief as a line break.
  if (auto content = window.contentView()) {
    if (Button* button = findKeyButton(*content, *key)) {
      button->performClick();
      return TRUE;
    }
  }
  return FALSE;
}

gboolean GtkToolkit::sessionKeyPressed(GdkEventKey* event) {
  const std::optional<KeyEquivalent> key = keyOf(event);
  if (!key || main_window_ == nullptr) return FALSE;
  const MenuItem* item = menuItemFor(menu_, *key);
  if (item == nullptr || item->command != MenuCommand::Close) return FALSE;
  // Ctrl+Q and Ctrl+W ask the main window to close, as its close button does.
  perform(*item);
  return TRUE;
}
}  // namespace kadrel::desk::gtk
