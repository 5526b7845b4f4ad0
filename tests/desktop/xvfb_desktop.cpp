// The real desktop window on a virtual display with a window manager: the GTK
// code path from the pickers to a real draft run, the progress dialog and the
// ways a run is cancelled, the review in WebKit with the folder limit of its
// web view, the hand-off to the real Shotcut, the window's sizes, menu and
// pickers, and the keyboard as a user types on it (a Thai layout included). A
// driver on the GTK main loop plays the user, finding widgets as a person would
// (by their names and labels) and pressing real keys and buttons through the X
// server. Every key goes by its keycode, only once the X server gives the
// keyboard to the window meant to get it, and the next step waits for the key's
// effect, never for time: so the tests hold on a busy machine. The screens are
// saved as pictures in the build folder.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/files.h"
#include "desk/toolkit.h"
#include "media/mlt_project.h"
#include "media/tool_runner.h"
#include "run/draft_job.h"
#include "run/draft_run.h"
#include "test_support.h"
#include "ui/editor_handoff.h"
#include "ui/desk_controller.h"
#include "common/file_url.h"
#include "common/json_text.h"

// Xlib's macros (None, Status, True…) would clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kadrel::ui {
namespace {

namespace fs = std::filesystem;

constexpr int DRIVER_TICK_MS = 50;
// A guard against a lost window, not a measure of speed.
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(420);

void collect(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  out.push_back(widget);
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item != nullptr; item = item->next) collect(GTK_WIDGET(item->data), out);
    g_list_free(children);
  }
  if (GTK_IS_WINDOW(widget)) {
    if (GtkWidget* titlebar = gtk_window_get_titlebar(GTK_WINDOW(widget))) collect(titlebar, out);
  }
}

std::vector<GtkWidget*> widgetsOf(GtkWidget* root) {
  std::vector<GtkWidget*> out;
  collect(root, out);
  return out;
}

std::vector<GtkWindow*> visibleToplevels() {
  std::vector<GtkWindow*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item != nullptr; item = item->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) out.push_back(GTK_WINDOW(item->data));
  }
  g_list_free(all);
  return out;
}

GtkWidget* buttonNamed(GtkWidget* root, const std::string& name) {
  for (GtkWidget* widget : widgetsOf(root)) {
    if (!GTK_IS_BUTTON(widget) || !gtk_widget_get_visible(widget)) continue;
    const char* label = gtk_button_get_label(GTK_BUTTON(widget));
    const char* accessible = atk_object_get_name(gtk_widget_get_accessible(widget));
    if ((label != nullptr && name == label) || (accessible != nullptr && name == accessible)) return widget;
  }
  return nullptr;
}

template <typename T>
T* first(GtkWidget* root, GType type) {
  for (GtkWidget* widget : widgetsOf(root)) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return reinterpret_cast<T*>(widget);
  }
  return nullptr;
}

bool savePicture(GtkWidget* window, const fs::path& file, int& width, int& height) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window == nullptr) return false;
  width = gdk_window_get_width(gdk_window);
  height = gdk_window_get_height(gdk_window);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdk_window, 0, 0, width, height);
  if (picture == nullptr) return false;
  const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
  return saved;
}

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The atoms' names in a property of a window (a list of atoms).
std::vector<std::string> atomList(Display* display, ::Window window, const char* property) {
  std::vector<std::string> names;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success && data != nullptr) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name != nullptr ? name : "");
      if (name != nullptr) XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return names;
}

std::vector<long> cardinalList(Display* display, ::Window window, const char* property, Atom kind) {
  std::vector<long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, kind, &type,
                         &format, &count, &after, &data) == Success && data != nullptr) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

::Window xWindowOf(GtkWidget* window) { return GDK_WINDOW_XID(gtk_widget_get_window(window)); }

// A window's title as the window manager shows it (_NET_WM_NAME, UTF-8).
std::string windowTitle(Display* display, ::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data != nullptr)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return title;
}

// The titles of the managed windows of a process.
std::vector<std::string> titlesOf(Display* display, pid_t pid) {
  std::vector<std::string> titles;
  for (long client : cardinalList(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const std::vector<long> owner = cardinalList(display, static_cast<::Window>(client), "_NET_WM_PID", XA_CARDINAL);
    if (!owner.empty() && owner[0] == pid) titles.push_back(windowTitle(display, static_cast<::Window>(client)));
  }
  return titles;
}

bool anyTitleNames(const std::vector<std::string>& titles, const std::string& name) {
  return std::any_of(titles.begin(), titles.end(), [&](const std::string& title) { return title.find(name) != std::string::npos; });
}

bool iconified(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// Keys and clicks as the X server delivers them from a keyboard and a mouse.
// A key is named by the keysym it has on a US keyboard and sent as that key's
// keycode, whatever layout is active.
void fakeKey(KeySym sym, bool press) {
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), sym), press ? True : False, CurrentTime);
  XFlush(xDisplay());
}

/// Presses the key, with the modifiers held.
void chord(std::vector<KeySym> modifiers, KeySym key) {
  for (KeySym m : modifiers) fakeKey(m, true);
  fakeKey(key, true);
  fakeKey(key, false);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) fakeKey(*m, false);
}

/// True when the X server sends the keyboard to this window now: a key sent
/// next reaches it, however long GTK takes to handle it.
bool keyboardGoesTo(GtkWidget* window) {
  if (window == nullptr || !gtk_widget_get_mapped(window) || !gtk_window_is_active(GTK_WINDOW(window))) return false;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(xDisplay(), &focus, &revert);
  const ::Window own = GDK_WINDOW_XID(gtk_widget_get_window(window));
  if (focus == own) return true;
  // GDK gives the keyboard to a focus window of its own inside the toplevel.
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (focus == None || focus == PointerRoot || !XQueryTree(xDisplay(), focus, &root, &parent, &children, &count))
    return false;
  if (children != nullptr) XFree(children);
  return parent == own;
}

void clickOn(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  if (!gtk_widget_get_has_window(widget)) {
    x += allocation.x;
    y += allocation.y;
  }
  XTestFakeMotionEvent(xDisplay(), -1, x + allocation.width / 2, y + allocation.height / 2, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
  XFlush(xDisplay());
}

bool saveScreen(const fs::path& file) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (picture == nullptr) return false;
  const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
  return saved;
}

/// The process running `program` with `argument` among its arguments; 0 when there is none.
pid_t processWithArgument(const fs::path& program, const std::string& argument) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
    const std::string arguments = testing::read_file(entry.path() / "cmdline");
    std::size_t start = 0;
    for (std::size_t end; (end = arguments.find('\0', start)) != std::string::npos; start = end + 1) {
      if (arguments.compare(start, end - start, argument) == 0) return static_cast<pid_t>(std::stol(name));
    }
  }
  return 0;
}

/// Ends an editor the test started: asked first, then made to, as Shotcut may stay
/// for a question of its own.
void endEditor(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 40 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
}

/// A program of the test's own that runs beside it until the end of the scope.
class Companion {
 public:
  explicit Companion(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << "could not start " << argv[0] << ": " << error->message;
      g_error_free(error);
    }
  }
  ~Companion() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    (void)::waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
  }
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

 private:
  GPid pid_ = 0;
};

/// The window manager the desktop tests run under, ready when this returns.
class WindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no display; run under Xvfb";
    wm_ = std::make_unique<Companion>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cardinalList(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(cardinalList(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
        << "openbox did not start";
    XCloseDisplay(display);
  }
  void TearDown() override { wm_.reset(); }

 private:
  std::unique_ptr<Companion> wm_;
};

const auto* const window_manager = ::testing::AddGlobalTestEnvironment(new WindowManager);

void saveStuckScreen() {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (picture == nullptr) return;
  gdk_pixbuf_save(picture, (fs::current_path() / "desktop-stuck.png").c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
}

/// A user who acts one step at a time, each step waiting until its condition holds.
class Driver {
 public:
  using Step = std::function<bool()>;  // true when done, false to try again on the next tick

  void then(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }

  void start() {
    started_ = std::chrono::steady_clock::now();
    source_ = g_timeout_add(DRIVER_TICK_MS, [](gpointer self) -> gboolean { return static_cast<Driver*>(self)->tick(); },
                            this);
  }
  Driver() = default;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  // The next test's main loop must not tick a driver that is gone.
  ~Driver() {
    if (source_ != 0) g_source_remove(source_);
  }

  bool finished() const { return next_ == steps_.size(); }
  std::string stuckAt() const { return finished() ? "" : steps_[next_].first; }

 private:
  gboolean tick() {
    if (finished()) {
      source_ = 0;
      return G_SOURCE_REMOVE;
    }
    if (std::chrono::steady_clock::now() - started_ > GIVE_UP_AFTER) {
      ADD_FAILURE() << "the desktop did not get past: " << steps_[next_].first
                    << " (the screen is in desktop-stuck.png)";
      saveStuckScreen();
      for (GtkWindow* window : visibleToplevels()) {
        if (GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
        else gtk_window_close(window);
      }
      return G_SOURCE_CONTINUE;
    }
    if (steps_[next_].second()) ++next_;
    return G_SOURCE_CONTINUE;
  }

  std::vector<std::pair<std::string, Step>> steps_;
  std::size_t next_ = 0;
  guint source_ = 0;
  std::chrono::steady_clock::time_point started_;
};

GtkWidget* mainWindow() {
  for (GtkWindow* window : visibleToplevels()) {
    if (!GTK_IS_DIALOG(window) && gtk_window_get_title(window) != nullptr &&
        std::string(gtk_window_get_title(window)) == "Kadrel")
      return GTK_WIDGET(window);
  }
  return nullptr;
}

GtkWidget* dialogWithText(const std::string& text) {
  for (GtkWindow* window : visibleToplevels()) {
    if (!GTK_IS_MESSAGE_DIALOG(window)) continue;
    gchar* message = nullptr;
    g_object_get(window, "text", &message, nullptr);
    const bool match = message != nullptr && text == message;
    g_free(message);
    if (match) return GTK_WIDGET(window);
  }
  return nullptr;
}

GtkFileChooser* openChooser() {
  for (GtkWindow* window : visibleToplevels()) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(window)) return GTK_FILE_CHOOSER(window);
  }
  return nullptr;
}

/// Presses the button when it is there and enabled.
Driver::Step press(std::string name) {
  return [name] {
    GtkWidget* window = mainWindow();
    GtkWidget* button = window != nullptr ? buttonNamed(window, name) : nullptr;
    if (button == nullptr || !gtk_widget_is_sensitive(button)) return false;
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
  };
}

/// Answers the open panel with these paths once it shows them selected.
Driver::Step answerPanel(std::vector<fs::path> paths, bool folder) {
  return [paths, folder] {
    GtkFileChooser* chooser = openChooser();
    if (chooser == nullptr) return false;
    if (folder) {
      gchar* current = gtk_file_chooser_get_current_folder(chooser);
      const bool ready = current != nullptr && paths.front() == current;
      g_free(current);
      if (!ready) {
        gtk_file_chooser_set_current_folder(chooser, paths.front().c_str());
        return false;
      }
    } else {
      gchar* current = gtk_file_chooser_get_current_folder(chooser);
      const bool there = current != nullptr && paths.front().parent_path() == current;
      g_free(current);
      // Changing the folder reloads its listing; do it once and let it load.
      if (!there) {
        gtk_file_chooser_set_current_folder(chooser, paths.front().parent_path().c_str());
        return false;
      }
      // Several files are taken as a whole folder's worth, as a person would select all.
      if (paths.size() == 1) gtk_file_chooser_select_filename(chooser, paths.front().c_str());
      else gtk_file_chooser_select_all(chooser);
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      std::size_t selected = g_slist_length(names);
      g_slist_free_full(names, g_free);
      if (selected != paths.size()) return false;
    }
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return true;
  };
}

// Services for a window that is only looked at: a run fails, a hand-off imports by hand.
DeskServices servicesWithoutRuns() {
  return {
      [](RunRequest, ProgressSink&, const std::shared_ptr<ChildGroup>&) -> std::expected<RunOutcome, std::string> {
        return std::unexpected("no run");
      },
      [](std::span<const RenderedFile>) { return HandOffResult::ManualImport; },
  };
}

/// Types the brief and answers the three pickers with these inputs, as a person fills the editor.
void fillEditor(Driver& driver, std::string brief, const fs::path& reference, std::vector<fs::path> footage,
                const fs::path& output) {
  driver.then("type the brief", [brief] {
    GtkTextView* editor = mainWindow() != nullptr ? first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW) : nullptr;
    if (editor == nullptr) return false;
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), brief.c_str(), -1);
    return true;
  });
  driver.then("choose the reference", press("Choose Style reference"));
  driver.then("answer the reference panel", answerPanel({reference}, false));
  driver.then("choose the footage", press("Choose Footage"));
  driver.then("answer the footage panel", answerPanel(std::move(footage), false));
  driver.then("choose the output folder", press("Choose Output folder"));
  driver.then("answer the folder panel", answerPanel({output}, true));
}

