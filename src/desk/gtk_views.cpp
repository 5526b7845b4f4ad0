// The GTK backend's views: one GTK widget per view of the layer, kept in step
// with the view's state, placed in a GtkLayout with y flipped; the brief
// editor's undo history; and WebKit views limited to their folder.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/gtk_toolkit.h"
#include "desk/web_folder_filter.h"

namespace kadrel::desk::gtk {

namespace {

constexpr int PULSE_MILLISECONDS = 80;
constexpr int FILTER_COMPILE_TIMEOUT_MS = 10000;
/// Pixels between a button's icon and its title.
constexpr int ICON_LABEL_GAP = 6;

std::string fontCss(const Font& font) {
  return "font-size: " + std::to_string(static_cast<int>(font.points)) + "px; font-weight: " +
         (font.bold ? "bold" : "normal") + ";";
}

PangoAttrList* labelAttributes(const Label& label) {
  PangoAttrList* list = pango_attr_list_new();
  pango_attr_list_insert(list, pango_attr_size_new_absolute(static_cast<int>(label.font().points * PANGO_SCALE)));
  pango_attr_list_insert(list, pango_attr_weight_new(label.font().bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
  const Rgba c = rgba(label.textColour());
  pango_attr_list_insert(list, pango_attr_foreground_new(static_cast<guint16>(c.r * 65535),
                                                         static_cast<guint16>(c.g * 65535),
                                                         static_cast<guint16>(c.b * 65535)));
  pango_attr_list_insert(list, pango_attr_foreground_alpha_new(static_cast<guint16>(c.a * 65535)));
  return list;
}

gboolean drawBox(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* box = static_cast<Box*>(data);
  const double w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  const double inset = box->borderWidth() / 2;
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
    cairo_fill_preserve(cr);
    const Rgba line = rgba(box->borderColour());
    cairo_set_source_rgba(cr, line.r, line.g, line.b, line.a);
    cairo_set_line_width(cr, std::max(box->borderWidth(), 1.0));
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  return TRUE;
}

gboolean drawIcon(GtkWidget* widget, cairo_t* cr, gpointer) {
  const double size = std::min(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  drawApplicationIcon(cr, size);
  return TRUE;
}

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
  auto* peer = static_cast<Peer*>(data);
  if (peer->updating) return;
  static_cast<TextView*>(peer->view)->userDidEdit(bufferText(buffer));
}

void onInsertText(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint length, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->applying_undo || peer->updating) return;
  peer->undo.record({true, static_cast<std::size_t>(gtk_text_iter_get_offset(at)),
                     std::string(text, static_cast<std::size_t>(length))});
}

void onDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->applying_undo || peer->updating) return;
  gchar* text = gtk_text_buffer_get_text(buffer, start, end, TRUE);
  peer->undo.record({false, static_cast<std::size_t>(gtk_text_iter_get_offset(start)), text != nullptr ? text : ""});
  g_free(text);
}

void onBeginUserAction(GtkTextBuffer*, gpointer data) { static_cast<Peer*>(data)->undo.beginAction(); }
void onEndUserAction(GtkTextBuffer*, gpointer data) { static_cast<Peer*>(data)->undo.endAction(); }
// The text view's paste (keys, menu or context menu) inserts in an action of its own.
void onPaste(GtkTextView*, gpointer data) { static_cast<Peer*>(data)->undo.setOrigin(EditOrigin::Paste); }

void onButtonClicked(GtkButton*, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (peer->view != nullptr) static_cast<Button*>(peer->view)->performClick();
}

gboolean pulseProgress(gpointer data) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(data));
  return G_SOURCE_CONTINUE;
}
// The title with the mnemonic marked as GTK reads it: "_" before the first
// occurrence of the letter, and the title's own underscores doubled.
std::string mnemonicText(const std::string& title, char letter) {
  std::string out;
  bool marked = letter == 0;
  for (char c : title) {
    if (c == '_') out += '_';
    if (!marked && c == letter) {
      out += '_';
      marked = true;
    }
    out += c;
  }
  return out;
}

