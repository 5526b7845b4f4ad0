// The GTK backend's windows: the main window with its header bar and menu,
// alerts as modal dialogs of the main window, and the keys: shortcuts match
// the key pressed, whatever the keyboard layout, as GTK's accelerators do.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "desk/gtk_toolkit.h"

namespace kadrel::desk::gtk {

namespace {

bool isLetter(const std::string& key) { return key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])); }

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
  // With Thai (or any non-Latin layout) active, Ctrl+Z is still the key labelled Z.
  char c = 0;
  if ((key.modifiers & CommandModifier) != 0 && event->window != nullptr) c = shortcutKeyOf(event);
  if (c == 0) c = asciiOf(event->keyval);
  if (c == 0) return std::nullopt;
  key.key = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return key;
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
  if (main_window_ != nullptr && peerOf(*main_window_) != nullptr)
    gtk_window_set_transient_for(window, GTK_WINDOW(peerOf(*main_window_)->window));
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
  gtk_window_set_resizable(GTK_WINDOW(peer->window), FALSE);
  peer->header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(peer->header), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(peer->header), "close,minimize:");
  peer->title = gtk_label_new(nullptr);
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(peer->header), peer->title);
  gtk_widget_show(peer->title);
  gtk_window_set_titlebar(GTK_WINDOW(peer->window), peer->header);
  gtk_widget_show(peer->header);
  g_signal_connect(peer->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* p = static_cast<WindowPeer*>(data);
                     auto* self = static_cast<GtkToolkit*>(&p->model->toolkit());
                     // While a modal alert or panel runs, the window cannot be closed.
                     if (self->modal_depth_ == 0) windowUserClosed(*p->model);
                     return TRUE;
                   }),
                   peer);
  g_signal_connect(peer->window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                     auto* p = static_cast<WindowPeer*>(data);
                     return static_cast<GtkToolkit*>(&p->model->toolkit())->keyPressed(*p->model, event);
                   }),
                   peer);
  if (main_window_ == nullptr) main_window_ = &window;
  windowChanged(window);
}

void GtkToolkit::windowDestroyed(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return;
  if (window.kind() == WindowKind::Document && peer->window != nullptr) {
    if (peer->installed != nullptr) gtk_container_remove(GTK_CONTAINER(peer->window), peer->installed);
    gtk_widget_destroy(peer->window);
    g_object_unref(peer->window);
  }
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
  if (auto content = window.contentView()) {
    gtk_widget_set_size_request(peerOf(*content)->widget, static_cast<int>(window.contentSize().width),
                                static_cast<int>(window.contentSize().height));
  }
}