std::string runScript(WebKitWebView* view, const std::string& body) {
  struct Result {
    std::string text;
    bool done = false;
  } result;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          r->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r->text = std::string("error: ") + (error != nullptr ? error->message : "?");
          if (error != nullptr) g_error_free(error);
        }
        r->done = true;
      },
      &result);
  while (!result.done) g_main_context_iteration(nullptr, TRUE);
  return result.text;
}

std::string imageLoad(WebKitWebView* view, const std::string& url) {
  return runScript(view, "return new Promise(done => { const img = new Image();"
                         " img.onload = () => done('loaded'); img.onerror = () => done('blocked');"
                         " img.src = " + json_compact(url) + "; });");
}

void writePicture(const fs::path& file) {
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
  gdk_pixbuf_fill(picture, 0x4f46e5ff);
  ASSERT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

TEST(DesktopOnScreen, EditorRunReviewAndTheFolderLimit) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";

  testing::TempDir temp;
  const fs::path media = temp / "media";
  // A name that each of the review's file URLs must escape, or may keep as it is. No
  // "?": Shotcut 22.12 reads a project path as a URL and opens none that holds one
  // (the file URL table tests "?" on its own).
  const fs::path output = temp / "Drafts #1 & 2 100% (\u0e01) 'x',y;z=@!";
  fs::create_directory(media);
  fs::create_directory(output);
  testing::make_video(media / "reference.mp4", {"red", "blue", "green", "white"}, 1.0, 320, 180);
  const fs::path footage = temp / "footage";
  fs::create_directory(footage);
  testing::make_video(footage / "beach.mov", {"orange", "navy"}, 1.5, 320, 180);
  testing::make_video(footage / "city.mp4", {"gray", "purple", "yellow"}, 1.0, 180, 320, false);
  writePicture(temp / "outside.png");

  const fs::path artefacts = fs::current_path();
  Driver driver;
  RunOutcome kept;
  int editor_width = 0, editor_height = 0, review_width = 0, review_height = 0;
  int content_width = 0, content_height = 0;
  std::string inside_load, outside_load, link_load, up_load, page_uri, status_after_run;
  std::vector<std::string> progress_allowed, progress_states;
  bool progress_modal = false, progress_transient = false, bar_below_stage = false, bar_inside = false;
  bool main_back_after_run = false, editor_window = false, dialog_back = true;
  bool minimised_seen = false;
  bool progress_own_title_bar = false, shown_while_loading = false, sign_missing_while_loading = false,
       loading_sign = false;
  std::string progress_bar_name;
  int editor_x = -1, editor_y = -1, review_x = -2, review_y = -2;
  int resized_content_width = 0, resized_content_height = 0, create_x = 0, brief_height = 0, resized_brief_height = 0;
  std::vector<long> progress_motif;
  std::string folder_message, hand_off_message, editor_title;
  pid_t editor_pid = 0;
  // Shotcut keeps its settings under the home folder: a throwaway one.
  setenv("HOME", (temp / "home").c_str(), 1);
  fs::create_directory(temp / "home");

  driver.then("the window shows", [] {
    GtkWidget* window = mainWindow();
    return window != nullptr && gtk_widget_get_mapped(window);
  });
  fillEditor(driver, "A calm sunset story for travellers, slow pace.", media / "reference.mp4",
             {footage / "beach.mov", footage / "city.mp4"}, output);
  driver.then("picture of the editor", [&] {
    GtkWidget* window = mainWindow();
    GtkWidget* create = window != nullptr ? buttonNamed(window, "Create five cuts") : nullptr;
    if (create == nullptr || !gtk_widget_is_sensitive(create) || openChooser() != nullptr) return false;
    while (gtk_events_pending()) gtk_main_iteration();
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    content_width = gtk_widget_get_allocated_width(content);
    content_height = gtk_widget_get_allocated_height(content);
    gtk_window_get_position(GTK_WINDOW(window), &editor_x, &editor_y);
    brief_height = gtk_widget_get_allocated_height(GTK_WIDGET(first<GtkTextView>(window, GTK_TYPE_TEXT_VIEW)));
    return savePicture(window, artefacts / "desktop-editor.png", editor_width, editor_height);
  });
  driver.then("create five cuts", press("Create five cuts"));
  driver.then("the progress dialog", [&] {
    GtkWidget* dialog = dialogWithText("Kadrel   /   Making five cuts");
    if (dialog == nullptr || !gtk_widget_get_mapped(dialog)) return false;
    // Let the window manager take the dialog in and publish what it allows.
    Display* display = xDisplay();
    const std::vector<std::string> allowed = atomList(display, xWindowOf(dialog), "_NET_WM_ALLOWED_ACTIONS");
    if (allowed.empty()) return false;
    progress_allowed = allowed;
    progress_modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    progress_transient = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))) == mainWindow();
    progress_states = atomList(display, xWindowOf(dialog), "_NET_WM_STATE");
    // The bar lies under the stage text, inside the dialog.
    GtkWidget* bar = GTK_WIDGET(first<GtkProgressBar>(dialog, GTK_TYPE_PROGRESS_BAR));
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    // The stage is the dialog's secondary text; the shot count, under the bar, is a label of its own.
    gchar* secondary = nullptr;
    g_object_get(dialog, "secondary-text", &secondary, nullptr);
    GtkWidget* stage = nullptr;
    for (GtkWidget* widget : widgetsOf(area)) {
      if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget) && secondary != nullptr &&
          std::string_view(gtk_label_get_text(GTK_LABEL(widget))) == secondary)
        stage = widget;
    }
    g_free(secondary);
    if (bar != nullptr && stage != nullptr) {
      int bar_y = 0, stage_y = 0, dummy = 0;
      gtk_widget_translate_coordinates(bar, dialog, 0, 0, &dummy, &bar_y);
      gtk_widget_translate_coordinates(stage, dialog, 0, 0, &dummy, &stage_y);
      bar_below_stage = bar_y >= stage_y + gtk_widget_get_allocated_height(stage);
      bar_inside = bar_y + gtk_widget_get_allocated_height(bar) <= gtk_widget_get_allocated_height(dialog);
    }
    progress_motif = cardinalList(display, xWindowOf(dialog), "_MOTIF_WM_HINTS", AnyPropertyType);
    GtkWidget* title_bar = gtk_window_get_titlebar(GTK_WINDOW(dialog));
    progress_own_title_bar = title_bar != nullptr && GTK_IS_HEADER_BAR(title_bar) &&
                             !gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(title_bar));
    if (bar != nullptr) progress_bar_name = atk_object_get_name(gtk_widget_get_accessible(bar));
    saveScreen(artefacts / "desktop-progress.png");
    // A user minimises the dialog while the run works.
    g_signal_connect(dialog, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer seen) -> gboolean {
                       if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0) *static_cast<bool*>(seen) = true;
                       return FALSE;
                     }),
                     &minimised_seen);
    gtk_window_iconify(GTK_WINDOW(dialog));
    return true;
  });
  driver.then("minimising takes nothing away", [&] {
    GtkWidget* dialog = dialogWithText("Kadrel   /   Making five cuts");
    if (dialog == nullptr) return true;  // the run ended first; the check after it still holds
    // Once the window manager has minimised it, the dialog and its main window come back.
    if (!minimised_seen) return false;
    dialog_back = !iconified(dialog) && !iconified(mainWindow());
    return dialog_back;
  });
  driver.then("the run finishes", [&] {
    if (GtkWidget* error = dialogWithText("Kadrel")) {
      gchar* text = nullptr;
      g_object_get(error, "secondary-text", &text, nullptr);
      ADD_FAILURE() << "the run failed: " << (text != nullptr ? text : "");
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(error), desk::ALERT_FIRST_BUTTON);
      return true;
    }
    if (dialogWithText("Kadrel   /   Making five cuts") != nullptr) return false;
    GtkWidget* review = buttonNamed(mainWindow(), "Review");
    if (review == nullptr || !gtk_widget_is_sensitive(review)) return false;
    // The window manager gives the main window back in its own time.
    if (iconified(mainWindow()) || !gtk_widget_get_mapped(mainWindow())) return false;
    main_back_after_run = true;
    for (GtkWidget* widget : widgetsOf(mainWindow())) {
      if (GTK_IS_LABEL(widget) && gtk_label_get_line_wrap(GTK_LABEL(widget)))
        status_after_run = gtk_label_get_text(GTK_LABEL(widget));
    }
    return true;
  });
  driver.then("files for the folder limit", [&] {
    // The limit is drawn from the folder's files when the review opens.
    writePicture(kept.run_folder / "inside.png");
    fs::create_symlink(temp / "outside.png", kept.run_folder / "link.png");
    return true;
  });
  driver.then("open the review", press("Review"));
  driver.then("the page has loaded", [&] {
    WebKitWebView* web = first<WebKitWebView>(mainWindow(), WEBKIT_TYPE_WEB_VIEW);
    if (web == nullptr) return false;
    // Until the page has loaded, the window shows a plain backdrop, not a half-built page.
    GtkWidget* holder = gtk_widget_get_parent(GTK_WIDGET(web));
    const bool page_showing = GTK_IS_STACK(holder) && gtk_stack_get_visible_child(GTK_STACK(holder)) == GTK_WIDGET(web);
    if (webkit_web_view_is_loading(web)) {
      if (page_showing) shown_while_loading = true;
      // Until then the window says that the review is on its way.
      if (!page_showing) {
        bool sign = false;
        for (GtkWidget* widget : widgetsOf(gtk_stack_get_visible_child(GTK_STACK(holder)))) {
          if (GTK_IS_LABEL(widget) && gtk_widget_is_visible(widget) &&
              std::string(gtk_label_get_text(GTK_LABEL(widget))) == "Loading review\u2026")
            sign = true;
        }
        if (!sign) sign_missing_while_loading = true;
      }
      return false;
    }
    for (GtkWidget* widget : widgetsOf(holder)) {
      if (GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))) == "Loading review\u2026")
        loading_sign = true;
    }
    if (!page_showing) return false;
    page_uri = webkit_web_view_get_uri(web) != nullptr ? webkit_web_view_get_uri(web) : "";
    // The page's own script sets the title once it has run.
    return webkit_web_view_get_title(web) != nullptr;
  });
  driver.then("reads stay inside the run folder", [&] {
    WebKitWebView* web = first<WebKitWebView>(mainWindow(), WEBKIT_TYPE_WEB_VIEW);
    const fs::path run_folder = path_of_file_url(page_uri)->parent_path();
    inside_load = imageLoad(web, *file_url(run_folder / "inside.png", false));
    outside_load = imageLoad(web, *file_url(temp / "outside.png", false));
    link_load = imageLoad(web, *file_url(run_folder / "link.png", false));
    up_load = imageLoad(web, *file_url(run_folder, true) + "Instagram/%2e%2e/%2e%2e/outside.png");
    fs::remove(run_folder / "inside.png");
    fs::remove(run_folder / "link.png");
    return true;
  });
  driver.then("picture of the review", [&] {
    // Once the page has drawn two frames since its load, its panels are on the screen.
    WebKitWebView* web = first<WebKitWebView>(mainWindow(), WEBKIT_TYPE_WEB_VIEW);
    if (runScript(web, "return new Promise(done => requestAnimationFrame(() => requestAnimationFrame("
                       "() => done(document.readyState))));") != "complete")
      return false;
    while (gtk_events_pending()) gtk_main_iteration();
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(mainWindow()));
    review_width = gtk_widget_get_allocated_width(content);
    review_height = gtk_widget_get_allocated_height(content);
    gtk_window_get_position(GTK_WINDOW(mainWindow()), &review_x, &review_y);
    int width = 0, height = 0;
    return savePicture(mainWindow(), artefacts / "desktop-review.png", width, height);
  });
  driver.then("show in the file manager", press("Show in Files"));
  driver.then("no file manager here: the bar says where the folder is", [&] {
    for (GtkWidget* widget : widgetsOf(mainWindow())) {
      if (!GTK_IS_LABEL(widget)) continue;
      const std::string text = gtk_label_get_text(GTK_LABEL(widget));
      if (text.find(kept.run_folder.string()) != std::string::npos) {
        folder_message = text;
        while (gtk_events_pending()) gtk_main_iteration();
        int width = 0, height = 0;
        savePicture(mainWindow(), artefacts / "desktop-review-folder-message.png", width, height);
        return true;
      }
    }
    return false;
  });
  driver.then("back to the editor", press("Back to editor"));
  driver.then("the editor is back", [&] {
    GtkWidget* window = mainWindow();
    if (window == nullptr || first<WebKitWebView>(window, WEBKIT_TYPE_WEB_VIEW) != nullptr) return false;
    return buttonNamed(window, "Create five cuts") != nullptr;
  });
  driver.then("make the window larger", [] {
    gtk_window_resize(GTK_WINDOW(mainWindow()), 900, 700);
    return true;
  });
  driver.then("the editor follows the window", [&] {
    GtkWidget* window = mainWindow();
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    GtkWidget* create = buttonNamed(window, "Create five cuts");
    GtkWidget* brief = GTK_WIDGET(first<GtkTextView>(window, GTK_TYPE_TEXT_VIEW));
    if (gtk_widget_get_allocated_width(content) != 900) return false;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(create, content, 0, 0, &x, &y);
    // The editor stays one column, centred; the brief takes the extra height.
    if (x != (900 - 564) / 2 + 354) return false;
    resized_content_width = gtk_widget_get_allocated_width(content);
    resized_content_height = gtk_widget_get_allocated_height(content);
    create_x = x;
    resized_brief_height = gtk_widget_get_allocated_height(brief);
    int width = 0, height = 0;
    return savePicture(window, artefacts / "desktop-editor-larger.png", width, height);
  });
  driver.then("send to Shotcut", press("Send to Shotcut"));
  driver.then("choose TikTok", [] {
    GtkWidget* choice = dialogWithText("Send finished MP4s to Shotcut");
    if (choice == nullptr) return false;
    gtk_dialog_response(GTK_DIALOG(choice), desk::ALERT_FIRST_BUTTON + 3);
    return true;
  });
  driver.then("Shotcut took the project", [&] {
    GtkWidget* result = nullptr;
    for (GtkWindow* window : visibleToplevels()) {
      if (GTK_IS_MESSAGE_DIALOG(window)) result = GTK_WIDGET(window);
    }
    if (result == nullptr) return false;
    gchar* message = nullptr;
    g_object_get(result, "text", &message, nullptr);
    hand_off_message = message != nullptr ? message : "";
    g_free(message);
    gtk_dialog_response(GTK_DIALOG(result), desk::ALERT_FIRST_BUTTON);
    return true;
  });
  driver.then("Shotcut runs with the TikTok project", [&] {
    if (!kept.rendered_files[1].project) return true;  // reported below
    editor_pid = processWithArgument("/usr/bin/shotcut", kept.rendered_files[1].project->path.string());
    return editor_pid > 0;
  });
  driver.then("Shotcut shows the project as its timeline: its title names the .mlt", [&] {
    const std::vector<std::string> titles = titlesOf(xDisplay(), editor_pid);
    editor_window = !titles.empty();
    if (anyTitleNames(titles, "TikTok.mlt")) editor_title = titles.front();
    return !editor_title.empty();
  });
  int painted = 0;
  driver.then("picture of Shotcut with the project", [&] {
    if (++painted < 60) return false;  // let it load the clips and paint
    return saveScreen(artefacts / "desktop-shotcut.png");
  });
  driver.then("close Shotcut and the window", [&] {
    endEditor(editor_pid);
    gtk_window_close(GTK_WINDOW(mainWindow()));
    return true;
  });

  const DeskServices services{
      [&kept](RunRequest request, ProgressSink& sink, const std::shared_ptr<ChildGroup>& group) {
        auto outcome = run_draft(std::move(request), sink, ToolRunner(default_tool_folders(), group));
        if (outcome) kept = *outcome;
        return outcome;
      },
      [](std::span<const RenderedFile> files) { return handOffToEditor(files); },
  };
  driver.start();
  runDesk(*toolkit, services);

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_EQ(content_width, 564);
  EXPECT_EQ(content_height, 526);
  EXPECT_GE(editor_height, 526);
  ASSERT_FALSE(kept.run_folder.empty());
  EXPECT_TRUE(status_after_run.starts_with(std::string(RUN_FINISHED) + " Run folder " +
                                           kept.run_folder.filename().string() + ", made in "))
      << status_after_run;
  EXPECT_EQ(page_uri, *file_url(kept.run_folder, true) + "Review.html#desktop");
  EXPECT_EQ(inside_load, "loaded") << "a file of the run folder";
  EXPECT_EQ(outside_load, "blocked") << "a file outside the run folder";
  EXPECT_EQ(link_load, "blocked") << "a link in the run folder to a file outside it";
  EXPECT_EQ(up_load, "blocked") << "escaped dot segments out of the run folder";
  // The review takes the window as the editor left it: one size, one place.
  EXPECT_EQ(review_width, content_width);
  EXPECT_EQ(review_height, content_height);
  EXPECT_EQ(review_x, editor_x);
  EXPECT_EQ(review_y, editor_y);
  EXPECT_FALSE(shown_while_loading) << "the first review shows its page only once it has loaded";
  EXPECT_TRUE(loading_sign) << "the review has a \"Loading review\u2026\" sign";
  EXPECT_FALSE(sign_missing_while_loading) << "it shows while the page loads";
  EXPECT_EQ(resized_content_width, 900);
  EXPECT_EQ(resized_content_height, 700);
  EXPECT_EQ(create_x, (900 - 564) / 2 + 354);
  EXPECT_EQ(resized_brief_height, brief_height + 700 - 526) << "the brief takes the extra height";
  EXPECT_TRUE(progress_modal) << "the progress dialog is modal";
  EXPECT_TRUE(progress_transient) << "and belongs to the main window";
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    EXPECT_EQ(std::count(progress_allowed.begin(), progress_allowed.end(), action), 0) << action;
  // It can be moved, and closed, which cancels the run.
  EXPECT_EQ(std::count(progress_allowed.begin(), progress_allowed.end(), "_NET_WM_ACTION_MOVE"), 1);
  EXPECT_EQ(std::count(progress_allowed.begin(), progress_allowed.end(), "_NET_WM_ACTION_CLOSE"), 1);
  // The hints the dialog gives: functions (field 1) and decorations (field 2) without minimise or maximise.
  constexpr long FUNCTIONS = 1, DECORATIONS = 2, ALL = 1, FUNC_MINIMIZE = 8, FUNC_MAXIMIZE = 16, FUNC_CLOSE = 32,
                 DECOR_MINIMIZE = 32, DECOR_MAXIMIZE = 64;
  ASSERT_GE(progress_motif.size(), 3u);
  EXPECT_EQ(progress_motif[0] & (FUNCTIONS | DECORATIONS), FUNCTIONS | DECORATIONS);
  // Closing the dialog is a cancel, so the window manager may offer it.
  EXPECT_EQ(progress_motif[1] & (ALL | FUNC_MINIMIZE | FUNC_MAXIMIZE), 0);
  EXPECT_NE(progress_motif[1] & FUNC_CLOSE, 0);
  EXPECT_EQ(progress_motif[2] & (ALL | DECOR_MINIMIZE | DECOR_MAXIMIZE), 0);
  EXPECT_EQ(progress_bar_name, "Shots encoded") << "a screen reader says what the bar shows";
  EXPECT_TRUE(progress_own_title_bar) << "the dialog's own title bar, without window controls";
  EXPECT_TRUE(dialog_back) << "a minimised progress dialog and its main window come straight back";
  EXPECT_EQ(std::count(progress_states.begin(), progress_states.end(), "_NET_WM_STATE_MODAL"), 1);
  EXPECT_TRUE(bar_below_stage) << "the bar lies under the stage text";
  EXPECT_TRUE(bar_inside);
  EXPECT_TRUE(main_back_after_run) << "a main window minimised during the run comes back";
  EXPECT_TRUE(folder_message.starts_with("No file manager could show the run folder: ")) << folder_message;
  EXPECT_EQ(hand_off_message, "Shotcut is opening the project");
  ASSERT_TRUE(kept.rendered_files[1].project) << "the run captured TikTok's project";
  EXPECT_EQ(kept.rendered_files[1].project->path, kept.run_folder / "TikTok" / "TikTok.mlt");
  EXPECT_GT(editor_pid, 0) << "Shotcut started with the TikTok project";
  EXPECT_TRUE(editor_window) << "Shotcut showed a window";
  EXPECT_EQ(editor_title, "TikTok.mlt - Shotcut");
  EXPECT_TRUE(fs::exists(artefacts / "desktop-editor.png"));
  EXPECT_TRUE(fs::exists(artefacts / "desktop-review.png"));
}

}  // namespace
}  // namespace kadrel::ui

