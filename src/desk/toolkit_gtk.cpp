// The real toolkit on Linux: GTK 3 widgets mirror the layer's views, a
// GtkHeaderBar carries the window controls and the main menu (so the content
// keeps its exact size), and WebKitGTK shows web pages with in-memory website
// data and a content filter that lets the page read only its folder.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desk/toolkit.h"

namespace kadrel::desk {

namespace {

// Shown to the desktop through g_set_application_name and used as the title of alert dialogs.
constexpr const char* APPLICATION_NAME = "Kadrel";
// The time between two steps of an indeterminate progress bar; 80 ms gives about twelve steps a
// second.
constexpr int PULSE_MILLISECONDS = 80;
// The cap on events that one runModalSession call handles, so a steady stream of events cannot
// keep control from the caller.
constexpr int SESSION_EVENT_LIMIT = 64;
// How long restrictToFolder waits for the content filter to compile before it gives up and the
// page load is refused.
constexpr int FILTER_COMPILE_TIMEOUT_MS = 10000;

// Channels run from 0 to 1, which is what cairo takes. css() scales them to 255 and
// labelAttributes() to 65535.
struct Rgba {
  double r, g, b, a;
};

// A light system palette.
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
  // Reached only for a value outside the cases above. The switch has no default, so a compiler
  // with switch warnings on can point out a colour added to the enum but not here.
  return {0, 0, 0, 1};
}

// Channels are cut, not rounded, to whole numbers: Accent's 0.345, 0.337 and 0.839 times 255
// become 87, 85 and 213. Alpha stays a fraction, as CSS expects.
std::string css(Colour colour) {
  const Rgba c = rgba(colour);
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                static_cast<int>(c.b * 255), c.a);
  return text;
}