void applyLabel(Label& label, GtkLabel* widget) {
  if (label.mnemonic() != 0) {
    gtk_label_set_text_with_mnemonic(widget, mnemonicText(label.string(), label.mnemonic()).c_str());
    if (auto target = label.mnemonicTarget().lock(); target && peerOf(*target) != nullptr) {
      Peer* peer = peerOf(*target);
      gtk_label_set_mnemonic_widget(widget, peer->inner != nullptr ? peer->inner : peer->widget);
    }
  } else {
    gtk_label_set_text(widget, label.string().c_str());
  }
  PangoAttrList* attributes = labelAttributes(label);
  gtk_label_set_attributes(widget, attributes);
  pango_attr_list_unref(attributes);
  gtk_label_set_xalign(widget, label.alignment() == TextAlignment::Right ? 1.0f : 0.0f);
  gtk_label_set_yalign(widget, label.wraps() ? 0.0f : 0.5f);
  gtk_label_set_line_wrap(widget, label.wraps());
  gtk_label_set_line_wrap_mode(widget, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_lines(widget, label.maximumNumberOfLines() > 0 ? label.maximumNumberOfLines() : -1);
  gtk_label_set_ellipsize(widget, label.lineBreakMode() == LineBreak::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                  : label.wraps()                                    ? PANGO_ELLIPSIZE_END
                                                                                     : PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(widget, !label.wraps());
  // The label's own width, not its text, sets its size.
  gtk_label_set_width_chars(widget, 1);
  gtk_label_set_max_width_chars(widget, 1);
}


GtkWidget* makeIconArea() {
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(drawIcon), nullptr);
  return area;
}

void applyTextView(TextView& view, Peer& peer) {
  GtkTextView* text = GTK_TEXT_VIEW(peer.widget);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(text);
  if (bufferText(buffer) != view.string()) {
    peer.updating = true;
    gtk_text_buffer_set_text(buffer, view.string().c_str(), static_cast<gint>(view.string().size()));
    peer.undo.clear();
    peer.updating = false;
  }
  std::string style = "textview { " + fontCss(view.font()) + " caret-color: " + css(view.insertionPointColour()) +
                      "; } textview text { color: " + css(view.textColour()) + "; ";
  if (!view.drawsBackground()) style += "background-color: transparent; ";
  style += "} textview { background-color: transparent; }";
  setCss(peer, peer.widget, style);
}

void applyButton(Button& button, Peer& peer) {
  GtkButton* widget = GTK_BUTTON(peer.widget);
  gtk_button_set_use_underline(widget, button.mnemonic() != 0);
  gtk_button_set_label(widget, mnemonicText(button.title(), button.mnemonic()).c_str());
  // What a screen reader says is the title, without the mnemonic's mark.
  if (button.accessibilityLabel().empty())
    atk_object_set_name(gtk_widget_get_accessible(peer.widget), button.title().c_str());
  gtk_widget_set_sensitive(peer.widget, button.isEnabled());
  if (button.image() && !button.image()->symbol.empty()) {
    GtkWidget* image = gtk_image_new_from_icon_name(iconName(button.image()->symbol).c_str(), GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_margin_end(image, ICON_LABEL_GAP);
    gtk_button_set_image(widget, image);
    gtk_button_set_image_position(widget, GTK_POS_LEFT);
    gtk_button_set_always_show_image(widget, TRUE);
  } else {
    gtk_button_set_image(widget, nullptr);
  }
  std::string style = "button { padding: 2px 10px; }";
  if (button.bezelColour()) {
    const std::string colour = css(*button.bezelColour());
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

}  // namespace

void GtkToolkit::viewCreated(View& view) {
  auto* peer = new Peer;
  peer->view = &view;
  view.peer = peer;
  GtkWidget* widget = nullptr;
  switch (view.kind()) {
    case ViewKind::Container: widget = gtk_layout_new(nullptr, nullptr); break;
    case ViewKind::Label: widget = gtk_label_new(nullptr); break;
    case ViewKind::Box:
      widget = gtk_drawing_area_new();
      g_signal_connect(widget, "draw", G_CALLBACK(drawBox), &view);
      break;
    case ViewKind::ImageView: widget = gtk_image_new(); break;
    case ViewKind::ScrollView:
      widget = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
      break;
    case ViewKind::TextView: {
      widget = gtk_text_view_new();
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(widget), GTK_WRAP_WORD_CHAR);
      // Tab moves on to the next control, as in a form; a brief has no use for tab characters.
      gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(widget), FALSE);
      gtk_text_view_set_left_margin(GTK_TEXT_VIEW(widget), 4);
      gtk_text_view_set_top_margin(GTK_TEXT_VIEW(widget), 2);
      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
      g_signal_connect(buffer, "changed", G_CALLBACK(onBufferChanged), peer);
      g_signal_connect(buffer, "insert-text", G_CALLBACK(onInsertText), peer);
      g_signal_connect(buffer, "delete-range", G_CALLBACK(onDeleteRange), peer);
      g_signal_connect(buffer, "begin-user-action", G_CALLBACK(onBeginUserAction), peer);
      g_signal_connect(buffer, "end-user-action", G_CALLBACK(onEndUserAction), peer);
      g_signal_connect(widget, "paste-clipboard", G_CALLBACK(onPaste), peer);
      break;
    }
    case ViewKind::Button:
      widget = gtk_button_new();
      // A click leaves the keyboard where the user was typing.
      gtk_widget_set_focus_on_click(widget, FALSE);
      g_signal_connect(widget, "clicked", G_CALLBACK(onButtonClicked), peer);
      break;
    case ViewKind::ProgressIndicator: widget = gtk_progress_bar_new(); break;
    case ViewKind::WebView: widget = makeWebWidget(*peer); break;
  }
  peer->widget = widget;
  g_object_ref_sink(widget);
  gtk_widget_show(widget);
  apply(view);
}

void GtkToolkit::viewDestroyed(View& view) {
  Peer* peer = peerOf(view);
  if (peer == nullptr) return;
  if (peer->pulse != 0) g_source_remove(peer->pulse);
  if (peer->provider != nullptr) g_object_unref(peer->provider);
  peer->view = nullptr;
  if (view.kind() == ViewKind::Box) g_signal_handlers_disconnect_by_data(peer->widget, &view);
  GtkWidget* parent = gtk_widget_get_parent(peer->widget);
  if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer->widget);
  gtk_widget_destroy(peer->widget);
  g_object_unref(peer->widget);
  if (peer->content_manager != nullptr) g_object_unref(peer->content_manager);
  // A text view's buffer handlers point at the peer; the buffer went with the widget.
  delete peer;
  view.peer = nullptr;
}