void GtkToolkit::windowContentChanged(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr || window.kind() != WindowKind::Document) return;
  if (peer->installed != nullptr) {
    gtk_container_remove(GTK_CONTAINER(peer->window), peer->installed);
    peer->installed = nullptr;
  }
  if (auto content = window.contentView()) {
    peer->installed = peerOf(*content)->widget;
    gtk_container_add(GTK_CONTAINER(peer->window), peer->installed);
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

void GtkToolkit::windowCenter(Window& window) {
  WindowPeer* peer = peerOf(window);
  if (peer == nullptr) return;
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
  if (WindowPeer* peer = peerOf(window)) {
    gtk_widget_show(peer->window);
    gtk_window_present(GTK_WINDOW(peer->window));
    if (auto content = window.contentView()) refreshHidden(*content);
  }
}

void GtkToolkit::windowOrderOut(Window& window) {
  if (WindowPeer* peer = peerOf(window)) gtk_widget_hide(peer->window);
}

void GtkToolkit::windowMiniaturize(Window& window) {
  if (WindowPeer* peer = peerOf(window)) gtk_window_iconify(GTK_WINDOW(peer->window));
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
void GtkToolkit::alertCreated(Alert& alert) { alert.peer = new AlertPeer; }

void GtkToolkit::alertDestroyed(Alert& alert) {
  auto* peer = static_cast<AlertPeer*>(alert.peer);
  if (peer == nullptr) return;
  if (peer->dialog != nullptr) {
    // The buttons and the accessory belong to their views; take them out before the dialog goes.
    for (const auto& button : alert.buttons()) detach(*button);
    if (alert.accessoryView()) detach(*alert.accessoryView());
    gtk_widget_destroy(peer->dialog);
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
  if (peer == nullptr || peer->dialog == nullptr) return;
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
    g_signal_connect(peer->dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    alertChanged(alert);
    if (!alert.buttons().empty()) gtk_dialog_set_default_response(GTK_DIALOG(peer->dialog), ALERT_FIRST_BUTTON);
  }
  Window& window = alert.window();
  if (window.peer == nullptr) {
    auto* window_peer = new WindowPeer;
    window_peer->model = &window;
    window_peer->window = peer->dialog;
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
  gtk_widget_hide(peer->dialog);
  returnFocus();
  if (response >= ALERT_FIRST_BUTTON && response < ALERT_FIRST_BUTTON + static_cast<int>(alert.buttons().size()))
    return response;
  // Escape answers as the "Cancel" button would, else as the first button.
  for (const auto& button : alert.buttons()) {
    if (button->title() == "Cancel") return static_cast<int>(button->tag());
  }
  return ALERT_FIRST_BUTTON;
}

GtkWindow* GtkToolkit::parentWindow() const {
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
  GtkWidget* button = gtk_menu_button_new();
  gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(button, "Menu");
  gtk_widget_set_can_focus(button, FALSE);
  GtkWidget* menu = gtk_menu_new();
  for (const Submenu& submenu : menu_) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* items = gtk_menu_new();
    for (const MenuItem& item : submenu.items) {
      if (item.command == MenuCommand::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(items), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* entry = gtk_menu_item_new_with_label(item.title.c_str());
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry));
      if (GTK_IS_ACCEL_LABEL(label) && !item.key.empty()) {
        const bool shift = isLetter(item.key) && std::isupper(static_cast<unsigned char>(item.key[0]));
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_unicode_to_keyval(std::tolower(item.key[0])),
                                  static_cast<GdkModifierType>(GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0)));
      }
      auto* command = new MenuItem(item);
      g_object_set_data_full(G_OBJECT(entry), "kadrel-command", command,
                             [](gpointer data) { delete static_cast<MenuItem*>(data); });
      g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry_item, gpointer data) {
                         auto* self = static_cast<GtkToolkit*>(data);
                         self->perform(*static_cast<MenuItem*>(g_object_get_data(G_OBJECT(entry_item), "kadrel-command")));
                       }),
                       this);
      gtk_menu_shell_append(GTK_MENU_SHELL(items), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), top);
  }
  gtk_widget_show_all(menu);
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(peer->header), button);
  gtk_widget_show_all(button);
}

void GtkToolkit::perform(const MenuItem& item) {
  Window* window = item.target != nullptr ? item.target : main_window_;
  GtkWidget* focus = nullptr;
  if (main_window_ != nullptr && peerOf(*main_window_) != nullptr)
    focus = gtk_window_get_focus(GTK_WINDOW(peerOf(*main_window_)->window));
  switch (item.command) {
    case MenuCommand::Separator: return;
    case MenuCommand::Hide:
    case MenuCommand::Miniaturize:
      if (window != nullptr) window->performMiniaturize();
      return;
    case MenuCommand::Close:
      if (window != nullptr && modal_depth_ == 0) windowUserClosed(*window);
      return;
    case MenuCommand::Undo:
    case MenuCommand::Redo:
      if (focus != nullptr && GTK_IS_TEXT_VIEW(focus)) undoOrRedo(focus, item.command == MenuCommand::Undo);
      return;
    case MenuCommand::Cut:
    case MenuCommand::Copy:
    case MenuCommand::Paste:
    case MenuCommand::SelectAll: editCommand(focus, item.command); return;
  }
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

gboolean GtkToolkit::keyPressed(Window& window, GdkEventKey* event) {
  const std::optional<KeyEquivalent> key = keyOf(event);
  if (!key) return FALSE;
  if ((key->modifiers & CommandModifier) != 0 && key->key.size() == 1 && key->key != KEY_RETURN) {
    for (const Submenu& submenu : menu_) {
      for (const MenuItem& item : submenu.items) {
        if (item.key.empty() || !isLetter(item.key)) continue;
        const bool shift = std::isupper(static_cast<unsigned char>(item.key[0])) != 0;
        if (std::tolower(static_cast<unsigned char>(item.key[0])) != key->key[0]) continue;
        if (shift != ((key->modifiers & ShiftModifier) != 0)) continue;
        perform(item);
        return TRUE;
      }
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
}  // namespace kadrel::desk::gtk