namespace kadrel::ui {
namespace {

std::string briefText() {
  GtkTextView* editor = first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW);
  if (editor == nullptr) return "<no editor>";
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(editor);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string out = text;
  g_free(text);
  return out;
}

bool wholeBriefSelected() {
  GtkTextView* editor = first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(editor);
  GtkTextIter from, to;
  if (!gtk_text_buffer_get_selection_bounds(buffer, &from, &to)) return false;
  return gtk_text_iter_is_start(&from) && gtk_text_iter_is_end(&to);
}

/// Clicks the button with the real pointer once it is there and enabled.
Driver::Step click(std::string name) {
  return [name] {
    GtkWidget* window = mainWindow();
    GtkWidget* button = window != nullptr ? buttonNamed(window, name) : nullptr;
    if (button == nullptr || !gtk_widget_is_sensitive(button) || !gtk_window_is_active(GTK_WINDOW(window)))
      return false;
    clickOn(button);
    return true;
  };
}

Driver::Step cancelPanel() {
  return [] {
    GtkFileChooser* chooser = openChooser();
    if (chooser == nullptr) return false;
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return true;
  };
}

/// Presses the key once the X server sends the keyboard to the main window.
Driver::Step keys(std::vector<KeySym> modifiers, KeySym key) {
  return [modifiers, key] {
    if (openChooser() != nullptr || !keyboardGoesTo(mainWindow())) return false;
    chord(modifiers, key);
    return true;
  };
}

/// Presses the key once the X server sends the keyboard to the window `find` gives.
Driver::Step keysTo(std::function<GtkWidget*()> find, std::vector<KeySym> modifiers, KeySym key) {
  return [find, modifiers, key] {
    if (!keyboardGoesTo(find())) return false;
    chord(modifiers, key);
    return true;
  };
}

/// The darkest grey level (0 black … 255 white) of the brief's text as drawn.
int darkestInBrief() {
  GtkTextView* editor = first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW);
  GdkWindow* text = gtk_text_view_get_window(editor, GTK_TEXT_WINDOW_TEXT);
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(text, 0, 0, gdk_window_get_width(text), gdk_window_get_height(text));
  if (picture == nullptr) return 255;
  int darkest = 255;
  const int channels = gdk_pixbuf_get_n_channels(picture), stride = gdk_pixbuf_get_rowstride(picture);
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3);
    }
  g_object_unref(picture);
  return darkest;
}

