// The catalogue's keywords read from briefs in English and Thai: brief reading
// (copy/brief_reading.h) over the real rows of each editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/brief_reading.h"
#include "guide/guide_catalogue.h"
#include "guide/guide_ranking.h"

namespace kadrel {
namespace {

using Ids = std::vector<std::string>;

struct Case {
  std::string brief;
  Ids wanted;
  Ids unwanted;
};

void expect_readings(std::string_view editor, const std::vector<Case>& cases) {
  const std::vector<StepKeywords> rows = step_keywords(load_guide_steps(editor));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BriefReading reading = read_brief(rows, cases[i].brief);
    EXPECT_EQ(reading.wanted, cases[i].wanted) << "row " << i << ": " << cases[i].brief;
    EXPECT_EQ(reading.unwanted, cases[i].unwanted) << "row " << i << ": " << cases[i].brief;
  }
}

TEST(BriefReading, CapcutBriefsInEnglishAndThai) {
  expect_readings("capcut", {
      // English words, the plural "s" and word boundaries
      {"Add captions and trim the intro", {"caption", "trim"}, {}},
      {"CAPTIONS PLEASE", {"caption"}, {}},
      {"cuts", {"cut"}, {}},
      {"cut, then pre-cut_", {"cut"}, {}},
      {"cutting uncut cutss", {}, {}},
      {"add a subtitle", {"caption"}, {}},
      {"vertical 9:16 in h.264", {"frame", "export"}, {}},
      // English negation: three words back, stop words, clause delimiters
      {"Don't add subtitles", {}, {"caption"}},
      {"Don\u2019t add subtitles", {"caption"}, {}},
      {"No music. Add captions", {}, {"caption"}},
      {"No music, add captions", {"caption"}, {}},
      {"no music and captions", {"caption"}, {}},
      {"no music or captions", {}, {"caption"}},
      {"no background music or captions", {"caption"}, {}},
      {"skip the intro transition", {}, {"transition"}},
      {"skip the long intro transition", {"transition"}, {}},
      {"no captions or text", {"text"}, {"caption"}},
      {"no, captions", {"caption"}, {}},
      {"no! captions", {"caption"}, {}},
      {"no? captions", {"caption"}, {}},
      {"no; captions", {"caption"}, {}},
      {"no\ncaptions", {"caption"}, {}},
      {"no.\tcaptions", {"caption"}, {}},
      {"NOT\u00a0 \u3000captions", {}, {"caption"}},
      // the last mention decides
      {"no captions, then add captions", {"caption"}, {}},
      {"add captions, no captions", {}, {"caption"}},
      {"export, trim, export", {"trim", "export"}, {}},
      // Thai: substrings, overlaps, the cut-and-join word, clause word
      {"ไม่ต้องใส่ซับ", {}, {"caption"}},
      {"ไม่ต้องใส่เพลง แล้วใส่ซับ", {"caption"}, {}},
      {"ห้ามใส่เพลงนะ ใส่ซับ", {}, {"caption"}},
      {"ห้ามใส่เพลง, ใส่ซับ", {"caption"}, {}},
      {"ตัดต่อวิดีโอให้หน่อย", {}, {}},
      {"ตัดหัวคลิป", {"trim"}, {}},
      {"ตัดช่วงนี้", {"cut"}, {}},
      {"ไฟล์ซับ", {"srt"}, {}},
      {"ถอดเสียง", {"caption"}, {}},
      {"ใส่ซับ แต่ no transition", {"caption"}, {"transition"}},
      // nothing to read
      {"", {}, {}},
      {"Morning coffee routine", {}, {}},
      {"\"</script>\\ \xff\xfe", {}, {}},
      {std::string(8192, 'x'), {}, {}},
  });
}

TEST(BriefReading, ShotcutRowsReadBriefsAsCapcutsDo) {
  expect_readings("shotcut", {
      {"Add captions and trim the intro", {"caption", "trim"}, {}},
      {"Don't add subtitles", {}, {"caption"}},
      {"ไม่ต้องใส่ซับ", {}, {"caption"}},
      {"ตัดหัวคลิป", {"trim"}, {}},
      {"ไฟล์ซับ", {"srt"}, {}},
      {"import my media", {"open"}, {}},
      {"open the project, no transition", {"open"}, {"transition"}},
      {"เปิดโปรเจกต์", {"open"}, {}},
  });
}

TEST(BriefReading, PremiereRowsHaveTheirOwnKeywords) {
  expect_readings("premiere", {
      {"add thai subtitles", {"caption"}, {}},
      {"trim it", {"sequence"}, {}},
      {"ตัดต่อ", {}, {}},
      {"captions", {}, {}},
      {"no media", {}, {"import"}},
  });
}

}  // namespace
}  // namespace kadrel