void GtkToolkit::viewChanged(View& view) {
  apply(view);
  place(view);
}

void GtkToolkit::subviewAdded(View& parent, View& child) {
  Peer* parent_peer = peerOf(parent);
  Peer* child_peer = peerOf(child);
  if (parent_peer == nullptr || child_peer == nullptr || !GTK_IS_LAYOUT(parent_peer->widget)) return;
  GtkWidget* old_parent = gtk_widget_get_parent(child_peer->widget);
  if (old_parent != nullptr) gtk_container_remove(GTK_CONTAINER(old_parent), child_peer->widget);
  gtk_layout_put(GTK_LAYOUT(parent_peer->widget), child_peer->widget, 0, 0);
  place(child);
  gtk_widget_show(child_peer->widget);
}

bool GtkToolkit::knowsSymbol(std::string_view name) const {
  const std::string icon = iconName(name);
  return !icon.empty() && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon.c_str());
}

bool GtkToolkit::makeDocumentView(ScrollView& scroll) {
  auto document = scroll.documentView();
  Peer* scroll_peer = peerOf(scroll);
  if (!document || scroll_peer == nullptr || peerOf(*document) == nullptr) return false;
  gtk_container_add(GTK_CONTAINER(scroll_peer->widget), peerOf(*document)->widget);
  scroll_peer->inner = peerOf(*document)->widget;
  return true;
}

bool GtkToolkit::webViewLoad(WebView& view, const std::string& url, const std::string& read_access_url) {
  Peer* peer = peerOf(view);
  if (peer == nullptr || peer->content_manager == nullptr) return false;
  if (!restrictToFolder(*peer, read_access_url)) return false;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(peer->inner), url.c_str());
  return true;
}