Driver::Step briefReads(std::string expected, std::string& seen) {
  return [expected, &seen] {
    seen = briefText();
    return seen == expected;
  };
}

// The brief holds the keyboard focus in the active window: the caret a user waits
// to see before typing.
Driver::Step briefFocused() {
  return [] {
    GtkWidget* window = mainWindow();
    if (window == nullptr || !gtk_window_is_active(GTK_WINDOW(window))) return false;
    GtkTextView* editor = first<GtkTextView>(window, GTK_TYPE_TEXT_VIEW);
    return editor != nullptr && gtk_widget_has_focus(GTK_WIDGET(editor));
  };
}

// Ctrl and Shift as a user holds them.
const std::vector<KeySym> CTRL{XK_Control_L};
const std::vector<KeySym> CTRL_SHIFT{XK_Control_L, XK_Shift_L};

TEST(DesktopOnScreen, ShortcutsAndTypingUnderAThaiLayout) {
  // Thai first: the keys type Thai letters, and the shortcuts must still work by key.
  ASSERT_EQ(testing::run_program({"/usr/bin/setxkbmap", "th,us"}), 0);
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";

  Driver driver;
  std::string seen;
  bool minimised = false, restored = false, tool_tip_checked = false;
  driver.then("the window is active", [] {
    GtkWidget* window = mainWindow();
    return window != nullptr && gtk_widget_get_mapped(window) && gtk_window_is_active(GTK_WINDOW(window));
  });
  driver.then("the buttons speak Linux", [&] {
    GtkWidget* create = buttonNamed(mainWindow(), "Create five cuts");
    GtkWidget* send = buttonNamed(mainWindow(), "Send to Shotcut");
    if (create == nullptr || send == nullptr) return false;
    gchar* tip = gtk_widget_get_tooltip_text(create);
    EXPECT_STREQ(tip, "Create five template edits on this computer (Ctrl+Return)");
    g_free(tip);
    tool_tip_checked = true;
    return true;
  });
  // A click on a button, then a cancelled picker: the keys still reach the brief.
  driver.then("click Choose for the reference", click("Choose Style reference"));
  driver.then("cancel the picker", cancelPanel());
  driver.then("the brief has the focus again", briefFocused());
  // Each key waits for the one before it to show in the brief.
  driver.then("type a", keys({}, XK_a));
  driver.then("the first Thai letter is in the brief", briefReads("\u0e1f", seen));
  driver.then("type s", keys({}, XK_s));
  driver.then("the second is in", briefReads("\u0e1f\u0e2b", seen));
  driver.then("type d", keys({}, XK_d));
  driver.then("the Thai letters are in the brief", briefReads("\u0e1f\u0e2b\u0e01", seen));
  driver.then("click Choose for the footage", click("Choose Footage"));
  driver.then("cancel that picker", cancelPanel());
  driver.then("the brief has the focus once more", briefFocused());
  driver.then("type f", keys({}, XK_f));
  driver.then("typing went on in the brief", briefReads("\u0e1f\u0e2b\u0e01\u0e14", seen));
  int typed_darkness = 255, redone_darkness = 255;
  driver.then("the typed brief is drawn in the text's colour", [&] {
    typed_darkness = darkestInBrief();
    return true;
  });
  driver.then("Ctrl+Z", keys(CTRL, XK_z));
  driver.then("the typing is undone", briefReads("", seen));
  driver.then("Ctrl+Shift+Z", keys(CTRL_SHIFT, XK_z));
  driver.then("and redone", briefReads("\u0e1f\u0e2b\u0e01\u0e14", seen));
  driver.then("the redone brief is drawn in the text's colour too", [&] {
    // Drawn once the placeholder has gone: the hint is the only grey text.
    GtkWidget* placeholder = nullptr;
    for (GtkWidget* widget : widgetsOf(mainWindow()))
      if (GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))).starts_with("Describe"))
        placeholder = widget;
    if (placeholder == nullptr || gtk_widget_get_visible(placeholder)) return false;
    while (gtk_events_pending()) gtk_main_iteration();
    redone_darkness = darkestInBrief();
    return true;
  });
  driver.then("put text on the clipboard", [] {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), " calm sunset", -1);
    return true;
  });
  driver.then("Ctrl+V", keys(CTRL, XK_v));
  driver.then("the paste is in", briefReads("\u0e1f\u0e2b\u0e01\u0e14 calm sunset", seen));
  driver.then("Ctrl+Z after the paste", keys(CTRL, XK_z));
  driver.then("only the paste is undone", briefReads("\u0e1f\u0e2b\u0e01\u0e14", seen));
  driver.then("Ctrl+A", keys(CTRL, XK_a));
  driver.then("the whole brief is selected", [] { return wholeBriefSelected(); });
  // Nothing is chosen, so "Create five cuts" is disabled: its key changes nothing.
  // The key after it (End, which only moves the caret and ends the selection)
  // shows when both have been handled.
  driver.then("Ctrl+Return while Create is disabled", keys(CTRL, XK_Return));
  driver.then("End after it", keys({}, XK_End));
  driver.then("both keys have arrived", [] { return !wholeBriefSelected(); });
  driver.then("the brief is unchanged", [&] {
    seen = briefText();
    EXPECT_EQ(seen, "\u0e1f\u0e2b\u0e01\u0e14") << "Ctrl+Return must not replace the selection with a line break";
    EXPECT_EQ(dialogWithText("Kadrel"), nullptr) << "and starts nothing";
    return true;
  });
  driver.then("Ctrl+M", keys(CTRL, XK_m));
  driver.then("the window is minimised", [&] { return minimised = iconified(mainWindow()); });
  driver.then("bring it back", [] {
    gtk_window_present(GTK_WINDOW(mainWindow()));
    return true;
  });
  driver.then("the window is back", [&] {
    return restored = !iconified(mainWindow()) && gtk_window_is_active(GTK_WINDOW(mainWindow()));
  });
  driver.then("Ctrl+Q", keys(CTRL, XK_q));

  driver.start();
  runDesk(*toolkit, servicesWithoutRuns());
  (void)testing::run_program({"/usr/bin/setxkbmap", "us"});

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt() << " (the brief read \"" << seen << "\")";
  EXPECT_TRUE(tool_tip_checked);
  EXPECT_LT(typed_darkness, 100) << "typed text is dark";
  EXPECT_LT(redone_darkness, 100) << "text back from undo and redo is not drawn in the placeholder's grey";
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(restored);
}

