#pragma once
// The lesson picture or clip of every CapCut and Shotcut guide step, stored in the
// program, and the writer of a guide's `Guide` folder.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "copy/draft_copy.h"

namespace kadrel {

/// Name of the run folder's lesson folder; step links start with it and a "/".
inline constexpr std::string_view GUIDE_FOLDER = "Guide";

/// One step's lesson.
struct LessonMedia {
  std::string_view caption;    ///< two or three lines, each ended by a line feed
  std::string_view file_name;  ///< the step id (after "<editor>-" but for CapCut's) plus ".jpg" or ".mp4"
  std::string_view bytes;      ///< the file's content, built into the program
  std::span<const std::string_view> evidence;  ///< "diagram", or the three caption moments of a clip
};

/// The lesson of that editor's step id (exact comparisons), or nullptr when it has none.
const LessonMedia* lesson_for(std::string_view editor, std::string_view id);
/// The lesson of that CapCut step id.
const LessonMedia* lesson_for(std::string_view id);

/// One editor's guide steps ("capcut" or "shotcut", the catalogue's names).
struct EditorSteps {
  std::string_view editor;
  std::span<const GuideStepCard> steps;
};

/// Creates `Guide` inside the run folder (failing if it exists) and writes the
/// lesson file of each step's id into it, creating or truncating it: each guide's
/// steps take the lessons of its own editor.
/// Returns the first system error; files written before it stay.
std::expected<void, std::string> write_guide_media(const std::filesystem::path& run_folder,
                                                   std::span<const EditorSteps> guides);

}  // namespace kadrel