void GtkToolkit::place(View& view) {
  Peer* peer = peerOf(view);
  View* parent = view.superview();
  if (peer == nullptr || parent == nullptr || peerOf(*parent) == nullptr) return;
  GtkWidget* layout = peerOf(*parent)->widget;
  if (!GTK_IS_LAYOUT(layout) || gtk_widget_get_parent(peer->widget) != layout) return;
  const Rect& f = view.frame();
  const double top = parent->frame().height - f.y - f.height;
  const int x = static_cast<int>(std::floor(f.x));
  const int y = static_cast<int>(std::floor(top));
  const int w = std::max(1, static_cast<int>(std::ceil(f.x + f.width)) - x);
  const int h = std::max(1, static_cast<int>(std::ceil(top + f.height)) - y);
  gtk_layout_move(GTK_LAYOUT(layout), peer->widget, x, y);
  gtk_widget_set_size_request(peer->widget, w, h);
}

void GtkToolkit::apply(View& view) {
  Peer* peer = peerOf(view);
  if (peer == nullptr) return;
  GtkWidget* w = peer->widget;
  gtk_widget_set_visible(w, !view.isHidden());
  gtk_widget_set_tooltip_text(w, view.toolTip().empty() ? nullptr : view.toolTip().c_str());
  AtkObject* accessible = gtk_widget_get_accessible(w);
  if (accessible != nullptr && !view.accessibilityLabel().empty())
    atk_object_set_name(accessible, view.accessibilityLabel().c_str());
  if (accessible != nullptr && !view.isAccessibilityElement()) atk_object_set_role(accessible, ATK_ROLE_REDUNDANT_OBJECT);
  switch (view.kind()) {
    case ViewKind::Container:
      // A window's content takes the window's size; any other container is as large as its frame.
      if (!peer->window_content && view.frame().width > 0) {
        gtk_widget_set_size_request(w, static_cast<int>(view.frame().width), static_cast<int>(view.frame().height));
      }
      break;
    case ViewKind::Label: applyLabel(static_cast<Label&>(view), GTK_LABEL(w)); break;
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
      if (pulse && peer->pulse == 0) peer->pulse = g_timeout_add(PULSE_MILLISECONDS, pulseProgress, w);
      if (!pulse && peer->pulse != 0) {
        g_source_remove(peer->pulse);
        peer->pulse = 0;
      }
      const std::string accent = css(Colour::Accent);
      setCss(*peer, w, "progressbar progress { background-image: none; background-color: " + accent +
                           "; border-color: " + accent + "; }");
      if (!progress.isIndeterminate()) {
        const double fraction = progress.maxValue() > 0 ? progress.doubleValue() / progress.maxValue() : 0;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), std::clamp(fraction, 0.0, 1.0));
      }
      break;
    }
    case ViewKind::WebView: {
      if (peer->loading != nullptr) {
        const std::string& text = static_cast<WebView&>(view).loadingText();
        gtk_label_set_text(GTK_LABEL(peer->loading), text.c_str());
        gtk_widget_set_visible(gtk_widget_get_parent(peer->loading), !text.empty());
      }
      break;
    }
  }
}


void GtkToolkit::applyImage(ImageView& view, Peer& peer) {
  const auto& image = view.image();
  if (image && image->application_icon) {
    if (GTK_IS_IMAGE(peer.widget)) replaceWidget(peer, makeIconArea());
    return;
  }
  const int size = static_cast<int>(std::min(view.frame().width, view.frame().height));
  if (image && !image->symbol.empty()) {
    gtk_image_set_from_icon_name(GTK_IMAGE(peer.widget), iconName(image->symbol).c_str(), GTK_ICON_SIZE_BUTTON);
    gtk_image_set_pixel_size(GTK_IMAGE(peer.widget), size > 0 ? size - 2 : 16);
  } else {
    gtk_image_clear(GTK_IMAGE(peer.widget));
  }
  setCss(peer, peer.widget, view.contentTintColour() ? "image { color: " + css(*view.contentTintColour()) + "; }" : "");
}


void GtkToolkit::replaceWidget(Peer& peer, GtkWidget* widget) {
  GtkWidget* parent = gtk_widget_get_parent(peer.widget);
  if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), peer.widget);
  gtk_widget_destroy(peer.widget);
  g_object_unref(peer.widget);
  peer.widget = widget;
  g_object_ref_sink(widget);
  gtk_widget_show(widget);
  if (parent != nullptr && GTK_IS_LAYOUT(parent)) {
    gtk_layout_put(GTK_LAYOUT(parent), widget, 0, 0);
    place(*peer.view);
  }
}