// GTK's warnings about style sheets it could not read, gathered while the object
// lives. GTK logs through GLib's structured log, whose one writer is set once for
// the process: it passes everything on as before and keeps these warnings too.
class StyleSheetErrors {
 public:
  StyleSheetErrors() {
    static std::once_flag writer_set;
    std::call_once(writer_set, [] { g_log_set_writer_func(write, nullptr, nullptr); });
    gathering_ = &messages;
  }
  ~StyleSheetErrors() { gathering_ = nullptr; }
  StyleSheetErrors(const StyleSheetErrors&) = delete;
  StyleSheetErrors& operator=(const StyleSheetErrors&) = delete;
  std::vector<std::string> messages;

 private:
  static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    for (gsize i = 0; gathering_ != nullptr && i < count; ++i) {
      if (std::string_view(fields[i].key) != "MESSAGE") continue;
      const char* text = static_cast<const char*>(fields[i].value);
      const std::string message = fields[i].length < 0 ? std::string(text) : std::string(text, fields[i].length);
      if (message.find("Theme parsing error") != std::string::npos) gathering_->push_back(message);
    }
    return g_log_writer_default(level, fields, count, data);
  }
  static inline std::vector<std::string>* gathering_ = nullptr;  // main thread only, as GTK
};

// The fill of "Create five cuts" as GTK computed it, the window opened in `locale`.
std::string createButtonFill(const char* locale, std::vector<std::string>& style_errors) {
  const testing::LocaleSetting in(locale);
  EXPECT_TRUE(in.applied()) << locale << " is not generated on this machine (scripts/setup.sh makes it)";
  if (!in.applied()) return "";
  StyleSheetErrors errors;
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  EXPECT_TRUE(toolkit) << "no display; run under Xvfb";
  if (!toolkit) return "";
  std::string fill;
  Driver driver;
  driver.then("the window shows", [] { return mainWindow() != nullptr && gtk_widget_get_mapped(mainWindow()); });
  driver.then("read the button's fill", [&] {
    GtkWidget* create = buttonNamed(mainWindow(), "Create five cuts");
    if (create == nullptr) return false;
    GtkStyleContext* context = gtk_widget_get_style_context(create);
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &colour, nullptr);
    if (colour == nullptr) return false;
    gchar* text = gdk_rgba_to_string(colour);
    fill = text;
    g_free(text);
    gdk_rgba_free(colour);
    return true;
  });
  driver.then("close the window", [] {
    gtk_window_close(GTK_WINDOW(mainWindow()));
    return true;
  });
  driver.start();
  (void)runDesk(*toolkit, servicesWithoutRuns());
  EXPECT_TRUE(driver.finished()) << locale << ": stuck at: " << driver.stuckAt();
  style_errors = errors.messages;
  return fill;
}

TEST(DesktopOnScreen, StylesReadTheSameUnderADecimalCommaLocale) {
  {
    // The count sees GTK's complaint about a number it cannot read.
    StyleSheetErrors errors;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "button { background-color: rgba(1,2,3,0,5); }", -1, nullptr);
    g_object_unref(provider);
    EXPECT_EQ(errors.messages.size(), 1u);
  }
  std::vector<std::string> c_errors, german_errors;
  const std::string in_c = createButtonFill("C.UTF-8", c_errors);
  const std::string in_german = createButtonFill(testing::DECIMAL_COMMA_LOCALE, german_errors);
  EXPECT_EQ(in_c, "rgb(159,157,245)") << "disabled: the accent, shaded lighter";
  EXPECT_EQ(in_german, in_c);
  EXPECT_TRUE(c_errors.empty()) << c_errors.front();
  EXPECT_TRUE(german_errors.empty()) << german_errors.size() << " rules dropped, the first: " << german_errors.front();
}

// The session matches the window to the desktop entry by its class (StartupWMClass).
TEST(DesktopOnScreen, TheWindowsClassIsTheDesktopEntrysId) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  std::string name, class_name;
  Driver driver;
  driver.then("the window shows", [] { return mainWindow() != nullptr && gtk_widget_get_mapped(mainWindow()); });
  driver.then("read its class", [&] {
    XClassHint hint{};
    if (XGetClassHint(xDisplay(), xWindowOf(mainWindow()), &hint) == 0) return false;
    name = hint.res_name != nullptr ? hint.res_name : "";
    class_name = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    gtk_window_close(GTK_WINDOW(mainWindow()));
    return true;
  });
  driver.start();
  (void)runDesk(*toolkit, servicesWithoutRuns());
  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_EQ(name, "io.github.kadrel.kadrel");
  EXPECT_EQ(class_name, "io.github.kadrel.kadrel");
  EXPECT_STREQ(g_get_prgname(), "io.github.kadrel.kadrel");
}

TEST(DesktopOnScreen, TheProgressBarFillsWithTheShotCount) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  testing::TempDir temp;
  const fs::path artefacts = fs::current_path();
  std::atomic<bool> checked = false;
  double fraction = -1;
  std::string stage, count;
  bool count_below_bar = false;

  Driver driver;
  driver.then("the window shows", [] { return mainWindow() != nullptr && gtk_widget_get_mapped(mainWindow()); });
  fillEditor(driver, "Morning coffee", temp / "reference.mp4", {temp / "clip.mp4"}, temp.path());
  driver.then("create five cuts", press("Create five cuts"));
  driver.then("the bar shows 3 of 12 shots", [&] {
    GtkWidget* dialog = dialogWithText("Kadrel   /   Making five cuts");
    GtkProgressBar* bar = dialog != nullptr ? first<GtkProgressBar>(dialog, GTK_TYPE_PROGRESS_BAR) : nullptr;
    if (bar == nullptr || gtk_progress_bar_get_fraction(bar) < 0.2) return false;
    fraction = gtk_progress_bar_get_fraction(bar);
    gchar* text = nullptr;
    g_object_get(dialog, "secondary-text", &text, nullptr);
    stage = text != nullptr ? text : "";
    g_free(text);
    // The count, written under the bar.
    for (GtkWidget* widget : widgetsOf(gtk_widget_get_parent(GTK_WIDGET(bar)))) {
      if (!GTK_IS_LABEL(widget)) continue;
      count = gtk_label_get_text(GTK_LABEL(widget));
      int bar_y = 0, count_y = 0, x = 0;
      gtk_widget_translate_coordinates(GTK_WIDGET(bar), dialog, 0, 0, &x, &bar_y);
      gtk_widget_translate_coordinates(widget, dialog, 0, 0, &x, &count_y);
      count_below_bar = count_y >= bar_y + gtk_widget_get_allocated_height(GTK_WIDGET(bar));
    }
    if (count != "3 of 12 shots encoded") return false;
    while (gtk_events_pending()) gtk_main_iteration();
    saveScreen(artefacts / "desktop-progress-shots.png");
    checked = true;
    return true;
  });
  driver.then("the run ends", [] {
    GtkWidget* error = dialogWithText("Kadrel");
    if (error == nullptr) return false;
    gtk_dialog_response(GTK_DIALOG(error), desk::ALERT_FIRST_BUTTON);
    return true;
  });
  driver.then("close the window", [] {
    gtk_window_close(GTK_WINDOW(mainWindow()));
    return true;
  });

  for (const char* name : {"reference.mp4", "clip.mp4"}) ASSERT_TRUE(write_file(temp / name, "video"));
  const DeskServices services{
      [&checked](RunRequest, ProgressSink& sink, const std::shared_ptr<ChildGroup>&) -> std::expected<RunOutcome, std::string> {
        sink.report("TikTok");
        sink.report_shots(3, 12);
        while (!checked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::unexpected("stopped after the picture");
      },
      [](std::span<const RenderedFile>) { return HandOffResult::ManualImport; },
  };
  driver.start();
  runDesk(*toolkit, services);

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_DOUBLE_EQ(fraction, 0.25);
  EXPECT_EQ(stage, "TikTok") << "the stage text above the bar";
  EXPECT_EQ(count, "3 of 12 shots encoded");
  EXPECT_TRUE(count_below_bar) << "the count under the bar";
}

// --- Helpers of the tests below ---------------------------------------------

/// The visible toplevel that passes the test, if any.
GtkWidget* toplevelWhere(const std::function<bool(GtkWindow*)>& test) {
  for (GtkWindow* window : visibleToplevels()) {
    if (test(window)) return GTK_WIDGET(window);
  }
  return nullptr;
}

GtkWidget* progressDialog() {
  GtkWidget* dialog = dialogWithText("Kadrel   /   Making five cuts");
  return dialog != nullptr && gtk_widget_get_mapped(dialog) ? dialog : nullptr;
}

GtkWidget* chooserWindow() {
  GtkFileChooser* chooser = openChooser();
  return chooser != nullptr ? GTK_WIDGET(chooser) : nullptr;
}

/// The ffmpeg and ffprobe this process has running.
std::vector<pid_t> toolsRunning() {
  std::vector<pid_t> tools;
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/PID/stat: "PID (COMMAND) STATE PPID ..."
    const std::string stat = testing::read_file(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    const std::string command = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
    std::istringstream rest(stat.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == me && (command == "ffmpeg" || command == "ffprobe")) tools.push_back(std::stoi(name));
  }
  return tools;
}

/// The status line's text.
std::string statusLine() {
  std::string status;
  GtkWidget* window = mainWindow();
  if (window == nullptr) return status;
  for (GtkWidget* widget : widgetsOf(window)) {
    if (GTK_IS_LABEL(widget) && gtk_label_get_line_wrap(GTK_LABEL(widget))) status = gtk_label_get_text(GTK_LABEL(widget));
  }
  return status;
}

/// The secondary text of a message dialog.
std::string secondaryText(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "secondary-text", &text, nullptr);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

/// Asks the window manager to close the window, as a task bar or a session's end does.
void askWindowManagerToClose(GtkWidget* window) {
  Display* display = xDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xWindowOf(window);
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or task bar
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

/// Destroys the window from another X client, as `xdotool windowclose` or a crashing window manager does.
void destroyFromOutside(GtkWidget* window) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, xWindowOf(window));
  XCloseDisplay(other);
}

// The keys that type each character of a path on a US keyboard.
struct Stroke {
  KeySym key;
  bool shift;
};
std::optional<Stroke> strokeOf(char c) {
  if (c >= 'a' && c <= 'z') return Stroke{static_cast<KeySym>(XK_a + (c - 'a')), false};
  if (c >= 'A' && c <= 'Z') return Stroke{static_cast<KeySym>(XK_a + (c - 'A')), true};
  if (c >= '0' && c <= '9') return Stroke{static_cast<KeySym>(XK_0 + (c - '0')), false};
  switch (c) {
    case '/': return Stroke{XK_slash, false};
    case '-': return Stroke{XK_minus, false};
    case '_': return Stroke{XK_minus, true};
    case '.': return Stroke{XK_period, false};
    case ' ': return Stroke{XK_space, false};
    default: return std::nullopt;
  }
}