// The freedesktop icon drawn for each symbol name the desktop uses.
const std::map<std::string, std::string, std::less<>>& symbolIcons() {
  // Built once, on the first call. The transparent std::less<> lets iconName() look up a
  // string_view without first making a std::string.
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

// An unknown symbol gives an empty string, and knowsSymbol() relies on that to answer false.
std::string iconName(std::string_view symbol) {
  const auto& icons = symbolIcons();
  auto found = icons.find(symbol);
  return found == icons.end() ? std::string() : found->second;
}

// The application's icon: an indigo tile with three white strips of film cut apart.
void drawApplicationIcon(cairo_t* cr, double size) {
  // All measures are fractions of the size, so the same code draws a 128 pixel window icon and a
  // small icon in an image view. At 128 the corner radius is 28.16.
  const double radius = size * 0.22;
  // Starts a fresh path, so that cairo does not draw a line from an earlier current point to the
  // first arc.
  cairo_new_sub_path(cr);
  // With y growing downwards, angles run clockwise: this arc is the top right corner, followed by
  // bottom right, bottom left and top left. Cairo joins one arc to the next with a straight line,
  // which makes the edges.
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
  // Centres the three strips and two gaps: they take 3 * 0.16 + 2 * 0.07 = 0.62 of the size, which
  // leaves 0.19 on either side. At 128 the first strip starts at 24.32 and the next one 29.44
  // further on.
  double x = (size - 3 * strip - 2 * gap) / 2;
  for (double h : heights) {
    const double top = (size - size * h) / 2;
    cairo_rectangle(cr, x, top, strip, size * h);
    cairo_fill(cr);
    x += strip + gap;
  }
}

// One change of the buffer: text put in at the offset, or, when insert is false, text taken out
// from there. Either way the text is kept, so the edit can be run in both directions by
// applyEdits().
struct UndoEdit {
  bool insert = true;
  // Counted in characters, as GtkTextIter does, while text.size() counts UTF-8 bytes. Adding a
  // length to an offset therefore needs g_utf8_strlen: "é" moves it by one, though it takes two
  // bytes.
  int offset = 0;
  std::string text;
};

/// Undo and redo of the user's edits in a GtkTextView, one group per user action.
struct UndoStack {
  // The newest group is at the back of both stacks. undoOrRedo() moves a group from one to the
  // other, and a new user edit empties redo.
  std::vector<std::vector<UndoEdit>> undo;
  std::vector<std::vector<UndoEdit>> redo;
  // The edits of the user action still under way, in the order they happened. onEndUserAction()
  // moves them to undo.
  std::vector<UndoEdit> group;
  // Counts begin-user-action signals without their end, since GTK lets user actions nest.
  int depth = 0;
  // Set while applyEdits() changes the buffer, so that the insert and delete handlers do not
  // record an undo as a new edit.
  bool applying = false;
};

// The GTK side of one View, reached through view.peer. viewCreated() makes it and viewDestroyed()
// frees it. It holds its own reference to the widget, so taking the widget out of a parent does
// not destroy it.
struct Peer {
  // Set to null at the start of the teardown, so a late click signal finds no view to call.
  View* view = nullptr;
  GtkWidget* widget = nullptr;  ///< placed in the parent
  GtkWidget* inner = nullptr;   ///< the text view of a scroll view's document, the label of a button
  // The widget's current style sheet, with one reference held here; null when setCss() last got an
  // empty text.
  GtkCssProvider* provider = nullptr;
  // The text behind provider, kept so that setCss() can tell when nothing changed.
  std::string css_text;
  // The GLib source id of the running pulse timer, or 0 when there is none.
  guint pulse = 0;
  // Set while applyTextView() writes the model's text into the buffer, so that the signal handlers
  // neither send that text back to the model nor record it for undo.
  bool updating = false;
  bool enabled = true;
  UndoStack undo;
  // Set for web views alone. It is where restrictToFolder() puts its filter, and the reference
  // held here is dropped in viewDestroyed().
  WebKitUserContentManager* content_manager = nullptr;
  std::string filter_folder;
};

// The GTK side of a Window. A document window has all these widgets. An alert's window gets a peer
// from alertLayout() with just the model and the dialog as its window, so header, title and
// installed stay null.
struct WindowPeer {
  Window* model = nullptr;
  // For a document window this peer holds a reference. For an alert it is borrowed from AlertPeer,
  // which destroys the dialog itself.
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* title = nullptr;
  GtkWidget* installed = nullptr;  ///< the content widget now inside the window
};

// The GTK side of an Alert. The dialog is null until alertLayout() first runs, so changes made
// before then wait in the model.
struct AlertPeer {
  GtkWidget* dialog = nullptr;
  // How many of the alert's buttons are already in the dialog. alertChanged() runs repeatedly and
  // goes on from here, so a button is not added twice.
  std::size_t buttons_added = 0;
  bool accessory_added = false;
};

// Null when the object has no GTK side, as after its destruction; callbacks that may run at such a
// time test for it.
Peer* peerOf(const View& view) { return static_cast<Peer*>(view.peer); }
WindowPeer* peerOf(const Window& window) { return static_cast<WindowPeer*>(window.peer); }

// Keeps at most one style sheet per peer: the old provider leaves the style context before the new
// one comes in, or rules would pile up with each change. The same text returns at once, which
// matters because apply() comes through here on every view change.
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
  // One step above the application priority, so a widget's own rules win over the sheet that the
  // GtkToolkit constructor sets for the whole screen.
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(peer.provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// Gives declarations without a selector, for the caller to put inside a rule. Points are cut to
// whole pixels, so 13.5 becomes 13px.
std::string fontCss(const Font& font) {
  return "font-size: " + std::to_string(static_cast<int>(font.points)) + "px; font-weight: " +
         (font.bold ? "bold" : "normal") + ";";
}

// The caller owns the returned list and must unref it. The attributes carry no range, so they
// cover the whole text.
PangoAttrList* labelAttributes(const Label& label) {
  PangoAttrList* list = pango_attr_list_new();
  // An absolute size is in device units times PANGO_SCALE, which is 1024: 13 points become 13312,
  // that is 13 pixels whatever the screen's font resolution.
  pango_attr_list_insert(list, pango_attr_size_new_absolute(static_cast<int>(label.font().points * PANGO_SCALE)));
  pango_attr_list_insert(list, pango_attr_weight_new(label.font().bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
  const Rgba c = rgba(label.textColour());
  pango_attr_list_insert(list, pango_attr_foreground_new(static_cast<guint16>(c.r * 65535),
                                                         static_cast<guint16>(c.g * 65535),
                                                         static_cast<guint16>(c.b * 65535)));
  // Pango's foreground colour has no alpha channel, so the opacity goes in as a second attribute.
  // For SecondaryLabel 0.62 becomes 40631.
  pango_attr_list_insert(list, pango_attr_foreground_alpha_new(static_cast<guint16>(c.a * 65535)));
  return list;
}

// Draw handler of box views. It reads the Box model at draw time, so a changed colour or radius
// needs just a redraw. The data is the view, not the peer, which is why viewDestroyed()
// disconnects it by that pointer.
gboolean drawBox(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* box = static_cast<Box*>(data);
  const double w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  // Cairo centres a stroke on its path. Moving the path in by half the border keeps the line
  // within the widget: a border of 2 moves it by 1 and covers the outer 2 pixels.
  const double inset = box->borderWidth() / 2;
  // The radius cannot pass half the shorter side, or the corner arcs would overlap: a radius of 12
  // on a 40 by 10 box becomes 5.
  const double r = std::min(box->cornerRadius(), std::min(w, h) / 2);
  auto path = [&](double x0, double y0, double x1, double y1) {
    if (r <= 0) {
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  };
  path(inset, inset, w - inset, h - inset);
  const Rgba fill = rgba(box->fillColour());
  cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, fill.a);
  if (box->borderWidth() > 0) {
    // Fills but keeps the path, which the stroke below needs; a plain cairo_fill would clear it.
    cairo_fill_preserve(cr);
    const Rgba line = rgba(box->borderColour());
    cairo_set_source_rgba(cr, line.r, line.g, line.b, line.a);
    cairo_set_line_width(cr, std::max(box->borderWidth(), 1.0));
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  // TRUE ends the signal here, so the widget's default drawing does not run.
  return TRUE;
}

// Draw handler of the area that stands in for an image view showing the application icon. The icon
// is square, with the shorter side as its size, and starts at the top left.
gboolean drawIcon(GtkWidget* widget, cairo_t* cr, gpointer) {
  const double size = std::min(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  drawApplicationIcon(cr, size);
  return TRUE;
}

// Draws the icon into an off-screen surface and copies it out. The caller owns the returned
// pixbuf; the constructor unrefs it once GTK has taken it as the default icon.
GdkPixbuf* applicationIconPixbuf(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  drawApplicationIcon(cr, size);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

// The whole buffer as UTF-8, with hidden text included by the TRUE. GTK hands over a newly
// allocated string, so it is copied and freed here.
std::string bufferText(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// Text-view signal handlers: user edits reach the model; the undo stack records them.
void onBufferChanged(GtkTextBuffer* buffer, gpointer data) {
  // Undo and redo set undo.applying but not updating, so their changes pass this test and reach
  // the model just as typing does.
  auto* peer = static_cast<Peer*>(data);
  if (peer->updating) return;
  static_cast<TextView*>(peer->view)->userDidEdit(bufferText(buffer));
}

// Runs before GTK's default handler puts the text in, so the iterator still marks the place of
// insertion. The length is in bytes and the text need not end in a null, hence the string built
// with an explicit length.
void onInsertText(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint length, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->undo.applying || peer->updating) return;
  peer->undo.group.push_back({true, gtk_text_iter_get_offset(at), std::string(text, static_cast<std::size_t>(length))});
}

// Runs before the default handler deletes, the last moment at which the removed text can still be
// read and kept for undo.
void onDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->undo.applying || peer->updating) return;
  gchar* text = gtk_text_buffer_get_text(buffer, start, end, TRUE);
  peer->undo.group.push_back({false, gtk_text_iter_get_offset(start), text != nullptr ? text : ""});
  g_free(text);
}

void onBeginUserAction(GtkTextBuffer*, gpointer data) { ++static_cast<Peer*>(data)->undo.depth; }

void onEndUserAction(GtkTextBuffer*, gpointer data) {
  // Closes the user action. One action can hold several edits, such as a paste over a selection,
  // which is a delete and an insert; kept as one group, they are undone in one step.
  UndoStack& undo = static_cast<Peer*>(data)->undo;
  // An inner end of nested actions leaves the group open for the outer one. An action that changed
  // nothing adds no undo step and leaves redo as it was.
  if (--undo.depth > 0 || undo.group.empty()) return;
  // Typing runs together: an insert right after the previous insert joins its group.
  if (undo.group.size() == 1 && undo.group[0].insert && !undo.undo.empty() && undo.undo.back().size() == 1 &&
      undo.undo.back()[0].insert &&
      undo.undo.back()[0].offset + static_cast<int>(g_utf8_strlen(undo.undo.back()[0].text.c_str(), -1)) ==
          undo.group[0].offset &&
      undo.group[0].text != "\n") {
    // Example: after "ab" was typed at offset 3, a "c" at 3 + 2 = 5 joins it as "abc", and one
    // undo removes the three. A newline opens a new group, and letters typed right after it join
    // that newline, so undo goes back line by line.
    undo.undo.back()[0].text += undo.group[0].text;
  } else {
    undo.undo.push_back(std::move(undo.group));
  }
  // The group may have been moved from or just copied out of; clearing it makes it empty in both
  // cases before the next action.
  undo.group.clear();
  // The undone edits hold offsets into a text that the new edit has just changed, so they can no
  // longer be replayed.
  undo.redo.clear();
}

// Replays a group. Reverse turns inserts into deletes and the other way round, and runs from last
// to first, because an offset is valid only for the text as it stood when that edit was made.
void applyEdits(GtkTextBuffer* buffer, UndoStack& undo, const std::vector<UndoEdit>& edits, bool reverse) {
  undo.applying = true;
  auto apply = [&](const UndoEdit& edit, bool insert) {
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, edit.offset);
    if (insert) {
      gtk_text_buffer_insert(buffer, &start, edit.text.c_str(), static_cast<gint>(edit.text.size()));
    } else {
      GtkTextIter end;
      // The end is found in characters, since iterators count characters while text.size() counts
      // bytes.
      gtk_text_buffer_get_iter_at_offset(buffer, &end,
                                         edit.offset + static_cast<int>(g_utf8_strlen(edit.text.c_str(), -1)));
      gtk_text_buffer_delete(buffer, &start, &end);
    }
  };
  if (reverse) {
    // Example: "dog" pasted over "cat" at offset 4 was recorded as delete "cat", insert "dog".
    // Going backwards first deletes 4 to 7 and then puts "cat" back at 4.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) apply(*it, !it->insert);
  } else {
    for (const auto& edit : edits) apply(edit, edit.insert);
  }
  undo.applying = false;
}

// Clicks go through the model's performClick(), the same way that keyPressed() takes for a
// button's key.
void onButtonClicked(GtkButton*, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->view != nullptr) static_cast<Button*>(peer->view)->performClick();
}

// Timer callback whose data is the progress bar widget itself. It goes on until the id in
// Peer::pulse is removed, which must happen before the widget goes.
gboolean pulseProgress(gpointer data) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(data));
  return G_SOURCE_CONTINUE;
}

// True for one ASCII letter in the usual C locale. The cast to unsigned char is required, since
// isalpha is undefined for negative char values.
bool isLetter(const std::string& key) { return key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])); }

