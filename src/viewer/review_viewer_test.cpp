#include "viewer/review_viewer.h"

#include <gtest/gtest.h>

#include "common/file_url.h"
#include "system/files.h"
#include "desk/toolkit_scripted.h"
#include "test_support.h"

namespace kadrel::viewer {
namespace {

using desk::ScriptedToolkit;
using Step = desk::ScriptStep;
namespace fs = std::filesystem;

constexpr std::string_view PAGE = "<!doctype html><html lang=\"en\" id=\"desktop\"><title>Review</title></html>";

struct Review {
  testing::TempDir temp;
  fs::path folder = temp / "Kadrel-1700000000000";
  ScriptedToolkit toolkit;
  std::unique_ptr<desk::DeskWindow> desk;

  Review() {
    fs::create_directory(folder);
    EXPECT_TRUE(write_new_file(folder / "Review.html", PAGE));
    auto made = desk::DeskWindow::create(toolkit);
    EXPECT_TRUE(made.has_value());
    desk = std::move(*made);
  }

  std::size_t webViews() const {
    std::size_t count = 0;
    for (desk::View* view : toolkit.views()) count += view->kind() == desk::ViewKind::WebView;
    return count;
  }
};

TEST(ReviewViewerTest, ShowsThePageAndRestoresTheEditor) {
  Review r;
  desk::Window& window = r.desk->window();
  const auto editor = window.contentView();
  const desk::Rect editor_frame = window.frame();
  bool checked = false;
  r.toolkit.queue({Step::then([&] {
                     checked = true;
                     auto content = window.contentView();
                     ASSERT_NE(content, editor);
                     // The review takes the window as it is: same size, same place.
                     EXPECT_EQ(content->frame(), (desk::Rect{0, 0, 564, 526}));
                     EXPECT_EQ(window.contentSize(), desk::DESK_CONTENT_SIZE);
                     EXPECT_EQ(window.frame(), editor_frame);
                     ASSERT_EQ(content->subviews().size(), 4u);
                     const auto& web = static_cast<const desk::WebView&>(*content->subviews()[0]);
                     ASSERT_EQ(web.kind(), desk::ViewKind::WebView);
                     // The page fills the window under a bar that holds the two buttons, left and right.
                     const desk::Rect page = web.frame(), bounds = content->frame();
                     EXPECT_EQ(page.x, 0);
                     EXPECT_EQ(page.y, 0);
                     EXPECT_EQ(page.width, bounds.width);
                     EXPECT_EQ(bounds.height - page.height, REVIEW_BAR_HEIGHT);
                     EXPECT_EQ(web.websiteDataStore(), desk::WebsiteDataStore::NonPersistent);
                     EXPECT_EQ(web.url(), *file_url(r.folder, true) + "Review.html#desktop");
                     EXPECT_EQ(web.readAccessURL(), *file_url(r.folder, true));
                     EXPECT_EQ(web.loadingText(), "Loading review\u2026");
                     const auto& back = static_cast<const desk::Button&>(*content->subviews()[1]);
                     const auto& folder_button = static_cast<const desk::Button&>(*content->subviews()[2]);
                     EXPECT_EQ(back.title(), "Back to editor");
                     EXPECT_EQ(back.mnemonic(), 'B');
                     EXPECT_EQ(folder_button.mnemonic(), 'F');
                     for (const desk::Rect& button : {back.frame(), folder_button.frame()}) {
                       EXPECT_GE(button.y, page.height) << "in the bar, above the page";
                       EXPECT_LE(button.y + button.height, bounds.height);
                       EXPECT_GE(button.x, 0);
                       EXPECT_LE(button.x + button.width, bounds.width);
                     }
                     EXPECT_LT(back.frame().x + back.frame().width, bounds.width / 2) << "back on the left";
                     EXPECT_GT(folder_button.frame().x, bounds.width / 2) << "the folder on the right";
                     EXPECT_EQ(back.tag(), 6);
                     EXPECT_EQ(back.image()->symbol, "chevron.left");
                     EXPECT_EQ(back.keyEquivalent(), (desk::KeyEquivalent{desk::KEY_ESCAPE, desk::NoModifier}));
                     EXPECT_EQ(folder_button.title(), SHOW_FOLDER_TITLE);
                     EXPECT_EQ(folder_button.tag(), 7);
                     EXPECT_EQ(r.toolkit.focus_log.back(), "WebView");
                   }),
                   Step::press(std::string(SHOW_FOLDER_TITLE)), Step::press(std::string(SHOW_FOLDER_TITLE)), Step::press(std::string(SHOW_FOLDER_TITLE)),
                   Step::press("Back to editor")});
  ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
  EXPECT_TRUE(checked);
  EXPECT_EQ(window.contentView(), editor);
  EXPECT_EQ(window.frame(), editor_frame);
  EXPECT_EQ(window.contentSize(), desk::DESK_CONTENT_SIZE);
  EXPECT_EQ(r.desk->delegate().actionCount(), 6u);
  EXPECT_EQ(r.toolkit.file_viewer_requests, (std::vector<std::vector<fs::path>>(3, {r.folder})));
  EXPECT_EQ(r.toolkit.focus_log.back(), "TextView");
  EXPECT_EQ(r.webViews(), 0u) << "the review's web view is released";
  EXPECT_TRUE(r.toolkit.mismatches.empty());
  EXPECT_EQ(r.desk->delegate().pending(), desk::NO_ACTION) << "the Back press was consumed";
}

bool overlaps(const desk::Rect& a, const desk::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(ReviewViewerTest, WhenNothingShowsTheFolderTheBarSaysSoWithItsPath) {
  Review r;
  r.toolkit.file_viewer_answers = false;
  std::string said_after_failure, said_after_success;
  bool laid_out = false;
  auto status_text = [&] {
    for (const auto& view : r.desk->window().contentView()->subviews()) {
      if (view->kind() == desk::ViewKind::Label) return static_cast<const desk::Label&>(*view).string();
    }
    return std::string("no status line");
  };
  r.toolkit.queue({Step::press(std::string(SHOW_FOLDER_TITLE)), Step::then([&] {
                     said_after_failure = status_text();
                     // The status line lies inside the bar, clear of both buttons.
                     const auto content = r.desk->window().contentView();
                     const desk::Rect bounds = content->frame();
                     desk::Rect label, web;
                     std::vector<desk::Rect> buttons;
                     for (const auto& view : content->subviews()) {
                       if (view->kind() == desk::ViewKind::Label) label = view->frame();
                       if (view->kind() == desk::ViewKind::WebView) web = view->frame();
                       if (view->kind() == desk::ViewKind::Button) buttons.push_back(view->frame());
                     }
                     EXPECT_GE(label.x, 0);
                     EXPECT_LE(label.x + label.width, bounds.width);
                     EXPECT_LE(label.y + label.height, bounds.height);
                     EXPECT_FALSE(overlaps(label, web));
                     for (const desk::Rect& button : buttons) EXPECT_FALSE(overlaps(label, button));
                     laid_out = true;
                     r.toolkit.file_viewer_answers = true;
                   }),
                   Step::press(std::string(SHOW_FOLDER_TITLE)), Step::then([&] { said_after_success = status_text(); }),
                   Step::press("Back to editor")});
  ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
  EXPECT_TRUE(laid_out);
  EXPECT_NE(said_after_failure.find(r.folder.string()), std::string::npos) << said_after_failure;
  EXPECT_EQ(said_after_success, "") << "a folder shown clears the message";
  EXPECT_EQ(r.toolkit.file_viewer_requests.size(), 2u);
}

TEST(ReviewViewerTest, EscapeGoesBackAndAClosedWindowStaysClosed) {
  {
    Review r;
    r.toolkit.queue({Step::pressKey({desk::KEY_ESCAPE, desk::NoModifier})});
    ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
    EXPECT_EQ(r.desk->delegate().pending(), desk::NO_ACTION);
    EXPECT_TRUE(r.toolkit.mismatches.empty());
  }
  {
    Review r;
    const auto editor = r.desk->window().contentView();
    r.toolkit.queue({Step::closeWindow()});
    ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
    EXPECT_EQ(r.desk->window().contentView(), editor) << "the editor goes back into the closed window";
    EXPECT_EQ(r.desk->nextAction(), desk::DeskAction::WindowClosed);
  }
}

TEST(ReviewViewerTest, APressOnTheEditorWhileThePageLoadsDoesNotEndTheReview) {
  // A second click on Review (or any editor button) can land while the web
  // view is being prepared; the editor it was aimed at is gone once the review shows.
  const struct {
    const char* pressed;
  } rows[] = {{"Review"}, {"Choose Style reference"}, {"Create five cuts"}};
  for (const auto& row : rows) {
    Review r;
    r.desk->refresh("", "", "", "", true, true);
    r.toolkit.web_load_runs_events = true;
    r.toolkit.queue({Step::press(row.pressed), Step::press(std::string(SHOW_FOLDER_TITLE)), Step::press("Back to editor")});
    ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE)) << row.pressed;
    EXPECT_EQ(r.toolkit.file_viewer_requests.size(), 1u) << row.pressed;
    EXPECT_EQ(r.toolkit.remaining(), 0u) << row.pressed;
    EXPECT_TRUE(r.toolkit.mismatches.empty()) << row.pressed;
    EXPECT_EQ(r.desk->delegate().pending(), desk::NO_ACTION) << row.pressed;
  }
  {
    // A close during the load still ends the review and stays pending.
    Review r;
    r.toolkit.web_load_runs_events = true;
    r.toolkit.queue({Step::closeWindow()});
    ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
    EXPECT_EQ(r.desk->nextAction(), desk::DeskAction::WindowClosed);
  }
}

TEST(ReviewViewerTest, TheReviewFollowsTheWindowAndTheEditorComesBackAtItsSize) {
  Review r;
  desk::Window& window = r.desk->window();
  const desk::Size larger{1200, 800};
  bool checked = false;
  r.toolkit.queue({Step::then([&] {
                     r.toolkit.resizeMainWindow(larger);
                     const auto content = window.contentView();
                     ASSERT_EQ(content->frame(), (desk::Rect{0, 0, larger.width, larger.height}));
                     const desk::Rect page = content->subviews()[0]->frame();
                     const desk::Rect back = content->subviews()[1]->frame();
                     const desk::Rect folder = content->subviews()[2]->frame();
                     const desk::Rect status = content->subviews()[3]->frame();
                     // The page fills all but the bar; the bar's buttons keep to their corners.
                     EXPECT_EQ(page, (desk::Rect{0, 0, larger.width, larger.height - REVIEW_BAR_HEIGHT}));
                     EXPECT_EQ(back, (desk::Rect{13, larger.height - 40, 164, 32}));
                     EXPECT_EQ(folder, (desk::Rect{larger.width - 177, larger.height - 40, 164, 32}));
                     EXPECT_EQ(status, (desk::Rect{190, larger.height - 34, larger.width - 380, 20}));
                     checked = true;
                   }),
                   Step::press("Back to editor")});
  ASSERT_TRUE(showReview(*r.desk, r.folder, PAGE));
  EXPECT_TRUE(checked);
  // The editor takes the size the window has now.
  EXPECT_EQ(window.contentSize(), larger);
  EXPECT_EQ(window.contentView()->frame(), (desk::Rect{0, 0, larger.width, larger.height}));
  EXPECT_DOUBLE_EQ(r.desk->createButton().frame().x, 354 + (larger.width - desk::DESK_CONTENT_SIZE.width) / 2);
}

TEST(ReviewViewerTest, RefusesAPageThatIsNotTheRunsPage) {
  const std::string changed = "Review.html changed or moved. Render again to preview here.";
  struct Case {
    const char* name;
    std::function<fs::path(Review&)> change;  // returns the folder to review
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one byte changed, same size",
       [](Review& r) {
         std::string page(PAGE);
         page[20] = 'X';
         EXPECT_TRUE(write_file(r.folder / "Review.html", page));
         return r.folder;
       },
       changed},
      {"a longer page",
       [](Review& r) {
         EXPECT_TRUE(write_file(r.folder / "Review.html", std::string(PAGE) + " "));
         return r.folder;
       },
       changed},
      {"a symbolic link to an identical copy",
       [](Review& r) {
         EXPECT_TRUE(write_new_file(r.temp / "copy.html", PAGE));
         fs::remove(r.folder / "Review.html");
         fs::create_symlink(r.temp / "copy.html", r.folder / "Review.html");
         return r.folder;
       },
       changed},
      {"a folder in its place",
       [](Review& r) {
         fs::remove(r.folder / "Review.html");
         fs::create_directory(r.folder / "Review.html");
         return r.folder;
       },
       changed},
      {"a run folder reached through a link",
       [](Review& r) {
         fs::create_directory_symlink(r.folder, r.temp / "linked");
         return r.temp / "linked";
       },
       changed},
      {"a deleted page",
       [](Review& r) {
         fs::remove(r.folder / "Review.html");
         return r.folder;
       },
       "No such file or directory (os error 2)"},
      {"a moved run folder",
       [](Review& r) {
         fs::rename(r.folder, r.temp / "Moved");
         return r.folder;
       },
       "No such file or directory (os error 2)"},
      {"an empty folder path", [](Review&) { return fs::path(); }, "Invalid output folder."},
  };
  for (const Case& c : cases) {
    Review r;
    desk::Window& window = r.desk->window();
    const auto editor = window.contentView();
    const desk::Rect frame = window.frame();
    const fs::path folder = c.change(r);
    auto shown = showReview(*r.desk, folder, PAGE);
    ASSERT_FALSE(shown) << c.name;
    EXPECT_EQ(shown.error(), c.message) << c.name;
    EXPECT_EQ(window.contentView(), editor) << c.name;
    EXPECT_EQ(window.frame(), frame) << c.name;
    EXPECT_EQ(window.contentSize(), desk::DESK_CONTENT_SIZE) << c.name;
    EXPECT_EQ(r.desk->delegate().actionCount(), 6u) << c.name;
    EXPECT_EQ(r.webViews(), 0u) << c.name;
  }
}

TEST(ReviewViewerTest, WindowAndWebViewFailures) {
  {
    Review r;
    r.toolkit.screen_visible.reset();
    auto shown = showReview(*r.desk, r.folder, PAGE);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), "No display available.");
  }
  {
    Review r;
    r.toolkit.fail_web_load = true;
    const auto editor = r.desk->window().contentView();
    auto shown = showReview(*r.desk, r.folder, PAGE);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), "Could not start the review. Open Review.html in the output folder.");
    EXPECT_EQ(r.desk->window().contentView(), editor);
  }
  {
    Review r;
    auto made = makeReviewWebView(r.toolkit, {0, 0, 10, 10}, "https://example.invalid/", PAGE);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "Invalid review folder.");
  }
}

}  // namespace
}  // namespace kadrel::viewer