/// The focused text entry of a window, if any.
GtkEntry* focusedEntry(GtkWidget* window) {
  if (window == nullptr) return nullptr;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  return focus != nullptr && GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
}

/// The entry's text before any inline completion GTK has selected after it.
std::string typedPart(GtkEntry* entry) {
  std::string text = gtk_entry_get_text(entry);
  int start = 0, end = 0;
  if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) && end == g_utf8_strlen(text.c_str(), -1))
    text.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), start) - text.c_str()));
  return text;
}

/// Steps that type the text into the focused entry of the window `find` gives,
/// one key at a time, each waiting for the entry to show it.
void typeInto(Driver& driver, const std::string& what, std::function<GtkWidget*()> find, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::optional<Stroke> stroke = strokeOf(text[i]);
    ASSERT_TRUE(stroke) << "no key for '" << text[i] << "' in " << text;
    const std::string typed = text.substr(0, i + 1);
    driver.then(what + ": type '" + text.substr(i, 1) + "'", [find, stroke = *stroke] {
      GtkWidget* window = find();
      if (!keyboardGoesTo(window) || focusedEntry(window) == nullptr) return false;
      chord(stroke.shift ? std::vector<KeySym>{XK_Shift_L} : std::vector<KeySym>{}, stroke.key);
      return true;
    });
    driver.then(what + ": '" + typed + "' shows", [find, typed] {
      GtkEntry* entry = focusedEntry(find());
      return entry != nullptr && typedPart(entry) == typed;
    });
  }
}

/// A run folder as a finished run leaves it, for tests that need a result without rendering.
RunOutcome madeUpOutcome(const fs::path& output) {
  RunOutcome outcome;
  outcome.run_folder = output / "Kadrel-1700000000000";
  fs::create_directories(outcome.run_folder);
  outcome.review_page = "<!doctype html><title>Review</title><p>Review</p>";
  EXPECT_TRUE(write_file(outcome.run_folder / "Review.html", outcome.review_page));
  for (const char* name : {"Instagram", "TikTok", "Facebook", "YouTube", "X"}) {
    const fs::path file = outcome.run_folder / (std::string(name) + ".mp4");
    EXPECT_TRUE(write_file(file, name));
    outcome.rendered_files.push_back({file, *status_no_follow(file)});
  }
  return outcome;
}

const std::vector<KeySym> ALT{XK_Alt_L};

// --- A run cancelled in every way a user or a window manager may ------------

TEST(DesktopOnScreen, ARunIsCancelledAsAStopSignalWouldEndIt) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  testing::TempDir temp;
  const fs::path media = temp / "media", output = temp / "Drafts";
  fs::create_directory(media);
  fs::create_directory(output);
  const fs::path footage = temp / "footage";
  fs::create_directory(footage);
  testing::make_video(media / "reference.mp4", {"red", "blue", "green", "white"}, 1.0, 320, 180);
  testing::make_video(footage / "beach.mov", {"orange", "navy"}, 1.5, 320, 180);
  testing::make_video(footage / "city.mp4", {"gray", "purple", "yellow"}, 1.0, 320, 180);

  struct Round {
    std::string how;
    std::string status_before;
    std::string status;        // the status line once the run has ended
    std::size_t tools_left = 99;
    std::set<fs::path> folders_before;
    fs::path folder;           // the run folder this round made
    bool ready = true;         // its Ready.txt
  };
  std::vector<Round> rounds;
  auto folders = [&] {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(output)) found.insert(entry.path());
    return found;
  };

  Driver driver;
  driver.then("the window shows", [] { return mainWindow() != nullptr && gtk_widget_get_mapped(mainWindow()); });
  fillEditor(driver, "Slow market walk", media / "reference.mp4", {footage / "beach.mov", footage / "city.mp4"},
             output);

  // Starts a run and waits until one of its tools runs while it renders (its run
  // folder is there); `cancel` then cuts it short. The run has ended once the
  // status line has changed: it names the new run folder.
  auto round = [&](std::string how, Driver::Step cancel, std::function<bool()> ended) {
    driver.then(how + ": create five cuts", [&rounds, &folders, how] {
      GtkWidget* create = buttonNamed(mainWindow(), "Create five cuts");
      if (create == nullptr || !gtk_widget_is_sensitive(create) || progressDialog() != nullptr) return false;
      rounds.push_back({how, statusLine()});
      rounds.back().folders_before = folders();
      gtk_button_clicked(GTK_BUTTON(create));
      return true;
    });
    driver.then(how + ": a tool of the run is working", [&rounds, &folders] {
      if (folders().size() == rounds.back().folders_before.size()) return false;
      return progressDialog() != nullptr && !toolsRunning().empty();
    });
    driver.then(how + ": cancel", std::move(cancel));
    driver.then(how + ": the run has ended", [&rounds, &folders, ended] {
      if (!ended() || statusLine() == rounds.back().status_before) return false;
      Round& r = rounds.back();
      r.status = statusLine();
      r.tools_left = toolsRunning().size();
      for (const fs::path& folder : folders())
        if (!r.folders_before.contains(folder)) r.folder = folder;
      r.ready = !r.folder.empty() && fs::exists(r.folder / "Ready.txt");
      return true;
    });
  };
  auto cancelled = [] { return progressDialog() == nullptr && statusLine().starts_with("Run cancelled"); };

  round("Escape on the alert", keysTo(progressDialog, {}, XK_Escape), cancelled);
  round("the alert's Cancel button", [] {
    GtkWidget* dialog = progressDialog();
    GtkWidget* cancel = dialog != nullptr ? buttonNamed(dialog, "Cancel") : nullptr;
    if (cancel == nullptr || !keyboardGoesTo(dialog)) return false;
    clickOn(cancel);
    return true;
  }, cancelled);
  round("Alt+F4 on the alert", keysTo(progressDialog, ALT, XK_F4), cancelled);
  round("the alert destroyed from outside", [] {
    GtkWidget* dialog = progressDialog();
    if (dialog == nullptr) return false;
    saveScreen(fs::current_path() / "desktop-progress-cancel.png");
    destroyFromOutside(dialog);
    return true;
  }, cancelled);
  // Ctrl+Q asks first; Escape answers "Keep working", and the run goes on to its end.
  round("Ctrl+Q, then keep working", [] {
    GtkWidget* dialog = progressDialog();
    if (dialog == nullptr || !keyboardGoesTo(dialog)) return false;
    chord(CTRL, XK_q);
    return true;
  }, [] {
    if (GtkWidget* question = dialogWithText("Stop the run and close Kadrel?")) {
      if (keyboardGoesTo(question) && g_object_get_data(G_OBJECT(question), "kadrel-test-answered") == nullptr) {
        g_object_set_data(G_OBJECT(question), "kadrel-test-answered", GUINT_TO_POINTER(1));
        chord({}, XK_Escape);
      }
      return false;
    }
    return progressDialog() == nullptr && statusLine().starts_with("Five edits ready.");
  });
  // Closing the window asks too; "Stop and close" (its mnemonic, Alt+S) cancels and ends the program.
  bool asked_to_close = false;
  driver.then("close the window during a run: create five cuts", [&] {
    GtkWidget* create = buttonNamed(mainWindow(), "Create five cuts");
    if (create == nullptr || !gtk_widget_is_sensitive(create) || progressDialog() != nullptr) return false;
    rounds.push_back({"closing the window, then stopping", statusLine()});
    rounds.back().folders_before = folders();
    gtk_button_clicked(GTK_BUTTON(create));
    return true;
  });
  driver.then("a tool works", [&] {
    if (folders().size() == rounds.back().folders_before.size()) return false;
    return progressDialog() != nullptr && !toolsRunning().empty();
  });
  driver.then("the window manager closes the window", [] {
    askWindowManagerToClose(mainWindow());
    return true;
  });
  driver.then("the question comes; stop and close", [&] {
    GtkWidget* question = dialogWithText("Stop the run and close Kadrel?");
    if (question == nullptr || !keyboardGoesTo(question)) return false;
    asked_to_close = true;
    chord(ALT, XK_s);
    return true;
  });

  const DeskServices services{
      [](RunRequest request, ProgressSink& sink, const std::shared_ptr<ChildGroup>& group) {
        return run_draft(std::move(request), sink, ToolRunner(default_tool_folders(), group));
      },
      [](std::span<const RenderedFile>) { return HandOffResult::ManualImport; },
  };
  driver.start();
  runDesk(*toolkit, services);

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_TRUE(asked_to_close);
  ASSERT_EQ(rounds.size(), 6u);
  Round& last = rounds.back();
  for (const fs::path& folder : folders())
    if (!last.folders_before.contains(folder)) last.folder = folder;
  ASSERT_FALSE(last.folder.empty());
  last.ready = fs::exists(last.folder / "Ready.txt");
  last.tools_left = toolsRunning().size();
  for (const Round& r : rounds) {
    const bool kept_working = r.how == "Ctrl+Q, then keep working";
    EXPECT_EQ(r.tools_left, 0u) << r.how << ": every tool of the run has ended";
    EXPECT_EQ(r.ready, kept_working) << r.how;
    if (kept_working) {
      EXPECT_TRUE(r.status.starts_with("Five edits ready.")) << r.how << ": " << r.status;
    } else if (&r != &last) {
      ASSERT_FALSE(r.folder.empty()) << r.how;
      EXPECT_EQ(r.status, "Run cancelled: " + r.folder.filename().string() + " was left unfinished, without Ready.txt.")
          << r.how;
    }
  }
}

// --- The pickers: remembered folders, Ctrl+L, refused picks -----------------

