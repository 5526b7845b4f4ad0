#include "viewer/review_viewer.h"

#include <algorithm>

#include "common/file_url.h"
#include "system/files.h"
#include "system/captured_file.h"

namespace kadrel::viewer {

namespace {
// The bar keeps to the top, its buttons to their corners; the page takes the rest.
constexpr unsigned TOP_LEFT = desk::ViewMinYMargin;
constexpr unsigned TOP_RIGHT = desk::ViewMinXMargin | desk::ViewMinYMargin;
constexpr unsigned TOP_WIDE = desk::ViewWidthSizable | desk::ViewMinYMargin;
constexpr unsigned FILLS = desk::ViewWidthSizable | desk::ViewHeightSizable;
}  // namespace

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
  web_view->setLoadingText(REVIEW_LOADING);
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
  if (!window.screenVisibleFrame()) return std::unexpected(NO_DISPLAY);
  const desk::Size size = window.contentSize();

  auto container = toolkit.makeView();
  container->setFrame({0, 0, size.width, size.height});
  auto web_view =
      makeReviewWebView(toolkit, {0, 0, size.width, size.height - REVIEW_BAR_HEIGHT}, *folder_url, review_page);
  if (!web_view) return std::unexpected(web_view.error());
  (*web_view)->setAutoresizingMask(FILLS);

  desk::KadrelDeskDelegate& delegate = desk.delegate();
  container->addSubview(*web_view);
  const std::size_t table_length = delegate.actionCount();
  auto back = desk::addActionButton(delegate, *container, desk::DeskAction::Review, BACK_TITLE, "chevron.left",
                                    {13, size.height - 40, 164, 32}, TOP_LEFT);
  back->setKeyEquivalent(desk::KEY_ESCAPE);
  back->setKeyEquivalentModifierMask(desk::NoModifier);
  back->setMnemonic(BACK_MNEMONIC);
  auto folder_button =
      desk::addActionButton(delegate, *container, desk::DeskAction::ShowFolder, std::string(SHOW_FOLDER_TITLE),
                            "folder", {size.width - 177, size.height - 40, 164, 32}, TOP_RIGHT);
  folder_button->setMnemonic(SHOW_FOLDER_MNEMONIC);
  // The bar's status line, between the buttons: empty unless the folder could not be shown.
  auto status = toolkit.makeLabel("");
  status->setFont({12, false});
  status->setTextColour(desk::Colour::SecondaryLabel);
  status->setLineBreakMode(desk::LineBreak::TruncateMiddle);
  status->setFrame({190, size.height - 34, size.width - 380, 20});
  status->setAutoresizingMask(TOP_WIDE);
  container->addSubview(status);

  window.setContentView(container);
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
  window.makeFirstResponder(delegate.textViewHandle());
  return {};
}

}  // namespace kadrel::viewer