GtkWidget* GtkToolkit::makeWebWidget(Peer& peer) {
  // An ephemeral context keeps cookies, storage and caches in memory only.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  peer.content_manager = webkit_user_content_manager_new();
  GtkWidget* web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           peer.content_manager, nullptr));
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(web));
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page stays behind a plain backdrop until it has loaded: a web process
  // that is still starting paints a half-built page for seconds.
  GtkWidget* stack = gtk_stack_new();
  gtk_stack_set_transition_type(GTK_STACK(stack), GTK_STACK_TRANSITION_TYPE_CROSSFADE);
  gtk_stack_set_transition_duration(GTK_STACK(stack), 120);
  GtkWidget* backdrop = gtk_event_box_new();
  // The backdrop says the page is on its way: a spinner and the view's loading text.
  GtkWidget* sign = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_widget_set_halign(sign, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(sign, GTK_ALIGN_CENTER);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  peer.loading = gtk_label_new(nullptr);
  gtk_style_context_add_class(gtk_widget_get_style_context(peer.loading), "dim-label");
  gtk_box_pack_start(GTK_BOX(sign), spinner, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(sign), peer.loading, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(backdrop), sign);
  gtk_widget_show_all(backdrop);
  gtk_widget_set_visible(sign, FALSE);
  gtk_widget_show(web);
  gtk_stack_add_named(GTK_STACK(stack), backdrop, "loading");
  gtk_stack_add_named(GTK_STACK(stack), web, "page");
  gtk_stack_set_visible_child(GTK_STACK(stack), backdrop);
  g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     GtkWidget* holder = gtk_widget_get_parent(GTK_WIDGET(view));
                     if (holder == nullptr || !GTK_IS_STACK(holder)) return;
                     gtk_stack_set_visible_child(GTK_STACK(holder), GTK_WIDGET(view));
                     // The focus asked for while the page was behind its backdrop.
                     if (g_object_get_data(G_OBJECT(view), "kadrel-wants-focus") != nullptr) {
                       g_object_set_data(G_OBJECT(view), "kadrel-wants-focus", nullptr);
                       gtk_widget_grab_focus(GTK_WIDGET(view));
                     }
                   }),
                   nullptr);
  peer.inner = web;
  return stack;
}

/// Installs a content filter that blocks every load outside the folder.
bool GtkToolkit::restrictToFolder(Peer& peer, const std::string& folder_url) {
  gchar* store_folder = g_dir_make_tmp("kadrel-filter-XXXXXX", nullptr);
  if (store_folder == nullptr) return false;
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_folder);
  const auto filter = WebFolderFilter::forFolderURL(folder_url);
  if (!filter) {
    std::fprintf(stderr, "Kadrel review filter: %s\n", filter.error().c_str());
    return false;
  }
  // The folder's files as they are now: one exception each for those that stay inside.
  const std::string rules = filter->contentRules(files_under(filter->folder()));
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  struct Compile {
    WebKitUserContentFilter* filter = nullptr;
    bool done = false;
  } compile;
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
  if (compile.filter == nullptr) return false;
  webkit_user_content_manager_remove_all_filters(peer.content_manager);
  webkit_user_content_manager_add_filter(peer.content_manager, compile.filter);
  webkit_user_content_filter_unref(compile.filter);
  return true;
}

void GtkToolkit::undoOrRedo(GtkWidget* text_view, bool undo) {
  Peer* peer = nullptr;
  for (auto* candidate : textPeers()) {
    if (candidate->widget == text_view) peer = candidate;
  }
  if (peer == nullptr) return;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
  peer->applying_undo = true;
  for (const TextEdit& edit : undo ? peer->undo.undo() : peer->undo.redo()) {
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, static_cast<gint>(edit.offset));
    if (edit.insert) {
      gtk_text_buffer_insert(buffer, &start, edit.text.c_str(), static_cast<gint>(edit.text.size()));
    } else {
      GtkTextIter end;
      gtk_text_buffer_get_iter_at_offset(buffer, &end,
                                         static_cast<gint>(edit.offset + g_utf8_strlen(edit.text.c_str(), -1)));
      gtk_text_buffer_delete(buffer, &start, &end);
    }
  }
  peer->applying_undo = false;
}

}  // namespace kadrel::desk::gtk