TEST(DesktopOnScreen, PickersRememberTheirFoldersAndRefuseWhatCannotBeUsed) {
  testing::TempDir temp;
  // The user's Videos folder, as xdg-user-dirs names it, and a fresh state folder.
  const fs::path videos = temp / "Videos", drafts = temp / "Drafts";
  fs::create_directory(videos);
  fs::create_directory(drafts);
  // A name the panel takes that is no file Kadrel could read: a named pipe.
  ASSERT_EQ(::mkfifo((temp / "pipe.mp4").c_str(), 0600), 0);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr) << "the test runs with its own XDG_CONFIG_HOME";
  fs::create_directories(config);
  ASSERT_TRUE(write_file(fs::path(config) / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"" + videos.string() + "\"\n"));
  g_reload_user_special_dirs_cache();
  const fs::path state = fs::path(g_get_user_state_dir()) / "kadrel";
  fs::remove_all(state);

  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  std::string output_title, first_folder, second_folder, reference_title, refusal, status_after_output, remembered;
  std::string status_after_refusal, output_row, brief_size;

  Driver driver;
  driver.then("the window has the keyboard", [] { return keyboardGoesTo(mainWindow()); });
  driver.then("a brief near its limit", [] {
    GtkTextView* editor = first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), std::string(7500, 'b').c_str(), -1);
    return true;
  });
  driver.then("shows its size", [&] {
    for (GtkWidget* widget : widgetsOf(mainWindow())) {
      if (!GTK_IS_LABEL(widget) || !gtk_widget_is_visible(widget)) continue;
      const std::string text = gtk_label_get_text(GTK_LABEL(widget));
      if (text.ends_with(" bytes")) brief_size = text;
    }
    if (brief_size.empty()) return false;
    while (gtk_events_pending()) gtk_main_iteration();
    saveScreen(fs::current_path() / "desktop-brief-size.png");
    GtkTextView* editor = first<GtkTextView>(mainWindow(), GTK_TYPE_TEXT_VIEW);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), "", -1);
    return true;
  });
  driver.then("Alt+O, the output folder row's mnemonic", keys(ALT, XK_o));
  driver.then("the output folder's picker opens in Videos", [&] {
    GtkFileChooser* chooser = openChooser();
    gchar* folder = chooser != nullptr ? gtk_file_chooser_get_current_folder(chooser) : nullptr;
    if (folder == nullptr) return false;
    output_title = gtk_window_get_title(GTK_WINDOW(chooser));
    first_folder = folder;
    g_free(folder);
    return true;
  });
  driver.then("Ctrl+L", keysTo(chooserWindow, CTRL, XK_l));
  driver.then("the location has the keyboard", [] { return focusedEntry(chooserWindow()) != nullptr; });
  driver.then("select what the location holds", keysTo(chooserWindow, CTRL, XK_a));
  driver.then("and clear it", keysTo(chooserWindow, {}, XK_BackSpace));
  driver.then("the location is empty", [] {
    GtkEntry* entry = focusedEntry(chooserWindow());
    return entry != nullptr && std::string(gtk_entry_get_text(entry)).empty();
  });
  typeInto(driver, "the Drafts folder", chooserWindow, drafts.string());
  driver.then("Enter", keysTo(chooserWindow, {}, XK_Return));
  driver.then("the folder typed is chosen", [&] {
    if (openChooser() != nullptr) return false;
    status_after_output = statusLine();
    for (GtkWidget* widget : widgetsOf(mainWindow()))
      if (GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))) == "Drafts") output_row = "Drafts";
    remembered = testing::read_file(state / "pickers.ini");
    return true;
  });
  driver.then("Alt+O again", keys(ALT, XK_o));
  driver.then("the picker opens where it was left", [&] {
    GtkFileChooser* chooser = openChooser();
    gchar* folder = chooser != nullptr ? gtk_file_chooser_get_current_folder(chooser) : nullptr;
    if (folder == nullptr) return false;
    second_folder = folder;
    g_free(folder);
    return true;
  });
  driver.then("Escape", keysTo(chooserWindow, {}, XK_Escape));
  driver.then("the picker has gone", [] { return openChooser() == nullptr; });
  driver.then("Alt+S, the style reference's mnemonic", keys(ALT, XK_s));
  driver.then("the reference's picker", [&] {
    GtkFileChooser* chooser = openChooser();
    if (chooser == nullptr) return false;
    reference_title = gtk_window_get_title(GTK_WINDOW(chooser));
    return true;
  });
  driver.then("pick the pipe named like a video", answerPanel({temp / "pipe.mp4"}, false));
  driver.then("the pick is refused at once, with its name", [&] {
    GtkWidget* alert = dialogWithText("Kadrel");
    if (alert == nullptr || !gtk_widget_get_mapped(alert)) return false;
    refusal = secondaryText(alert);
    return true;
  });
  driver.then("Back", keysTo([] { return dialogWithText("Kadrel"); }, {}, XK_Return));
  driver.then("the alert has gone", [&] {
    if (dialogWithText("Kadrel") != nullptr) return false;
    status_after_refusal = statusLine();
    return true;
  });
  driver.then("Ctrl+Q", keys(CTRL, XK_q));

  driver.start();
  runDesk(*toolkit, servicesWithoutRuns());

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_EQ(brief_size, "7500 of 8192 bytes");
  EXPECT_EQ(output_title, "Choose an output folder") << "the title names the row";
  EXPECT_EQ(first_folder, videos.string()) << "the output folder's picker starts in Videos the first time";
  EXPECT_EQ(output_row, "Drafts") << "a folder typed after Ctrl+L and Enter is chosen";
  EXPECT_EQ(status_after_output, "Choose a style reference.") << "the status names what is missing";
  EXPECT_NE(remembered.find("output=" + drafts.string()), std::string::npos) << remembered;
  EXPECT_EQ(second_folder, drafts.string()) << "and it opens there next time";
  EXPECT_EQ(reference_title, "Choose a style reference");
  EXPECT_EQ(refusal, "pipe.mp4: Not a regular file");
  EXPECT_EQ(status_after_refusal, "Ready to try again.");
}

// --- The menu, the keys and the window manager's layout ---------------------

TEST(DesktopOnScreen, ThePrimaryMenuOpensWithF10AndFollowsTheUsersLayout) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  bool popover_shown = false, shortcuts_shown = false, help_shown = false, about_shown = false, layout_own = false;
  bool close_left = false;
  std::string about_version, menu_name;
  GtkLicense about_licence = GTK_LICENSE_UNKNOWN;
  auto popover = [] {
    GtkWidget* window = mainWindow();
    GtkWidget* button = window != nullptr ? first<GtkWidget>(window, GTK_TYPE_MENU_BUTTON) : nullptr;
    GtkPopover* menu = button != nullptr ? gtk_menu_button_get_popover(GTK_MENU_BUTTON(button)) : nullptr;
    return menu != nullptr && gtk_widget_get_mapped(GTK_WIDGET(menu)) ? GTK_WIDGET(menu) : nullptr;
  };

  Driver driver;
  driver.then("the window has the keyboard", [] { return keyboardGoesTo(mainWindow()); });
  driver.then("the header bar has no layout of its own", [&] {
    GtkWidget* header = gtk_window_get_titlebar(GTK_WINDOW(mainWindow()));
    layout_own = gtk_header_bar_get_decoration_layout(GTK_HEADER_BAR(header)) != nullptr;
    GtkWidget* button = first<GtkWidget>(mainWindow(), GTK_TYPE_MENU_BUTTON);
    menu_name = atk_object_get_name(gtk_widget_get_accessible(button));
    // The user's layout puts the close button first.
    g_object_set(gtk_settings_get_default(), "gtk-decoration-layout", "close:menu", nullptr);
    return true;
  });
  driver.then("the close button moves to the left", [&] {
    GtkWidget* header = gtk_window_get_titlebar(GTK_WINDOW(mainWindow()));
    // The window controls are the header bar's own children, which only forall lists.
    std::vector<GtkWidget*> inside;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      inside.push_back(widget);
      if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
          (*static_cast<std::function<void(GtkWidget*)>*>(data))(child);
        }, &walk);
    };
    walk(header);
    for (GtkWidget* widget : inside) {
      if (!GTK_IS_BUTTON(widget) || !gtk_widget_get_mapped(widget)) continue;
      if (!gtk_style_context_has_class(gtk_widget_get_style_context(widget), "close")) continue;
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(widget, header, 0, 0, &x, &y);
      close_left = x < gtk_widget_get_allocated_width(header) / 2;
    }
    return close_left;
  });
  driver.then("F10", keys({}, XK_F10));
  driver.then("the primary menu opens", [&] { return popover_shown = popover() != nullptr; });
  driver.then("Return on its first item", keysTo(mainWindow, {}, XK_Return));
  driver.then("the keyboard shortcuts show", [&] {
    GtkWidget* window = toplevelWhere([](GtkWindow* w) { return GTK_IS_SHORTCUTS_WINDOW(w); });
    if (window == nullptr || !keyboardGoesTo(window)) return false;
    shortcuts_shown = true;
    chord({}, XK_Escape);
    return true;
  });
  driver.then("they close", [] { return toplevelWhere([](GtkWindow* w) { return GTK_IS_SHORTCUTS_WINDOW(w); }) == nullptr; });
  driver.then("F1", keys({}, XK_F1));
  driver.then("the help shows", [&] {
    GtkWidget* window = toplevelWhere([](GtkWindow* w) {
      return gtk_window_get_title(w) != nullptr && std::string(gtk_window_get_title(w)) == "Kadrel Help";
    });
    if (window == nullptr || !keyboardGoesTo(window)) return false;
    help_shown = true;
    chord({}, XK_Escape);
    return true;
  });
  driver.then("it closes", [] {
    return toplevelWhere([](GtkWindow* w) {
             return gtk_window_get_title(w) != nullptr && std::string(gtk_window_get_title(w)) == "Kadrel Help";
           }) == nullptr;
  });
  driver.then("F10 once more", keys({}, XK_F10));
  driver.then("the menu is open", [&] { return popover() != nullptr; });
  driver.then("Down", keysTo(mainWindow, {}, XK_Down));
  driver.then("Down again", keysTo(mainWindow, {}, XK_Down));
  driver.then("Return on About", keysTo(mainWindow, {}, XK_Return));
  driver.then("the about panel shows its version and licence", [&] {
    GtkWidget* window = toplevelWhere([](GtkWindow* w) { return GTK_IS_ABOUT_DIALOG(w); });
    if (window == nullptr || !keyboardGoesTo(window)) return false;
    about_version = gtk_about_dialog_get_version(GTK_ABOUT_DIALOG(window));
    about_licence = gtk_about_dialog_get_license_type(GTK_ABOUT_DIALOG(window));
    about_shown = true;
    chord({}, XK_Escape);
    return true;
  });
  driver.then("the panel closes", [] { return toplevelWhere([](GtkWindow* w) { return GTK_IS_ABOUT_DIALOG(w); }) == nullptr; });
  driver.then("Ctrl+Q", keys(CTRL, XK_q));

  driver.start();
  runDesk(*toolkit, servicesWithoutRuns());
  g_object_set(gtk_settings_get_default(), "gtk-decoration-layout", "menu:minimize,maximize,close", nullptr);

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_FALSE(layout_own) << "the window uses the user's gtk-decoration-layout";
  EXPECT_TRUE(close_left);
  EXPECT_EQ(menu_name, "Main Menu");
  EXPECT_TRUE(popover_shown);
  EXPECT_TRUE(shortcuts_shown);
  EXPECT_TRUE(help_shown);
  EXPECT_TRUE(about_shown);
  EXPECT_EQ(about_version, "0.2.4");
  EXPECT_EQ(about_licence, GTK_LICENSE_MIT_X11);
}

