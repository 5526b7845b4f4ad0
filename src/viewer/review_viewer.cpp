#include "viewer/review_viewer.h"

#include <algorithm>

#include "common/file_url.h"
#include "system/files.h"
#include "system/captured_file.h"

namespace kadrel::viewer {

namespace {
constexpr double SCREEN_MARGIN_WIDTH = 32;
constexpr double SCREEN_MARGIN_HEIGHT = 64;
}  // namespace

desk::Size reviewSize(const desk::Rect& visible) {
  return {std::min(visible.width - SCREEN_MARGIN_WIDTH, REVIEW_MAX_WIDTH),
          std::min(visible.height - SCREEN_MARGIN_HEIGHT, REVIEW_MAX_HEIGHT)};
}

std::expected<std::shared_ptr<desk::WebView>, std::string> makeReviewWebView(desk::Toolkit& toolkit,
                                                                             desk::Rect frame,
                                                                             const std::string& folder_url,
                                                                             std::string_view review_page) {
  const std::optional<std::filesystem::path> folder = path_of_file_url(folder_url);
  if (!folder) return std::unexpected(INVALID_REVIEW_FOLDER);
  const std::filesystem::path page = *folder / REVIEW_PAGE_NAME;

  const auto status = current_file_status(page);
  if (!status) {
    if (status.error().replaced) return std::unexpected(REVIEW_CHANGED);
    return std::unexpected(status.error().system_message);
  }
  if (status->size != review_page.size()) return std::unexpected(REVIEW_CHANGED);
  const auto bytes = read_whole_file(page);
  if (!bytes) return std::unexpected(bytes.error());
  if (*bytes != review_page) return std::unexpected(REVIEW_CHANGED);

  const std::optional<std::string> page_url = url_in_folder(folder_url, REVIEW_PAGE_LINK);
  if (!page_url) return std::unexpected(INVALID_REVIEW_LINK);

  auto web_view = toolkit.makeWebView(desk::WebsiteDataStore::NonPersistent);
  web_view->setFrame(frame);
  if (!web_view->loadFileURL(*page_url, folder_url)) return std::unexpected(REVIEW_NOT_STARTED);
  return web_view;
}

std::expected<void, std::string> showReview(desk::DeskWindow& desk, const std::filesystem::path& run_folder,
                                            std::string_view review_page) {
  desk::Toolkit& toolkit = desk.toolkit();
  desk::Window& window = desk.window();
  const std::optional<std::string> folder_url = file_url(run_folder, true);
  if (!folder_url) return std::unexpected(INVALID_OUTPUT_FOLDER);

  std::shared_ptr<desk::View> editor = window.contentView();
  if (!editor) return std::unexpected(MISSING_EDITOR_VIEW);
  const desk::Rect editor_frame = window.frame();
  const desk::Size editor_size = window.contentSize();

  const std::optional<desk::Rect> visible = window.screenVisibleFrame();
  if (!visible) return std::unexpected(NO_DISPLAY);
  const desk::Size size = reviewSize(*visible);

  auto container = toolkit.makeView();
  container->setFrame({0, 0, size.width, size.height});
  auto web_view =
      makeReviewWebView(toolkit, {0, 0, size.width, size.height - REVIEW_BAR_HEIGHT}, *folder_url, review_page);
  if (!web_view) return std::unexpected(web_view.error());

  desk::KadrelDeskDelegate& delegate = desk.delegate();
  container->addSubview(*web_view);
  const std::size_t table_length = delegate.actionCount();
  auto back = desk::addActionButton(delegate, *container, desk::DeskAction::Review, BACK_TITLE, "chevron.left",
                                    {13, size.height - 40, 164, 32});
  back->setKeyEquivalent(desk::KEY_ESCAPE);
  back->setKeyEquivalentModifierMask(desk::NoModifier);
  auto folder_button = desk::addActionButton(delegate, *container, desk::DeskAction::ShowFolder, std::string(SHOW_FOLDER_TITLE),
                                      "folder", {size.width - 177, size.height - 40, 164, 32});
  // The bar's status line, between the buttons: empty unless the folder could not be shown.
  auto status = toolkit.makeLabel("");
  status->setFont({12, false});
  status->setTextColour(desk::Colour::SecondaryLabel);
  status->setLineBreakMode(desk::LineBreak::TruncateMiddle);
  status->setFrame({190, size.height - 34, size.width - 380, 20});
  container->addSubview(status);

  window.setContentView(container);
  window.setContentSize(size);
  window.center();
  window.makeFirstResponder(*web_view);

  // Loading may have run the event loop: a press then was aimed at the editor,
  // which is gone. A close stays.
  if (delegate.pending() != static_cast<std::uint8_t>(desk::DeskAction::WindowClosed))
    delegate.setPending(desk::NO_ACTION);

  while (desk.nextAction() == desk::DeskAction::ShowFolder) {
    if (toolkit.activateFileViewerSelecting({run_folder})) {
      status->setString("");
      status->setToolTip("");
    } else {
      const std::string text =
          desk::withFolder(desk::systemText(desk::SystemText::FolderNotShown), display_path(run_folder));
      status->setString(text);
      status->setToolTip(text);
    }
  }

  delegate.truncateActions(table_length);
  window.setContentView(editor);
  window.setContentSize(editor_size);
  window.setFrame(editor_frame, true);
  window.makeFirstResponder(delegate.textViewHandle());
  return {};
}

}  // namespace kadrel::viewer