// The layer's key for a key press: "\r", "\x1b" or one lower-case character, and the modifiers.
std::optional<KeyEquivalent> keyOf(const GdkEventKey* event) {
  KeyEquivalent key;
  key.modifiers = NoModifier;
  // The Control key stands for the layer's command modifier on this platform.
  if ((event->state & GDK_CONTROL_MASK) != 0) key.modifiers |= CommandModifier;
  if ((event->state & GDK_SHIFT_MASK) != 0) key.modifiers |= ShiftModifier;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: key.key = KEY_RETURN; return key;
    case GDK_KEY_Escape: key.key = KEY_ESCAPE; return key;
    default: break;
  }
  // The letter is lowered and Shift is told by the modifiers alone: Shift with Z gives "z" plus
  // ShiftModifier.
  const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(event->keyval));
  // Keys without a character, such as arrows and function keys, and characters outside ASCII give
  // no key. keyPressed() then leaves the event to GTK.
  if (c == 0 || c > 0x7f) return std::nullopt;
  key.key = std::string(1, static_cast<char>(c));
  return key;
}

// Depth-first search, so the first match in subview order wins. A hidden view rules out everything
// below it, and a disabled button is passed over in favour of a later one with the same key.
Button* findKeyButton(View& view, const KeyEquivalent& key) {
  if (view.isHidden()) return nullptr;
  if (view.kind() == ViewKind::Button) {
    auto& button = static_cast<Button&>(view);
    if (button.keyEquivalent() == key && button.isEnabled()) return &button;
  }
  for (const auto& child : view.subviews()) {
    if (Button* found = findKeyButton(*child, key)) return found;
  }
  return nullptr;
}

// Gives an empty string when no URI can be made, for instance from a relative path; showFolders()
// skips such entries.
std::string fileUriOf(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  return out;
}

// Content-blocker source: block every load, then let the folder's own files,
// inline data and blobs through. Matching is case-sensitive, as file names are.
std::string folderFilterRules(const std::string& folder_url) {
  std::string escaped;
  // The folder's URL becomes a regular expression inside a JSON string, so special characters are
  // escaped twice. A "." is written as two backslashes and a dot; JSON reads that as one backslash
  // and a dot, which the expression takes as a plain dot. A backslash in the URL ends up as four.
  for (char c : folder_url) {
    if (std::string_view(".*+?^$()[]{}|\\/").find(c) != std::string_view::npos) {
      escaped += "\\\\";
      if (c == '\\') escaped += "\\\\";
      else escaped += c;
    } else if (c == '"') {
      escaped += "\\\"";
    } else {
      escaped += c;
    }
  }
  // The order of the rules matters: ignore-previous-rules lifts only what stands before it. The
  // block rule must therefore come first, and the exceptions for the folder and for data, blob and
  // about addresses after it.
  return "[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}},"
         "{\"trigger\":{\"url-filter\":\"^" + escaped +
         "\",\"url-filter-is-case-sensitive\":true},\"action\":{\"type\":\"ignore-previous-rules\"}},"
         "{\"trigger\":{\"url-filter\":\"^data:\"},\"action\":{\"type\":\"ignore-previous-rules\"}},"
         "{\"trigger\":{\"url-filter\":\"^blob:\"},\"action\":{\"type\":\"ignore-previous-rules\"}},"
         "{\"trigger\":{\"url-filter\":\"^about:\"},\"action\":{\"type\":\"ignore-previous-rules\"}}]";
}

// Implements Toolkit by giving each model object a peer with its GTK widget. The model calls in
// here when it changes, and GTK signals go back to the model through the peers. Everything runs on
// GLib's default main context; several methods run nested iterations of it, so other handlers can
// run before they return.
class GtkToolkit final : public Toolkit {
 public:
  // GTK must already be initialised, which makeGtkToolkit() sees to before it constructs this
  // class.
  GtkToolkit() {
    g_set_application_name(APPLICATION_NAME);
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
    // Added for the whole screen, but the selectors start with the class that windowCreated()
    // gives its windows, so message dialogs and file choosers keep the theme's look.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
  }

  ~GtkToolkit() override = default;

  // The application.
  void setActivationPolicy(ActivationPolicy) override {}
  void finishLaunching() override {}
  void activateIgnoringOtherApps() override {
    if (main_window_ != nullptr && peerOf(*main_window_) != nullptr)
      gtk_window_present(GTK_WINDOW(peerOf(*main_window_)->window));
  }
  void updateWindows() override {}