// --- Every control within reach, on whatever screen -------------------------

TEST(DesktopOnScreen, EveryControlCanBeReachedWithTheKeyboardAndIsSeen) {
  std::unique_ptr<desk::Toolkit> toolkit = desk::makeGtkToolkit();
  ASSERT_TRUE(toolkit) << "no display; run under Xvfb";
  testing::TempDir temp;
  for (const char* name : {"reference.mp4", "clip.mp4"}) ASSERT_TRUE(write_file(temp / name, "video"));
  const fs::path artefacts = fs::current_path();
  const std::string screen_name = std::getenv("KADREL_SCREEN_NAME") != nullptr ? std::getenv("KADREL_SCREEN_NAME") : "screen";

  bool fits = false;
  std::map<std::string, bool> seen;  // control -> in sight while it had the keyboard
  GtkWidget* last_focus = nullptr;
  int tabs = 0;

  // Whether the widget lies wholly inside the part of the window the user sees.
  auto inSight = [](GtkWidget* widget) {
    GtkWidget* window = mainWindow();
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, view, 0, 0, &x, &y)) return false;
    // The header bar's menu button lies above the content, in the title bar.
    if (gtk_widget_is_ancestor(widget, gtk_window_get_titlebar(GTK_WINDOW(window)))) return true;
    return x >= 0 && y >= 0 && x + gtk_widget_get_allocated_width(widget) <= gtk_widget_get_allocated_width(view) &&
           y + gtk_widget_get_allocated_height(widget) <= gtk_widget_get_allocated_height(view);
  };
  auto nameOf = [](GtkWidget* widget) -> std::string {
    if (GTK_IS_TEXT_VIEW(widget)) return "brief";
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name != nullptr ? name : "?";
  };

  Driver driver;
  driver.then("the window shows", [] { return keyboardGoesTo(mainWindow()); });
  driver.then("the window lies within the screen", [&] {
    GdkWindow* window = gtk_widget_get_window(mainWindow());
    GdkRectangle frame, area;
    gdk_window_get_frame_extents(window, &frame);
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(), window), &area);
    fits = frame.x >= area.x && frame.y >= area.y && frame.x + frame.width <= area.x + area.width &&
           frame.y + frame.height <= area.y + area.height;
    saveScreen(artefacts / ("desktop-" + screen_name + ".png"));
    return true;
  });
  fillEditor(driver, "Morning coffee", temp / "reference.mp4", {temp / "clip.mp4"}, temp.path());
  driver.then("create five cuts", press("Create five cuts"));
  driver.then("the result is there", [] {
    GtkWidget* review = mainWindow() != nullptr ? buttonNamed(mainWindow(), "Review") : nullptr;
    return review != nullptr && gtk_widget_is_sensitive(review) && keyboardGoesTo(mainWindow());
  });
  // Tab goes round every control; each is in sight while it has the keyboard.
  for (int i = 0; i < 12; ++i) {
    driver.then("Tab " + std::to_string(i + 1), [&] {
      if (!keyboardGoesTo(mainWindow())) return false;
      last_focus = gtk_window_get_focus(GTK_WINDOW(mainWindow()));
      chord({}, XK_Tab);
      return true;
    });
    driver.then("the keyboard moved on " + std::to_string(i + 1), [&] {
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(mainWindow()));
      if (focus == nullptr || focus == last_focus) return false;
      // Scrolling to it is done by the time the window is drawn next.
      while (gtk_events_pending()) gtk_main_iteration();
      const std::string name = nameOf(focus);
      seen[name] = seen.contains(name) ? seen[name] && inSight(focus) : inSight(focus);
      ++tabs;
      return true;
    });
  }
  driver.then("picture", [&] { return saveScreen(artefacts / ("desktop-" + screen_name + "-tabbed.png")); });
  driver.then("Ctrl+Q", keys(CTRL, XK_q));

  const DeskServices services{
      [](RunRequest request, ProgressSink&, const std::shared_ptr<ChildGroup>&) -> std::expected<RunOutcome, std::string> {
        return madeUpOutcome(request.output_dir);
      },
      [](std::span<const RenderedFile>) { return HandOffResult::ManualImport; },
  };
  driver.start();
  runDesk(*toolkit, services);

  EXPECT_TRUE(driver.finished()) << "stuck at: " << driver.stuckAt();
  EXPECT_TRUE(fits) << "the window fits the screen";
  for (const char* control : {"brief", "Change Style reference", "Change Footage", "Change Output folder", "Review",
                              "Send to Shotcut", "Create five cuts", "Main Menu"}) {
    ASSERT_TRUE(seen.contains(control)) << control << " is reached with Tab (" << tabs << " tabs)";
    EXPECT_TRUE(seen[control]) << control << " is in sight while it has the keyboard";
  }
}

// Shotcut not where Debian's package puts it (a Flatpak, say): the hand-off asks
// the desktop for its handler of MLT projects, and GIO starts the real Shotcut with
// the project, from a folder whose name holds spaces, Thai and #, & and a quote.
TEST(DesktopOnScreen, TheDesktopsHandlerOpensAProjectWhenShotcutIsElsewhere) {
  testing::TempDir temp;
  setenv("HOME", (temp / "home").c_str(), 1);
  fs::create_directory(temp / "home");
  const fs::path folder = temp / "Drafts \u0e17\u0e14\u0e25\u0e2d\u0e07 #&'" / "X";
  fs::create_directories(folder);
  const fs::path clip = temp / "clip.mp4";
  testing::make_video(clip, {"orange", "navy"}, 1.0, 320, 180);
  const Platform& x = PLATFORMS.back();
  const std::vector<MediaInfo> footage{{clip, {0.0, 1.0, 2.0}, 2.0, false, {}}};
  const std::vector<Shot> plan{{0, 0.0, 1.0}, {0, 1.0, 1.0}};
  ASSERT_TRUE(write_mlt_project(folder, x, footage, plan));
  testing::make_video(folder / "X.mp4", {"orange"}, 1.0, 320, 180);
  auto draft = capture_rendered_file(folder / "X.mp4");
  ASSERT_TRUE(draft) << draft.error();
  const fs::path project = folder / "X.mlt";
  draft->project = CapturedFile{project, *status_no_follow(project)};

  LinuxEditorTools tools;
  tools.shotcut = temp / "no-shotcut-here";
  const std::vector<RenderedFile> one{*draft};
  EXPECT_EQ(handOffToEditor(one, shotcutOnLinux(tools)), HandOffResult::ProjectOpened);

  // GIO has started the desktop's Shotcut with the project: wait for it and its window.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  pid_t pid = 0;
  std::vector<std::string> titles;
  const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
  while (std::chrono::steady_clock::now() < until) {
    if (pid == 0) pid = processWithArgument("/usr/bin/shotcut", project.string());
    if (pid != 0) titles = titlesOf(display, pid);
    if (anyTitleNames(titles, "X.mlt")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(DRIVER_TICK_MS));
  }
  XCloseDisplay(display);
  endEditor(pid);
  EXPECT_GT(pid, 0) << "Shotcut started with " << project;
  EXPECT_EQ(titles, std::vector<std::string>{"X.mlt - Shotcut"});
}

// The hash each producer of a project carries is the one the real Shotcut computes:
// Shotcut adds its own to a project without them when it saves it, for footage below,
// between and above 2,000,000 bytes and 2 MiB.
TEST(DesktopOnScreen, ShotcutHashesFootageAsTheProjectsDo) {
  testing::TempDir temp;
  setenv("HOME", (temp / "home").c_str(), 1);
  fs::create_directory(temp / "home");
  std::vector<MediaInfo> footage;
  const std::vector<std::size_t> sizes{0, 2'050'000, 2'300'000};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const fs::path clip = temp / ("clip-" + std::to_string(i) + ".mp4");
    testing::make_video(clip, {"orange", "navy"}, 1.0, 320, 180);
    // Trailing bytes, which the reader ignores, take the file to its size.
    const std::string bytes = testing::read_file(clip);
    std::string padded = bytes;
    for (std::size_t at = padded.size(); at < sizes[i]; ++at) padded += static_cast<char>((at * 31 + at / 1000) % 256);
    ASSERT_TRUE(write_file(clip, padded));
    footage.push_back({clip, {0.0, 1.0, 2.0}, 2.0, true, {}});
  }
  const std::vector<Shot> plan{{0, 0.0, 1.0}, {1, 0.5, 1.0}, {2, 1.0, 1.0}};
  const fs::path project = temp / "Hashes.mlt";
  auto text = mlt_project_text(PLATFORMS.back(), footage, plan);
  ASSERT_TRUE(text);
  ASSERT_EQ(text->find("shotcut:hash"), std::string::npos);
  ASSERT_TRUE(write_file(project, *text));

  Companion shotcut({"/usr/bin/shotcut", project.string()});
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
  pid_t pid = 0;
  bool shown = false, saved = false;
  while (!saved && std::chrono::steady_clock::now() < until) {
    if (pid == 0) pid = processWithArgument("/usr/bin/shotcut", project.string());
    if (!shown && pid != 0 && anyTitleNames(titlesOf(display, pid), "Hashes.mlt")) {
      shown = true;
      // An audio track (Ctrl+U) makes a change to save, then Ctrl+S saves it.
      for (KeySym key : {XK_u, XK_s}) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, CurrentTime);
        XFlush(display);
      }
    }
    saved = shown && testing::read_file(project).find("shotcut:hash") != std::string::npos;
    if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(DRIVER_TICK_MS));
  }
  XCloseDisplay(display);
  endEditor(pid);
  ASSERT_TRUE(saved) << "Shotcut saved the project with its hashes";
  // Shotcut's own hash of each clip, read from the producer it saved for it.
  const std::string saved_text = testing::read_file(project);
  for (std::size_t i = 0; i < footage.size(); ++i) {
    const std::size_t producer = saved_text.find("<producer id=\"clip" + std::to_string(i + 1) + "\"");
    ASSERT_NE(producer, std::string::npos) << saved_text;
    const std::string mark = "<property name=\"shotcut:hash\">";
    const std::size_t at = saved_text.find(mark, producer);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, saved_text.find("</producer>", producer));
    const std::string shotcuts = saved_text.substr(at + mark.size(), 32);
    auto ours = shotcut_hash(footage[i].path);
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(*ours, shotcuts) << footage[i].path << " of " << fs::file_size(footage[i].path) << " bytes";
  }
}

}  // namespace
}  // namespace kadrel::ui
