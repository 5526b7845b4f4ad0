#include "rank/guide_media.h"

#include <array>
#include <cstddef>

#include "common/embedded.h"
#include "common/files.h"

// The lesson files of assets/guide, built in by kadrel_embed.
#define KADREL_LESSON_SYMBOLS(id) KADREL_EMBEDDED(kadrel_lesson_##id);
KADREL_LESSON_SYMBOLS(import)
KADREL_LESSON_SYMBOLS(sequence)
KADREL_LESSON_SYMBOLS(trim)
KADREL_LESSON_SYMBOLS(split)
KADREL_LESSON_SYMBOLS(cut)
KADREL_LESSON_SYMBOLS(transition)
KADREL_LESSON_SYMBOLS(frame)
KADREL_LESSON_SYMBOLS(crop)
KADREL_LESSON_SYMBOLS(audio)
KADREL_LESSON_SYMBOLS(text)
KADREL_LESSON_SYMBOLS(srt)
KADREL_LESSON_SYMBOLS(caption)
KADREL_LESSON_SYMBOLS(proofread)
KADREL_LESSON_SYMBOLS(review)
KADREL_LESSON_SYMBOLS(export)
#undef KADREL_LESSON_SYMBOLS

namespace kadrel {
namespace {

// A picture is one diagram; a clip shows its three caption lines for 1.5 s each,
// labelled by the middle of each third.
constexpr std::array<std::string_view, 1> PICTURE_EVIDENCE{"diagram"};
constexpr std::array<std::string_view, 3> VIDEO_EVIDENCE{"0.75s", "2.25s", "3.75s"};

struct Lesson {
  std::string_view id;
  LessonMedia media;
};

Lesson lesson(std::string_view id, std::string_view file_name, const unsigned char* bytes,
              std::size_t size, std::span<const std::string_view> evidence, std::string_view caption) {
  return {id, {caption, file_name, embedded_bytes(bytes, size), evidence}};
}

// Built on first use: the embedded files' addresses are known only at link time.
const std::array<Lesson, 15>& lessons() {
  static const std::array<Lesson, 15> table{{
      lesson("import", "import.jpg", kadrel_lesson_import, kadrel_lesson_import_size, PICTURE_EVIDENCE,
           "Create a project and choose Media > Import.\n"
           "Select numbered shots from one platform folder.\n"
           "Skip the combined MP4 to avoid duplicate shots.\n"),
      lesson("sequence", "sequence.jpg", kadrel_lesson_sequence, kadrel_lesson_sequence_size, PICTURE_EVIDENCE,
           "Drag shot-00.mp4 to the start of the main track.\n"
           "Place the shots end to end in numeric order.\n"
           "Check each start against timeline_s in cuts.tsv.\n"),
      lesson("trim", "trim.mp4", kadrel_lesson_trim, kadrel_lesson_trim_size, VIDEO_EVIDENCE,
           "Select the clip and locate its right edge.\n"
           "Drag that edge left to shorten the ending.\n"
           "Play across the cut and listen for clipped words.\n"),
      lesson("split", "split.mp4", kadrel_lesson_split, kadrel_lesson_split_size, VIDEO_EVIDENCE,
           "Select the clip and move the playhead to the cut.\n"
           "Click Split above the timeline.\n"
           "Check that the two pieces still meet at the cut.\n"),
      lesson("cut", "cut.jpg", kadrel_lesson_cut, kadrel_lesson_cut_size, PICTURE_EVIDENCE,
           "Split at both ends of the unwanted section.\n"
           "Select only the middle segment and press Delete.\n"
           "Close any gap and play across the new join.\n"),
      lesson("transition", "transition.mp4", kadrel_lesson_transition, kadrel_lesson_transition_size, VIDEO_EVIDENCE,
           "Place two clips side by side on one track.\n"
           "Drag an effect from Transitions onto the join.\n"
           "Adjust Duration and preview the whole transition.\n"),
      lesson("frame", "frame.jpg", kadrel_lesson_frame, kadrel_lesson_frame_size, PICTURE_EVIDENCE,
           "Use Ratio to match the draft canvas.\n"
           "Check the start, middle and end for clipped action.\n"),
      lesson("crop", "crop.mp4", kadrel_lesson_crop, kadrel_lesson_crop_size, VIDEO_EVIDENCE,
           "Select the clip and open Crop.\n"
           "Move the crop box to keep the subject in view.\n"
           "Check the full shot and keep padding if needed.\n"),
      lesson("audio", "audio.jpg", kadrel_lesson_audio, kadrel_lesson_audio_size, PICTURE_EVIDENCE,
           "Select the clip with louder speech.\n"
           "Open Audio > Basic > Volume and lower it during playback.\n"
           "Compare the dialogue on both sides of the cut.\n"),
      lesson("text", "text.jpg", kadrel_lesson_text, kadrel_lesson_text_size, PICTURE_EVIDENCE,
           "Choose Text > Add text and replace the placeholder.\n"
           "Place the title on a track above the intended shot.\n"
           "Drag the title edges to set its start and end.\n"),
      lesson("srt", "srt.jpg", kadrel_lesson_srt, kadrel_lesson_srt_size, PICTURE_EVIDENCE,
           "Choose Captions > Add Captions > Import file.\n"
           "Import a UTF-8 SRT timed to this edit.\n"
           "Check the start and end of each caption block.\n"),
      lesson("caption", "caption.jpg", kadrel_lesson_caption, kadrel_lesson_caption_size, PICTURE_EVIDENCE,
           "For speech without subtitles, open Captions > Auto Captions.\n"
           "Choose the audio source and spoken language, then Generate.\n"
           "Check the words and timing against the recording.\n"),
      lesson("proofread", "proofread.jpg", kadrel_lesson_proofread, kadrel_lesson_proofread_size, PICTURE_EVIDENCE,
           "Select a caption and correct the words.\n"
           "Match the start and end to the speech.\n"
           "Replay the first and last lines and check text placement.\n"),
      lesson("review", "review.jpg", kadrel_lesson_review, kadrel_lesson_review_size, PICTURE_EVIDENCE,
           "Press Space to play the entire edit.\n"
           "Check for gaps, clipped words and text outside the frame.\n"
           "Confirm the final duration before export.\n"),
      lesson("export", "export.jpg", kadrel_lesson_export, kadrel_lesson_export_size, PICTURE_EVIDENCE,
           "Click Export and choose a new name and folder.\n"
           "Match the draft resolution. Use MP4, H.264 and 30 fps.\n"
           "Click Export again and play the saved file.\n"),
  }};
  return table;
}

}  // namespace

const LessonMedia* lesson_for(std::string_view id) {
  for (const Lesson& lesson : lessons())
    if (lesson.id == id) return &lesson.media;
  return nullptr;
}

std::expected<void, std::string> write_guide_media(const std::filesystem::path& run_folder,
                                                   const nlohmann::json& steps) {
  const std::filesystem::path folder = run_folder / GUIDE_FOLDER;
  if (auto created = create_folder(folder); !created) return created;
  if (!steps.is_array()) return {};
  for (const nlohmann::json& step : steps) {
    std::string_view id;
    if (step.is_object()) {
      const auto found = step.find("id");
      if (found != step.end() && found->is_string()) id = found->get_ref<const std::string&>();
    }
    const LessonMedia* lesson = lesson_for(id);
    if (lesson == nullptr) continue;
    if (auto written = write_file(folder / lesson->file_name, lesson->bytes); !written) return written;
  }
  return {};
}

}  // namespace kadrel