  // Runs one iteration of the main loop and waits in it for at most the given time. False means
  // that the time ran out; true means that something else woke the loop.
  bool dispatchNextEvent(double seconds) override {
    bool timed_out = false;
    // Seconds are cut to whole milliseconds, so 0.25 waits 250 ms and anything under 0.001 does
    // not wait. The timer also serves to wake the blocking iteration below.
    const guint timer = g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }, &timed_out);
    g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has removed itself, and removing it again would bring a GLib warning. One
    // that has not fired must go now, because it points at a local variable.
    if (!timed_out) g_source_remove(timer);
    return !timed_out;
  }

  // The copy in menu_ also serves keyPressed(), so shortcuts work from it without the menu being
  // open. The menu button is added only if a main window exists by now.
  void setMainMenu(const MainMenu& menu) override {
    menu_ = menu;
    if (main_window_ != nullptr) installMenu(*main_window_);
  }

  // Shows the window as modal above the main one and returns without waiting. The caller then
  // calls runModalSession() repeatedly and finishes with endModalSession(), which takes back the
  // count added here.
  ModalSession beginModalSession(Window& window) override {
    if (WindowPeer* peer = peerOf(window)) {
      if (main_window_ != nullptr && main_window_->peer != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(peer->window), GTK_WINDOW(peerOf(*main_window_)->window));
      gtk_window_set_modal(GTK_WINDOW(peer->window), TRUE);
      gtk_widget_show_all(peer->window);
      gtk_window_present(GTK_WINDOW(peer->window));
    }
    ++modal_depth_;
    return ModalSession{&window};
  }

  void runModalSession(ModalSession&) override {
    // Handles what is already waiting, up to the limit, and does not block when the queue is
    // empty.
    for (int i = 0; i < SESSION_EVENT_LIMIT && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  }

  void endModalSession(ModalSession& session) override {
    // The window can have lost its peer during the session, so the modal flag is cleared only if
    // there is one; the count goes down in both cases.
    if (session.window != nullptr && peerOf(*session.window) != nullptr)
      gtk_window_set_modal(GTK_WINDOW(peerOf(*session.window)->window), FALSE);
    --modal_depth_;
  }

  // Blocks until the user answers. A cancelled or closed dialog gives nullopt, and so does an
  // accepted one without a file name.
  std::optional<std::vector<std::filesystem::path>> runOpenPanel(const OpenPanelOptions& options) override {
    const bool folder = options.kind == OpenPanelKind::OneFolder;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        options.message.c_str(), parentWindow(), folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, folder ? "_Choose" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The result is a list of file system paths, so places without a local path are left out.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, options.kind == OpenPanelKind::SeveralFiles);
    if (!options.extensions.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, options.filter_name.c_str());
      for (const std::string& extension : options.extensions) {
        // Extensions match in any case, as the platform's panels do.
        std::string pattern = "*.";
        for (char c : extension) {
          if (std::isalpha(static_cast<unsigned char>(c))) {
            // File patterns match by case, so each letter becomes a pair in brackets: "mp4" gives
            // "*.[mM][pP]4". Other characters go in as they are.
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
    // gtk_dialog_run runs its own loop, in which the main window's signals still arrive. The
    // raised count keeps that window from being closed meanwhile.
    ++modal_depth_;
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    --modal_depth_;
    std::optional<std::vector<std::filesystem::path>> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      chosen.emplace();
      // The caller owns both the list and its strings, so each string is freed in the loop and the
      // list after it. This must come before the dialog, which holds the selection, is destroyed.
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* item = names; item != nullptr; item = item->next) {
        chosen->emplace_back(static_cast<const char*>(item->data));
        g_free(item->data);
      }
      g_slist_free(names);
      if (chosen->empty()) chosen.reset();
    }
    gtk_widget_destroy(dialog);
    return chosen;
  }

  // Asks the file manager over the session bus to show the items. Without a bus, or when the call
  // fails, showFolders() takes over.
  void activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) override {
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& path : paths) g_variant_builder_add(&uris, "s", fileUriOf(path).c_str());
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
      // The builder is normally used up by g_variant_new below; on this path nobody takes it, so
      // it has to be cleared by hand.
      g_variant_builder_clear(&uris);
      showFolders(paths);
      return;
    }
    // The file manager's ShowItems opens each item's parent with the item selected.
    auto* pending = new std::vector<std::filesystem::path>(paths);
    // The call does not wait, and its answer comes in a later main loop iteration, when the
    // caller's vector may be gone. That is why a heap copy of the paths goes along, to be deleted
    // by the callback.
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* folders = static_cast<std::vector<std::filesystem::path>*>(data);
          GError* error = nullptr;
          // Either a reply or an error is set. An error, for example when no file manager offers
          // this interface, leads to the fallback.
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (reply != nullptr) g_variant_unref(reply);
          if (error != nullptr) {
            g_error_free(error);
            showFolders(*folders);
          }
          delete folders;
        },
        pending);
    g_object_unref(bus);
  }

  // Views.
  void viewCreated(View& view) override {
    // The peer exists before its widget because the signal handlers connected below take it as
    // their data.
    auto* peer = new Peer;
    peer->view = &view;
    view.peer = peer;
    GtkWidget* widget = nullptr;
    switch (view.kind()) {
      case ViewKind::Container: widget = gtk_fixed_new(); break;
      case ViewKind::Label: widget = gtk_label_new(nullptr); break;
      case ViewKind::Box:
        widget = gtk_drawing_area_new();
        // The view itself is the data here, as drawBox() needs just the model.
        g_signal_connect(widget, "draw", G_CALLBACK(drawBox), &view);
        break;
      case ViewKind::ImageView: widget = gtk_image_new(); break;
      case ViewKind::ScrollView:
        widget = gtk_scrolled_window_new(nullptr, nullptr);
        // Content scrolls up and down but not sideways, so the document has to fit the width.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        break;
      case ViewKind::TextView: {
        widget = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(widget), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(widget), 4);
        gtk_text_view_set_top_margin(GTK_TEXT_VIEW(widget), 2);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        // These five handlers work together: the two user-action signals open and close an undo
        // group, insert-text and delete-range fill it, and changed passes the new text to the
        // model.
        g_signal_connect(buffer, "changed", G_CALLBACK(onBufferChanged), peer);
        g_signal_connect(buffer, "insert-text", G_CALLBACK(onInsertText), peer);
        g_signal_connect(buffer, "delete-range", G_CALLBACK(onDeleteRange), peer);
        g_signal_connect(buffer, "begin-user-action", G_CALLBACK(onBeginUserAction), peer);
        g_signal_connect(buffer, "end-user-action", G_CALLBACK(onEndUserAction), peer);
        break;
      }
      case ViewKind::Button:
        widget = gtk_button_new();
        g_signal_connect(widget, "clicked", G_CALLBACK(onButtonClicked), peer);
        break;
      case ViewKind::ProgressIndicator: widget = gtk_progress_bar_new(); break;
      case ViewKind::WebView: widget = makeWebWidget(*peer); break;
    }
    peer->widget = widget;
    // New widgets carry a floating reference. Sinking it makes the peer an owner, so the widget
    // outlives its removal from a parent, which subviewAdded() and detach() depend on.
    g_object_ref_sink(widget);
    gtk_widget_show(widget);
    apply(view);
  }

  void viewDestroyed(View& view) override {
    Peer* peer = peerOf(view);
    if (peer == nullptr) return;
    // The timer's data is the widget, so it must stop before the widget is destroyed.
    if (peer->pulse != 0) g_source_remove(peer->pulse);
    if (peer->provider != nullptr) g_object_unref(peer->provider);
    // From here on a click signal sent during the teardown finds no view.
    peer->view = nullptr;
    // drawBox() holds a pointer to the view, which is about to go, so its handler is cut before
    // the widget is touched.
    if (view.kind() == ViewKind::Box) g_signal_handlers_disconnect_by_data(peer->widget, &view);
    GtkWidget* parent = gtk_widget_get_parent(peer->widget);
    if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer->widget);
    // Destroying makes the widget let go of what it holds, and the unref then gives back the
    // peer's own reference. The peer is deleted last because handlers may still read it up to this
    // point.
    gtk_widget_destroy(peer->widget);
    g_object_unref(peer->widget);
    if (peer->content_manager != nullptr) g_object_unref(peer->content_manager);
    // A text view's buffer handlers point at the peer; the buffer went with the widget.
    delete peer;
    view.peer = nullptr;
  }

  // There is no word of what changed, so the whole state is applied again. What apply() calls must
  // therefore cope with being repeated with the same values.
  void viewChanged(View& view) override {
    apply(view);
    place(view);
  }

  void subviewAdded(View& parent, View& child) override {
    Peer* parent_peer = peerOf(parent);
    Peer* child_peer = peerOf(child);
    // Only views backed by a GtkFixed take children by position. A view without a peer, or a
    // parent of another kind, leaves the widgets as they are.
    if (parent_peer == nullptr || child_peer == nullptr || !GTK_IS_FIXED(parent_peer->widget)) return;
    GtkWidget* old_parent = gtk_widget_get_parent(child_peer->widget);
    // GTK allows a widget one parent, so it leaves the old one first; the peer's reference keeps
    // it alive in between.
    if (old_parent != nullptr) gtk_container_remove(GTK_CONTAINER(old_parent), child_peer->widget);
    // The position is a placeholder. place() needs the widget to be in its GtkFixed before it can
    // move it.
    gtk_fixed_put(GTK_FIXED(parent_peer->widget), child_peer->widget, 0, 0);
    place(child);
    gtk_widget_show(child_peer->widget);
  }

  // A symbol counts as known only if it has an icon name here and the current icon theme holds
  // that icon, so the answer can differ between desktops.
  bool knowsSymbol(std::string_view name) const override {
    const std::string icon = iconName(name);
    return !icon.empty() && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon.c_str());
  }

  bool makeDocumentView(ScrollView& scroll) override {
    auto document = scroll.documentView();
    Peer* scroll_peer = peerOf(scroll);
    if (!document || scroll_peer == nullptr || peerOf(*document) == nullptr) return false;
    gtk_container_add(GTK_CONTAINER(scroll_peer->widget), peerOf(*document)->widget);
    // Remembered so that windowFocus() on the scroll view gives the keyboard to the document
    // inside it.
    scroll_peer->inner = peerOf(*document)->widget;
    return true;
  }

  // The filter goes in before the load starts. If it cannot be set up, nothing is loaded and the
  // answer is false.
  bool webViewLoad(WebView& view, const std::string& url, const std::string& read_access_url) override {
    Peer* peer = peerOf(view);
    if (peer == nullptr || peer->content_manager == nullptr) return false;
    if (!restrictToFolder(*peer, read_access_url)) return false;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(peer->widget), url.c_str());
    return true;
  }

  // Windows.
  void windowCreated(Window& window) override {
    auto* peer = new WindowPeer;
    peer->model = &window;
    window.peer = peer;
    peer->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(peer->window);
    gtk_style_context_add_class(gtk_widget_get_style_context(peer->window), "kadrel-window");
    // GTK sizes a window that cannot be resized to fit its content, so the size request set in
    // windowChanged() decides how large it is.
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
                       // TRUE keeps GTK from destroying the window on its own. What closing means
                       // is left to the model through windowUserClosed().
                       return TRUE;
                     }),
                     peer);
    // This handler runs before GtkWindow's own one, so shortcuts are tried before the focused
    // widget gets the key. FALSE from keyPressed() lets the key go on to it.
    g_signal_connect(peer->window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                       auto* p = static_cast<WindowPeer*>(data);
                       return static_cast<GtkToolkit*>(&p->model->toolkit())->keyPressed(*p->model, event);
                     }),
                     peer);
    // The first window created becomes the main one: it gets the menu, is the parent of dialogs
    // and is where perform() looks for the focus.
    if (main_window_ == nullptr) main_window_ = &window;
    windowChanged(window);
  }

  void windowDestroyed(Window& window) override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr) return;
    // Only a document window owns its GTK window. For an alert the dialog belongs to AlertPeer, so
    // just the small peer is freed.
    if (window.kind() == WindowKind::Document && peer->window != nullptr) {
      // The content widget belongs to its view's peer. Destroying the window with the widget still
      // inside would destroy it too.
      if (peer->installed != nullptr) gtk_container_remove(GTK_CONTAINER(peer->window), peer->installed);
      gtk_widget_destroy(peer->window);
      g_object_unref(peer->window);
    }
    // Later calls then find no main window instead of a dangling pointer.
    if (main_window_ == &window) main_window_ = nullptr;
    delete peer;
    window.peer = nullptr;
  }

  void windowChanged(Window& window) override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr || window.kind() != WindowKind::Document) return;
    gtk_window_set_title(GTK_WINDOW(peer->window), window.title().c_str());
    // A hidden title keeps the header bar empty; the window manager still knows the name.
    gtk_label_set_text(GTK_LABEL(peer->title), window.titleVisible() ? window.title().c_str() : "");
    if (auto content = window.contentView()) {
      // The size goes on the content, not the window, so the header bar comes on top of it and
      // takes nothing from the content's height.
      gtk_widget_set_size_request(peerOf(*content)->widget, static_cast<int>(window.contentSize().width),
                                  static_cast<int>(window.contentSize().height));
    }
  }

  void windowContentChanged(Window& window) override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr || window.kind() != WindowKind::Document) return;
    if (peer->installed != nullptr) {
      // The old content is only taken out, not destroyed, since its view may still be in use.
      gtk_container_remove(GTK_CONTAINER(peer->window), peer->installed);
      peer->installed = nullptr;
    }
    if (auto content = window.contentView()) {
      peer->installed = peerOf(*content)->widget;
      gtk_container_add(GTK_CONTAINER(peer->window), peer->installed);
      // show_all also shows the widgets of hidden views, so refreshHidden() has to come after it.
      gtk_widget_show_all(peer->installed);
      refreshHidden(*content);
      // The size request sits on the content widget, so a new one needs it set again.
      windowChanged(window);
    }
  }

  // The layer measures y upwards from the bottom of the screen, GTK downwards from the top. With a
  // screen height of 1080, a window 700 high at GTK's y of 100 has its lower edge at 1080 - 100 -
  // 700 = 280.
  Rect windowFrame(const Window& window) const override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr) return {};
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(peer->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(peer->window), &w, &h);
    return {static_cast<double>(x), screenHeight() - y - h, static_cast<double>(w), static_cast<double>(h)};
  }

  void windowSetFrame(Window& window, Rect frame) override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr) return;
    // The reverse of windowFrame(): 1080 - 280 - 700 gives 100 again. The height is used only to
    // find the top edge; the window is moved, not resized.
    const int top = static_cast<int>(std::lround(screenHeight() - frame.y - frame.height));
    gtk_window_move(GTK_WINDOW(peer->window), static_cast<int>(std::lround(frame.x)), top);
  }

  std::optional<Rect> windowScreenVisibleFrame(const Window& window) const override {
    WindowPeer* peer = peerOf(window);
    GdkDisplay* display = gdk_display_get_default();
    if (peer == nullptr || display == nullptr) return std::nullopt;
    GdkWindow* gdk_window = gtk_widget_get_window(peer->window);
    // Before the window is shown it is on no monitor, so there is no frame to report.
    if (gdk_window == nullptr || !gtk_widget_get_visible(peer->window)) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return Rect{static_cast<double>(area.x), screenHeight() - area.y - area.height, static_cast<double>(area.width),
                static_cast<double>(area.height)};
  }

  void windowCenter(Window& window) override {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr) return;
    GtkWindow* gtk_window = GTK_WINDOW(peer->window);
    if (!gtk_widget_get_visible(peer->window)) {
      // A hidden window has no place yet, so GTK is told how to position it once it is shown. An
      // alert is centred on its parent window.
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
    // Centred in the work area, which leaves out panels: a window 800 wide in an area of 1920
    // starts 560 from its left edge. The max keeps the top left corner inside when the window is
    // larger than the area.
    gtk_window_move(gtk_window, area.x + std::max(0, (area.width - natural.width) / 2),
                    area.y + std::max(0, (area.height - natural.height) / 2));
  }

  void windowOrderFront(Window& window) override {
    if (WindowPeer* peer = peerOf(window)) {
      gtk_widget_show(peer->window);
      gtk_window_present(GTK_WINDOW(peer->window));
      if (auto content = window.contentView()) refreshHidden(*content);
    }
  }

  void windowOrderOut(Window& window) override {
    if (WindowPeer* peer = peerOf(window)) gtk_widget_hide(peer->window);
  }

  void windowMiniaturize(Window& window) override {
    if (WindowPeer* peer = peerOf(window)) gtk_window_iconify(GTK_WINDOW(peer->window));
  }

  void windowFocus(Window&, View& view) override {
    Peer* peer = peerOf(view);
    if (peer == nullptr) return;
    // For a scroll view the document inside gets the focus, because that is the widget that takes
    // text.
    GtkWidget* target = peer->inner != nullptr ? peer->inner : peer->widget;
    gtk_widget_grab_focus(target);
  }

  // Alerts.
  void alertCreated(Alert& alert) override { alert.peer = new AlertPeer; }

  // Takes the dialog apart in an order that leaves the views' widgets alive, then frees the peer
  // that alertLayout() gave the alert's window, and the alert's own peer last.
  void alertDestroyed(Alert& alert) override {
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
      // This peer merely borrowed the dialog, which is gone by now, so deleting the struct is
      // enough.
      delete peerOf(alert.window());
      alert.window().peer = nullptr;
    }
    delete peer;
    alert.peer = nullptr;
  }

  void alertChanged(Alert& alert) override {
    auto* peer = static_cast<AlertPeer*>(alert.peer);
    // Without a dialog there is nothing to update. alertLayout() calls this method again as soon
    // as it has made one.
    if (peer == nullptr || peer->dialog == nullptr) return;
    g_object_set(peer->dialog, "text", alert.messageText().c_str(), "secondary-text",
                 alert.informativeText().c_str(), nullptr);
    for (; peer->buttons_added < alert.buttons().size(); ++peer->buttons_added) {
      const auto& button = alert.buttons()[peer->buttons_added];
      // Only a widget that can be the default may answer the Return key, so this comes before
      // alertLayout() names the default response.
      gtk_widget_set_can_default(peerOf(*button)->widget, TRUE);
      // The button's tag becomes its response id, which is what gtk_dialog_run returns to
      // alertRunModal().
      gtk_dialog_add_action_widget(GTK_DIALOG(peer->dialog), peerOf(*button)->widget, static_cast<gint>(button->tag()));
    }
    if (!peer->accessory_added && alert.accessoryView()) {
      GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(peer->dialog));
      GtkWidget* widget = peerOf(*alert.accessoryView())->widget;
      const Rect& frame = alert.accessoryView()->frame();
      // The accessory's parent here is a box, not a GtkFixed, so place() does not size it; its
      // frame has to be turned into a size request by hand.
      gtk_widget_set_size_request(widget, static_cast<int>(frame.width), static_cast<int>(frame.height));
      gtk_box_pack_start(GTK_BOX(area), widget, FALSE, FALSE, 6);
      peer->accessory_added = true;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // More than three buttons stand in a column, as on the platform's alerts.
    GtkWidget* actions = gtk_dialog_get_action_area(GTK_DIALOG(peer->dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (alert.buttons().size() > 3) {
      gtk_orientable_set_orientation(GTK_ORIENTABLE(actions), GTK_ORIENTATION_VERTICAL);
      gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_EXPAND);
    }
  }

  // Can be called repeatedly: the dialog and the window peer are made on the first call and kept
  // afterwards.
  void alertLayout(Alert& alert) override {
    auto* peer = static_cast<AlertPeer*>(alert.peer);
    if (peer == nullptr) return;
    if (peer->dialog == nullptr) {
      // The message goes in as an argument of "%s", so a percent sign in it is not taken as a
      // format.
      peer->dialog = gtk_message_dialog_new(parentWindow(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_NONE, "%s", alert.messageText().c_str());
      g_object_ref_sink(peer->dialog);
      gtk_window_set_title(GTK_WINDOW(peer->dialog), APPLICATION_NAME);
      gtk_window_set_resizable(GTK_WINDOW(peer->dialog), FALSE);
      // gtk_true answers the close request as handled, so the window manager's close neither
      // destroys the dialog nor ends the run.
      g_signal_connect(peer->dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
      alertChanged(alert);
      // GTK looks for a widget with this response id, so the buttons must already be in the
      // dialog.
      if (!alert.buttons().empty()) gtk_dialog_set_default_response(GTK_DIALOG(peer->dialog), ALERT_FIRST_BUTTON);
    }
    Window& window = alert.window();
    // Gives the alert's window a peer that points at the dialog, so that calls such as
    // windowCenter() and windowFrame() work on an alert too.
    if (window.peer == nullptr) {
      auto* window_peer = new WindowPeer;
      window_peer->model = &window;
      window_peer->window = peer->dialog;
      window.peer = window_peer;
    }
  }

  // Blocks until the dialog answers and returns the tag of the chosen button.
  int alertRunModal(Alert& alert) override {
    alertLayout(alert);
    auto* peer = static_cast<AlertPeer*>(alert.peer);
    gtk_window_set_modal(GTK_WINDOW(peer->dialog), TRUE);
    ++modal_depth_;
    const gint response = gtk_dialog_run(GTK_DIALOG(peer->dialog));
    --modal_depth_;
    // Hidden, not destroyed, so the same alert can be run again; alertDestroyed() removes the
    // dialog.
    gtk_widget_hide(peer->dialog);
    // Accepts as many codes as there are buttons, counted up from ALERT_FIRST_BUTTON. GTK's own
    // response codes are negative and go on to the choice below.
    if (response >= ALERT_FIRST_BUTTON && response < ALERT_FIRST_BUTTON + static_cast<int>(alert.buttons().size()))
      return response;
    // Escape answers as the "Cancel" button would, else as the first button.
    for (const auto& button : alert.buttons()) {
      if (button->title() == "Cancel") return static_cast<int>(button->tag());
    }
    return ALERT_FIRST_BUTTON;
  }

 private:
  static void showFolders(const std::vector<std::filesystem::path>& paths) {
    // Opens the URI of each path itself with the program set for it. A failure is not reported, as
    // this is already the fallback.
    for (const auto& path : paths) {
      const std::string uri = fileUriOf(path);
      if (!uri.empty()) gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, nullptr);
    }
  }

  GtkWindow* parentWindow() const {
    if (main_window_ == nullptr || peerOf(*main_window_) == nullptr) return nullptr;
    GtkWidget* window = peerOf(*main_window_)->window;
    // A hidden window is no use as a parent, so the dialog then stands on its own.
    return gtk_widget_get_visible(window) ? GTK_WINDOW(window) : nullptr;
  }

  // The height against which y is flipped: the lowest bottom edge of the monitors. With one 1080
  // high at the top and another of the same height set 200 lower, it is 1280. Conversions in both
  // directions must use this same value, or a window would move when its frame is read and set
  // back.
  static double screenHeight() {
    GdkDisplay* display = gdk_display_get_default();
    int bottom = 0;
    for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
      GdkRectangle geometry;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
      bottom = std::max(bottom, geometry.y + geometry.height);
    }
    return bottom;
  }

  // Takes the widget out of its parent without destroying it; the peer's reference keeps it for
  // the view.
  static void detach(View& view) {
    Peer* peer = peerOf(view);
    if (peer == nullptr) return;
    GtkWidget* parent = gtk_widget_get_parent(peer->widget);
    if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer->widget);
  }

  // Hidden views stay hidden after a show_all of their window.
  static void refreshHidden(View& view) {
    // Sets the state for shown and hidden views alike, then goes down through the subviews, so the
    // tree matches the model afterwards.
    if (Peer* peer = peerOf(view)) gtk_widget_set_visible(peer->widget, !view.isHidden());
    for (const auto& child : view.subviews()) refreshHidden(*child);
  }

  /// Moves and sizes the view's widget in its parent, flipping y.
  static void place(View& view) {
    Peer* peer = peerOf(view);
    View* parent = view.superview();
    if (peer == nullptr || parent == nullptr || peerOf(*parent) == nullptr) return;
    GtkWidget* fixed = peerOf(*parent)->widget;
    // Only a widget that sits directly in its superview's GtkFixed can be moved there; one in a
    // dialog or scrolled window is laid out by that container.
    if (!GTK_IS_FIXED(fixed) || gtk_widget_get_parent(peer->widget) != fixed) return;
    const Rect& f = view.frame();
    // Turns the distance from the parent's lower edge into one from its top: in a parent 200 high,
    // y 20 and height 30 give 150.
    const double top = parent->frame().height - f.y - f.height;
    const int x = static_cast<int>(std::floor(f.x));
    const int y = static_cast<int>(std::floor(top));
    // Edges are rounded outwards, so a fractional frame is not cut off: x 10.4 with width 20.3
    // runs from 10 to 31 and becomes 21 wide. At least one pixel is asked for even when the frame
    // is empty.
    const int w = std::max(1, static_cast<int>(std::ceil(f.x + f.width)) - x);
    const int h = std::max(1, static_cast<int>(std::ceil(top + f.height)) - y);
    gtk_fixed_move(GTK_FIXED(fixed), peer->widget, x, y);
    gtk_widget_set_size_request(peer->widget, w, h);
  }

  // Copies the model's state into the widget: first what views have in common, then what belongs
  // to the kind. Position is left to place(), since the view may have no parent yet.
  void apply(View& view) {
    Peer* peer = peerOf(view);
    if (peer == nullptr) return;
    GtkWidget* w = peer->widget;
    gtk_widget_set_visible(w, !view.isHidden());
    // A null text removes the tooltip, while an empty string from the model would not say so
    // clearly.
    gtk_widget_set_tooltip_text(w, view.toolTip().empty() ? nullptr : view.toolTip().c_str());
    AtkObject* accessible = gtk_widget_get_accessible(w);
    if (accessible != nullptr && !view.accessibilityLabel().empty())
      atk_object_set_name(accessible, view.accessibilityLabel().c_str());
    if (accessible != nullptr && !view.isAccessibilityElement()) atk_object_set_role(accessible, ATK_ROLE_REDUNDANT_OBJECT);
    switch (view.kind()) {
      case ViewKind::Container:
        // A window's root container has no superview, so place() skips it and the size must be set
        // here. A width of 0 means no frame yet and leaves the request alone.
        if (view.frame().width > 0) {
          gtk_widget_set_size_request(w, static_cast<int>(view.frame().width), static_cast<int>(view.frame().height));
        }
        break;
      case ViewKind::Label: applyLabel(static_cast<Label&>(view), GTK_LABEL(w)); break;
      // drawBox() reads the model itself, so a redraw is enough.
      case ViewKind::Box: gtk_widget_queue_draw(w); break;
      case ViewKind::ImageView: applyImage(static_cast<ImageView&>(view), *peer); break;
      case ViewKind::ScrollView: {
        auto& scroll = static_cast<ScrollView&>(view);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w),
                                            scroll.borderType() == BorderType::None ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(w), scroll.autohidesScrollers());
        break;
      }
      case ViewKind::TextView: applyTextView(static_cast<TextView&>(view), *peer); break;
      case ViewKind::Button: applyButton(static_cast<Button&>(view), *peer); break;
      case ViewKind::ProgressIndicator: {
        auto& progress = static_cast<ProgressIndicator&>(view);
        const bool pulse = progress.isIndeterminate() && progress.isAnimating();
        // The id guards against a second timer when this runs again during the animation. The
        // timer stops as soon as the bar is determinate or no longer animating.
        if (pulse && peer->pulse == 0) peer->pulse = g_timeout_add(PULSE_MILLISECONDS, pulseProgress, w);
        if (!pulse && peer->pulse != 0) {
          g_source_remove(peer->pulse);
          peer->pulse = 0;
        }
        break;
      }
      case ViewKind::WebView: break;
    }
  }

  static void applyLabel(Label& label, GtkLabel* widget) {
    gtk_label_set_text(widget, label.string().c_str());
    PangoAttrList* attributes = labelAttributes(label);
    gtk_label_set_attributes(widget, attributes);
    // The label keeps its own reference to the list, so the one from labelAttributes() is given
    // back.
    pango_attr_list_unref(attributes);
    gtk_label_set_xalign(widget, label.alignment() == TextAlignment::Right ? 1.0f : 0.0f);
    // Wrapped text starts at the top of its frame, while a single line is centred in the height.
    gtk_label_set_yalign(widget, label.wraps() ? 0.0f : 0.5f);
    gtk_label_set_line_wrap(widget, label.wraps());
    gtk_label_set_line_wrap_mode(widget, PANGO_WRAP_WORD_CHAR);
    // GTK takes -1 as no limit, for which the model uses 0 or less.
    gtk_label_set_lines(widget, label.maximumNumberOfLines() > 0 ? label.maximumNumberOfLines() : -1);
    gtk_label_set_ellipsize(widget, label.lineBreakMode() == LineBreak::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                    : label.wraps()                                    ? PANGO_ELLIPSIZE_END
                                                                                       : PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(widget, !label.wraps());
    // The label's own width, not its text, sets its size.
    gtk_label_set_width_chars(widget, 1);
    gtk_label_set_max_width_chars(widget, 1);
  }

  void applyImage(ImageView& view, Peer& peer) {
    const auto& image = view.image();
    if (image && image->application_icon) {
      // The widget is still a GtkImage the first time. Once it has been swapped for the drawing
      // area, the test fails and the swap is not repeated.
      if (GTK_IS_IMAGE(peer.widget)) replaceWidget(peer, makeIconArea());
      return;
    }
    const int size = static_cast<int>(std::min(view.frame().width, view.frame().height));
    if (image && !image->symbol.empty()) {
      gtk_image_set_from_icon_name(GTK_IMAGE(peer.widget), iconName(image->symbol).c_str(), GTK_ICON_SIZE_BUTTON);
      // Two pixels less than the shorter side leave a small margin: a 24 pixel frame gives 22.
      // Without a frame the icon is 16.
      gtk_image_set_pixel_size(GTK_IMAGE(peer.widget), size > 0 ? size - 2 : 16);
    } else {
      gtk_image_clear(GTK_IMAGE(peer.widget));
    }
    setCss(peer, peer.widget, view.contentTintColour() ? "image { color: " + css(*view.contentTintColour()) + "; }" : "");
  }

  static GtkWidget* makeIconArea() {
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(drawIcon), nullptr);
    return area;
  }

  /// Swaps the widget of a view (an image view that shows the drawn icon) in place.
  static void replaceWidget(Peer& peer, GtkWidget* widget) {
    // The parent is noted before the old widget leaves it, because afterwards there is no way to
    // tell where the new one belongs.
    GtkWidget* parent = gtk_widget_get_parent(peer.widget);
    if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer.widget);
    gtk_widget_destroy(peer.widget);
    g_object_unref(peer.widget);
    peer.widget = widget;
    // Takes over the floating reference from makeIconArea(), so the new widget is owned as the one
    // from viewCreated() was.
    g_object_ref_sink(widget);
    gtk_widget_show(widget);
    if (parent != nullptr && GTK_IS_FIXED(parent)) {
      gtk_fixed_put(GTK_FIXED(parent), widget, 0, 0);
      place(*peer.view);
    }
  }

  static void applyTextView(TextView& view, Peer& peer) {
    GtkTextView* text = GTK_TEXT_VIEW(peer.widget);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(text);
    // The text is replaced only if it differs. When the user's own typing comes back through the
    // model, both are equal, and the cursor and undo history stay as they are.
    if (bufferText(buffer) != view.string()) {
      peer.updating = true;
      gtk_text_buffer_set_text(buffer, view.string().c_str(), static_cast<gint>(view.string().size()));
      // The recorded offsets belong to the text just replaced, so the history starts anew.
      peer.undo = UndoStack{};
      peer.updating = false;
    }
    std::string style = "textview { " + fontCss(view.font()) + " caret-color: " + css(view.insertionPointColour()) +
                        "; } textview text { color: " + css(view.textColour()) + "; ";
    if (!view.drawsBackground()) style += "background-color: transparent; ";
    style += "} textview { background-color: transparent; }";
    setCss(peer, peer.widget, style);
  }

  static void applyButton(Button& button, Peer& peer) {
    GtkButton* widget = GTK_BUTTON(peer.widget);
    gtk_button_set_label(widget, button.title().c_str());
    gtk_widget_set_sensitive(peer.widget, button.isEnabled());
    if (button.image() && !button.image()->symbol.empty()) {
      GtkWidget* image = gtk_image_new_from_icon_name(iconName(button.image()->symbol).c_str(), GTK_ICON_SIZE_BUTTON);
      gtk_button_set_image(widget, image);
      gtk_button_set_image_position(widget, GTK_POS_LEFT);
      // Desktop settings can turn images in buttons off; this shows the icon regardless.
      gtk_button_set_always_show_image(widget, TRUE);
    } else {
      gtk_button_set_image(widget, nullptr);
    }
    std::string style = "button { padding: 2px 10px; }";
    if (button.bezelColour()) {
      const std::string colour = css(*button.bezelColour());
      // The theme's background image has to go, or it would cover the background colour. The other
      // states are shades of the same colour: lighter under the pointer, darker when pressed, much
      // lighter when disabled.
      style = "button { padding: 2px 12px; background-image: none; background-color: " + colour +
              "; border-color: " + colour +
              "; color: white; font-weight: bold; box-shadow: none; text-shadow: none; }"
              " button label, button image { color: white; }"
              " button:hover { background-color: shade(" + colour + ", 1.08); }"
              " button:active { background-color: shade(" + colour + ", 0.9); }"
              " button:disabled { background-color: shade(" + colour + ", 1.35); border-color: shade(" + colour +
              ", 1.35); }"
              " button:disabled label, button:disabled image { color: rgba(255,255,255,0.8); }";
      if (button.controlSize() == ControlSize::Large) style += " button label { font-size: 14px; }";
    }
    setCss(peer, peer.widget, style);
  }

  GtkWidget* makeWebWidget(Peer& peer) {
    // An ephemeral context keeps cookies, storage and caches in memory only.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    // The peer keeps this reference so that restrictToFolder() can change the filter later,
    // without going through the web view.
    peer.content_manager = webkit_user_content_manager_new();
    // Both properties can be set only at construction, so the view is made with g_object_new.
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                peer.content_manager, nullptr));
    // The web view holds its own reference to the context.
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget));
    // Without these two, a script in a local page can neither read other files nor reach other
    // origins through its file address.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    return widget;
  }

  /// Installs a content filter that blocks every load outside the folder.
  bool restrictToFolder(Peer& peer, const std::string& folder_url) {
    // WebKit compiles filters into a store on disk, so a temporary folder is made for it; if that
    // fails, no load takes place.
    gchar* store_folder = g_dir_make_tmp("kadrel-filter-XXXXXX", nullptr);
    if (store_folder == nullptr) return false;
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_folder);
    const std::string rules = folderFilterRules(folder_url);
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    struct Compile {
      WebKitUserContentFilter* filter = nullptr;
      bool done = false;
    } compile;
    // Compiling is asynchronous. The callback fills in the struct, and the loop below runs the
    // main context until it has, so other events are handled while webViewLoad() waits.
    webkit_user_content_filter_store_save(
        store, "kadrel-review-folder", source, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
          auto* c = static_cast<Compile*>(data);
          GError* error = nullptr;
          c->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
          if (error != nullptr) {
            std::fprintf(stderr, "Kadrel review filter: %s\n", error->message);
            g_error_free(error);
          }
          c->done = true;
        },
        &compile);
    bool timed_out = false;
    const guint timer = g_timeout_add(FILTER_COMPILE_TIMEOUT_MS, [](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }, &timed_out);
    while (!compile.done && !timed_out) g_main_context_iteration(nullptr, TRUE);
    if (!timed_out) g_source_remove(timer);
    g_bytes_unref(source);
    g_object_unref(store);
    // The compiled filter stays mapped after its files are gone.
    std::error_code ignored;
    std::filesystem::remove_all(store_folder, ignored);
    g_free(store_folder);
    // Whatever the reason for having no filter, the result is false, and filters installed earlier
    // stay in place.
    if (compile.filter == nullptr) return false;
    // The filters of an earlier load go first, so that the new folder's rules are the ones in
    // force.
    webkit_user_content_manager_remove_all_filters(peer.content_manager);
    webkit_user_content_manager_add_filter(peer.content_manager, compile.filter);
    // The content manager keeps its own reference to the filter.
    webkit_user_content_filter_unref(compile.filter);
    peer.filter_folder = folder_url;
    return true;
  }

  // Builds the menu button in the header bar: one entry per submenu, each with its own nested
  // menu. Choosing an item leads to perform(), as its shortcut does.
  void installMenu(Window& window) {
    WindowPeer* peer = peerOf(window);
    if (peer == nullptr) return;
    GtkWidget* button = gtk_menu_button_new();
    gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(button, "Menu");
    // Without this, a click on the button would take the focus from the text view, and perform()
    // looks at the focus to decide where Undo or Copy goes.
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
          // An upper-case letter means that Shift is part of the shortcut: "z" shows as Ctrl+Z and
          // "Z" as Shift+Ctrl+Z. The label just displays it; keyPressed() does the matching.
          const bool shift = isLetter(item.key) && std::isupper(static_cast<unsigned char>(item.key[0]));
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_unicode_to_keyval(std::tolower(item.key[0])),
                                    static_cast<GdkModifierType>(GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0)));
        }
        // The entry owns this copy and deletes it when it goes, so it does not depend on menu_,
        // which a later setMainMenu() replaces.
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

  // Carries out a command from the menu or a shortcut. Window commands go to the item's target, or
  // to the main window if it has none; edit commands go to the widget with the focus in the main
  // window.
  void perform(const MenuItem& item) {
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
        // The same rule as for the window's close button: no closing while something modal runs.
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

  void undoOrRedo(GtkWidget* text_view, bool undo) {
    Peer* peer = nullptr;
    // GTK gives just the focused widget, while the undo history is in the peer, so the peer is
    // found by comparing widgets.
    for (auto* candidate : textPeers()) {
      if (candidate->widget == text_view) peer = candidate;
    }
    if (peer == nullptr) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
    auto& from = undo ? peer->undo.undo : peer->undo.redo;
    auto& to = undo ? peer->undo.redo : peer->undo.undo;
    if (from.empty()) return;
    std::vector<UndoEdit> edits = std::move(from.back());
    from.pop_back();
    // With undo set, the edits run backwards and inverted; for redo they run as recorded. The
    // group itself is not changed, so it can move between the stacks as often as needed.
    applyEdits(buffer, peer->undo, edits, undo);
    to.push_back(std::move(edits));
  }

  std::vector<Peer*> textPeers() const {
    std::vector<Peer*> peers;
    if (main_window_ == nullptr) return peers;
    // The walk calls itself, which a plain lambda with auto cannot do by name, hence
    // std::function.
    std::function<void(View&)> walk = [&](View& view) {
      if (view.kind() == ViewKind::ScrollView) {
        // The document is reached through its own accessor, so that text views inside scroll views
        // are found too.
        if (auto document = static_cast<ScrollView&>(view).documentView()) walk(*document);
      }
      if (view.kind() == ViewKind::TextView && peerOf(view) != nullptr) peers.push_back(peerOf(view));
      for (const auto& child : view.subviews()) walk(*child);
    };
    if (auto content = main_window_->contentView()) walk(*content);
    return peers;
  }

  static void editCommand(GtkWidget* focus, MenuCommand command) {
    if (focus == nullptr) return;
    // A web view does its own editing, so the command goes to WebKit by name instead of through
    // GTK's clipboard signals.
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
      // These are the signals that GTK's own key bindings send, so the widget acts as it would for
      // its built-in shortcut.
      case MenuCommand::Cut: g_signal_emit_by_name(focus, "cut-clipboard"); break;
      case MenuCommand::Copy: g_signal_emit_by_name(focus, "copy-clipboard"); break;
      case MenuCommand::Paste: g_signal_emit_by_name(focus, "paste-clipboard"); break;
      default:
        // TRUE selects, where FALSE would clear the selection. An entry is handled through its
        // editable interface, and a label with the focus is left unchanged.
        if (GTK_IS_TEXT_VIEW(focus)) g_signal_emit_by_name(focus, "select-all", TRUE);
        else if (GTK_IS_ENTRY(focus)) gtk_editable_select_region(GTK_EDITABLE(focus), 0, -1);
        break;
    }
  }

  gboolean keyPressed(Window& window, GdkEventKey* event) {
    const std::optional<KeyEquivalent> key = keyOf(event);
    if (!key) return FALSE;
    // Menu shortcuts come first and need Control and one character; Control with Return goes on to
    // the buttons.
    if ((key->modifiers & CommandModifier) != 0 && key->key.size() == 1 && key->key != KEY_RETURN) {
      for (const Submenu& submenu : menu_) {
        for (const MenuItem& item : submenu.items) {
          if (item.key.empty() || !isLetter(item.key)) continue;
          const bool shift = std::isupper(static_cast<unsigned char>(item.key[0])) != 0;
          if (std::tolower(static_cast<unsigned char>(item.key[0])) != key->key[0]) continue;
          // Shift must match exactly, so that Ctrl+Z and Ctrl+Shift+Z can be two different items.
          if (shift != ((key->modifiers & ShiftModifier) != 0)) continue;
          perform(item);
          return TRUE;
        }
      }
    }
    if (auto content = window.contentView()) {
      // After the menu, a visible and enabled button with this key is clicked. Without a match,
      // FALSE lets the focused widget have the key.
      if (Button* button = findKeyButton(*content, *key)) {
        button->performClick();
        return TRUE;
      }
    }
    return FALSE;
  }

  // Not owned; set by the first windowCreated() and cleared when that window is destroyed.
  Window* main_window_ = nullptr;
  MainMenu menu_;
  // How many modal sessions, panels and alerts are running. It is a count rather than a flag
  // because one can open above another, and windows may be closed again only at 0.
  int modal_depth_ = 0;
};

}  // namespace

// Returns null when GTK cannot start, for example without a display, so the caller must test the
// result.
std::unique_ptr<Toolkit> makeGtkToolkit() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkToolkit>();
}

}  // namespace kadrel::desk
