#pragma once
// The run's review page shown inside the main window, at the window's size and
// place: a web view under a thin bar with "Back to editor" and "Show in
// Finder". The page is shown only while it is byte for byte the page the run
// wrote, and "Loading review…" until it has been drawn.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "desk/desk_window.h"
#include "desk/system_texts.h"
#include "desk/toolkit.h"

namespace kadrel::viewer {

inline constexpr const char* INVALID_OUTPUT_FOLDER = "Invalid output folder.";
inline constexpr const char* MISSING_EDITOR_VIEW = "Missing editor view.";
inline constexpr const char* NO_DISPLAY = "No display available.";
inline constexpr const char* INVALID_REVIEW_FOLDER = "Invalid review folder.";
inline constexpr const char* REVIEW_CHANGED = "Review.html changed or moved. Render again to preview here.";
inline constexpr const char* INVALID_REVIEW_LINK = "Invalid review link.";
inline constexpr const char* REVIEW_NOT_STARTED = "Could not start the review. Open Review.html in the output folder.";
inline constexpr const char* REVIEW_PAGE_NAME = "Review.html";
inline constexpr const char* REVIEW_PAGE_LINK = "Review.html#desktop";
inline constexpr const char* BACK_TITLE = "Back to editor";
inline constexpr std::string_view SHOW_FOLDER_TITLE = desk::systemText(desk::SystemText::ShowFolder);
inline constexpr const char* REVIEW_LOADING = "Loading review\u2026";
inline constexpr double REVIEW_BAR_HEIGHT = 50;
inline constexpr char BACK_MNEMONIC = 'B';
inline constexpr char SHOW_FOLDER_MNEMONIC = 'F';

/// Swaps the window's content for the review of the run folder's page, in the
/// window as it is (its size and place stay the user's), and returns once the
/// user has left it (the editor back). An error comes before the window
/// changes; a close stays pending in the window.
std::expected<void, std::string> showReview(desk::DeskWindow& window, const std::filesystem::path& run_folder,
                                            std::string_view review_page);

/// A web view loading "Review.html#desktop" of the folder, with data kept in
/// memory and reads limited to the folder, after checking that the page on
/// disk is exactly `review_page`; the error text otherwise.
std::expected<std::shared_ptr<desk::WebView>, std::string> makeReviewWebView(desk::Toolkit& toolkit,
                                                                             desk::Rect frame,
                                                                             const std::string& folder_url,
                                                                             std::string_view review_page);

}  // namespace kadrel::viewer
