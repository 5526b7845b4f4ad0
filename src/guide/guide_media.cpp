#include "guide/guide_media.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/embedded.h"
#include "guide/guide_catalogue.h"
#include "system/files.h"

// assets/guide/lessons.tsv and the lesson files it names, built in by kadrel_embed.
KADREL_EMBEDDED(kadrel_lesson_table);
#define KADREL_LESSON(editor, id) KADREL_EMBEDDED(kadrel_lesson_##editor##_##id);
#include "lesson_symbols.inc"
#undef KADREL_LESSON

namespace kadrel {
namespace {

// A picture is one diagram; a clip shows its three caption lines for 1.5 s each,
// labelled by the middle of each third.
constexpr std::array<std::string_view, 1> PICTURE_EVIDENCE{"diagram"};
constexpr std::array<std::string_view, 3> VIDEO_EVIDENCE{"0.75s", "2.25s", "3.75s"};

// Table fields before the caption lines: editor, id, file, kind, the slide's title.
constexpr std::size_t ID_FIELD = 1;
constexpr std::size_t FILE_FIELD = 2;
constexpr std::size_t KIND_FIELD = 3;
constexpr std::size_t CAPTION_FIELD = 5;
// A step object without an "editor" is CapCut's.
constexpr std::string_view DEFAULT_EDITOR = CAPCUT_EDITOR;

struct BuiltInFile {
  std::string_view editor;
  std::string_view id;
  const unsigned char* bytes;
  const std::size_t* size;
};

constexpr BuiltInFile BUILT_IN_FILES[] = {
#define KADREL_LESSON(editor, id) \
  {#editor, #id, kadrel_lesson_##editor##_##id, &kadrel_lesson_##editor##_##id##_size},
#include "lesson_symbols.inc"
#undef KADREL_LESSON
};

std::string_view built_in_bytes(std::string_view editor, std::string_view id) {
  for (const BuiltInFile& file : BUILT_IN_FILES)
    if (file.editor == editor && file.id == id) return embedded_bytes(file.bytes, *file.size);
  return {};
}

struct Lesson {
  std::string_view editor;
  std::string_view id;
  std::string caption;
  LessonMedia media;
};

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
    fields.push_back(line.substr(0, tab));
  fields.push_back(line);
  return fields;
}

// Read from the built-in table on first use; the captions live as long as the program.
const std::vector<Lesson>& lessons() {
  static const std::vector<Lesson> table = [] {
    std::vector<Lesson> rows;
    std::string_view rest = embedded_bytes(kadrel_lesson_table, kadrel_lesson_table_size);
    while (!rest.empty()) {
      const std::size_t feed = rest.find('\n');
      const std::string_view line = rest.substr(0, feed);
      rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
      if (line.empty() || line.starts_with('#')) continue;
      const std::vector<std::string_view> fields = split_tabs(line);
      if (fields.size() <= CAPTION_FIELD) continue;
      Lesson row{fields[0], fields[ID_FIELD], {}, {}};
      for (std::size_t field = CAPTION_FIELD; field < fields.size(); ++field)
        row.caption.append(fields[field]).push_back('\n');
      const std::span<const std::string_view> evidence =
          fields[KIND_FIELD] == "video" ? std::span<const std::string_view>(VIDEO_EVIDENCE) : PICTURE_EVIDENCE;
      row.media = {{}, fields[FILE_FIELD], built_in_bytes(row.editor, row.id), evidence};
      rows.push_back(std::move(row));
    }
    // Only now that the rows stay where they are can the captions be viewed.
    for (Lesson& row : rows) row.media.caption = row.caption;
    return rows;
  }();
  return table;
}

}  // namespace

const LessonMedia* lesson_for(std::string_view editor, std::string_view id) {
  for (const Lesson& lesson : lessons())
    if (lesson.editor == editor && lesson.id == id) return &lesson.media;
  return nullptr;
}

const LessonMedia* lesson_for(std::string_view id) { return lesson_for(DEFAULT_EDITOR, id); }

std::expected<void, std::string> write_guide_media(const std::filesystem::path& run_folder,
                                                   std::span<const EditorSteps> guides) {
  const std::filesystem::path folder = run_folder / GUIDE_FOLDER;
  if (auto created = create_folder(folder); !created) return created;
  for (const EditorSteps& guide : guides)
    for (const GuideStepCard& step : guide.steps) {
      const LessonMedia* lesson = lesson_for(guide.editor, step.id);
      if (lesson == nullptr) continue;
      if (auto written = write_file(folder / lesson->file_name, lesson->bytes); !written) return written;
    }
  return {};
}

}  // namespace kadrel
