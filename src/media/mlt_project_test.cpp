/*
 * Checks the MLT project made for a platform from footage and a plan of shots, first as text and
 * then as a file in a folder. The text tests hand the shared FOOTAGE and PLAN, or variations on
 * them, to mlt_project_text and compare the result with literal XML, while smaller tests cover
 * file hashes, escaping and which text XML can hold. The last two run write_mlt_project on
 * temporary folders with a NoticeFile, which tells a project left out with a notice from one that
 * failed with an error. Changing FOOTAGE, PLAN or the order of PLATFORMS means changing literals
 * in several tests.
 */
#include "media/mlt_project.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "common/md5.h"
#include "system/files.h"
#include "system/os_error.h"
#include "media/render.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;

// The golden document and the file name "Instagram.mlt" both expect this platform, so it has to
// stay first in PLATFORMS.
const Platform& INSTAGRAM = PLATFORMS[0];

// Three clips, the middle one unused; names that need escaping and a clip that the
// second shot reads one frame past (3.5 s is 105 frames, the shot ends at frame 106).
const std::vector<MediaInfo> FOOTAGE{
    {"/footage/Tom & Jerry's \"cut\".mp4", {0.0, 3.5}, 3.5, true},
    {"/footage/unused.mov", {0.0, 4.0}, 4.0, true},
    {"/footage/\u0e17\u0e30\u0e40\u0e25 <night>.mov", {0.0, 12.0}, 12.0, false},
};
// Each shot is a clip's index in FOOTAGE, the second it starts at in that clip and its length in
// seconds. At 30 frames a second the shots end at 75.6, 151.2 and 219 frames, rounded to 76, 151
// and 219, so they last 76, 75 and 68 frames. Rounding each length by itself would give 76 + 76 +
// 68 = 220, one frame too many.
const std::vector<Shot> PLAN{{2, 9.036, 2.52}, {0, 1.036, 2.52}, {2, 5.218, 2.26}};

// Compares the whole text, so attribute order, indentation and the lack of a newline after the
// closing tag all count. Producer ids are the footage index plus one, which is why the unused clip
// leaves a gap between clip1 and clip3. An "out" is the last frame shown: 9.036 s is frame 271,
// and 76 frames from there end at 346. The clip without sound has audio_index -1.
TEST(MltProjectTest, MatchesTheGoldenDocument) {
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<mlt LC_NUMERIC=\"C\" producer=\"timeline\">\n"
      "  <profile description=\"Instagram 1080x1920\" width=\"1080\" height=\"1920\" progressive=\"1\" "
      "sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"9\" display_aspect_den=\"16\" "
      "frame_rate_num=\"30\" frame_rate_den=\"1\" colorspace=\"709\"/>\n"
      "  <producer id=\"clip1\" in=\"0\" out=\"105\">\n"
      "    <property name=\"length\">106</property>\n"
      "    <property name=\"resource\">/footage/Tom &amp; Jerry&apos;s &quot;cut&quot;.mp4</property>\n"
      "    <property name=\"mlt_service\">avformat</property>\n"
      "    <property name=\"autorotate\">1</property>\n"
      "    <property name=\"video_index\">0</property>\n"
      "    <property name=\"audio_index\">1</property>\n"
      "  </producer>\n"
      "  <producer id=\"clip3\" in=\"0\" out=\"359\">\n"
      "    <property name=\"length\">360</property>\n"
      "    <property name=\"resource\">/footage/\u0e17\u0e30\u0e40\u0e25 &lt;night&gt;.mov</property>\n"
      "    <property name=\"mlt_service\">avformat</property>\n"
      "    <property name=\"autorotate\">1</property>\n"
      "    <property name=\"video_index\">0</property>\n"
      "    <property name=\"audio_index\">-1</property>\n"
      "  </producer>\n"
      "  <producer id=\"black\" in=\"0\" out=\"218\">\n"
      "    <property name=\"length\">219</property>\n"
      "    <property name=\"resource\">black</property>\n"
      "    <property name=\"mlt_service\">color</property>\n"
      "    <property name=\"set.test_audio\">0</property>\n"
      "  </producer>\n"
      "  <playlist id=\"background\">\n"
      "    <entry producer=\"black\" in=\"0\" out=\"218\"/>\n"
      "  </playlist>\n"
      "  <playlist id=\"shots\">\n"
      "    <property name=\"shotcut:video\">1</property>\n"
      "    <property name=\"shotcut:name\">V1</property>\n"
      "    <entry producer=\"clip3\" in=\"271\" out=\"346\"/>\n"
      "    <entry producer=\"clip1\" in=\"31\" out=\"105\"/>\n"
      "    <entry producer=\"clip3\" in=\"157\" out=\"224\"/>\n"
      "  </playlist>\n"
      "  <tractor id=\"timeline\">\n"
      "    <property name=\"shotcut\">1</property>\n"
      "    <track producer=\"background\"/>\n"
      "    <track producer=\"shots\"/>\n"
      "    <transition id=\"mix1\">\n"
      "      <property name=\"a_track\">0</property>\n"
      "      <property name=\"b_track\">1</property>\n"
      "      <property name=\"mlt_service\">mix</property>\n"
      "      <property name=\"always_active\">1</property>\n"
      "      <property name=\"sum\">1</property>\n"
      "    </transition>\n"
      "  </tractor>\n"
      "</mlt>";
  auto text = mlt_project_text(INSTAGRAM, FOOTAGE, PLAN);
  // Stops the test on a failure, because the next line dereferences the result.
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, expected);
}

// Each shot of a clip with sound carries Shotcut's Gain filter at its level in the
// draft; a shot of a silent clip carries none, and neither does a project given no gains.
TEST(MltProjectTest, ShotsWithSoundCarryTheirGain) {
  // The first and third shots are of the silent clip, the second of the one with sound.
  const std::vector<double> gains{0.0, -8.12, 0.0};
  // Gains run parallel to the shots of the plan, not to the clips; the empty braces stand in for
  // the clips argument that comes before them.
  auto text = mlt_project_text(INSTAGRAM, FOOTAGE, PLAN, {}, gains);
  ASSERT_TRUE(text) << text.error();
  // The neighbouring entries are part of the match to show that shots of the silent clip stay
  // self-closing. The filter's number is the shot's place in the plan: shot2 reads clip1.
  EXPECT_NE(text->find("    <entry producer=\"clip3\" in=\"271\" out=\"346\"/>\n"
                       "    <entry producer=\"clip1\" in=\"31\" out=\"105\">\n"
                       "      <filter id=\"shot2-gain\">\n"
                       "        <property name=\"mlt_service\">volume</property>\n"
                       "        <property name=\"shotcut:filter\">audioGain</property>\n"
                       "        <property name=\"level\">-8.12</property>\n"
                       "      </filter>\n"
                       "    </entry>\n"
                       "    <entry producer=\"clip3\" in=\"157\" out=\"224\"/>\n"),
            std::string::npos)
      << *text;
  // The first and last occurrence being the same place means there is only one, so no other shot
  // got a filter.
  EXPECT_EQ(text->find("audioGain"), text->rfind("audioGain"));

  // Both shots of a clip with sound, at 20 dB and at none: the filter is there to adjust either way.
  const std::vector<Shot> sounded{{0, 0.0, 1.0}, {0, 1.0, 1.0}};
  auto both = mlt_project_text(INSTAGRAM, FOOTAGE, sounded, {}, std::vector<double>{20.0, 0.0});
  ASSERT_TRUE(both);
  // Whole levels are written without decimals, 20 and not 20.00, and the filter id counts from
  // shot1.
  EXPECT_NE(both->find("<filter id=\"shot1-gain\">\n        <property name=\"mlt_service\">volume</property>\n"
                       "        <property name=\"shotcut:filter\">audioGain</property>\n"
                       "        <property name=\"level\">20</property>"),
            std::string::npos)
      << *both;
  EXPECT_NE(both->find("<property name=\"level\">0</property>"), std::string::npos) << *both;
  EXPECT_EQ(mlt_project_text(INSTAGRAM, FOOTAGE, sounded)->find("<filter"), std::string::npos);
}

// What a project adds to a producer: Shotcut's hash of the file and, for HDR
// footage, MLT's decoding by BT.709's coefficients with the table named relatively.
TEST(MltProjectTest, ProducersCarryTheirHashAndAnHdrClipItsTable) {
  // One entry per clip of FOOTAGE, in the same order, the unused clip included, since entries are
  // matched to clips by index. The unused clip gets values of its own so that the last two checks
  // can search for them.
  const std::vector<ProjectClip> clips{
      {"0123456789abcdef0123456789abcdef", ""},
      {"ffffffffffffffffffffffffffffffff", "../Tone maps/unused.cube"},
      {"d5ee9446fc7de4453362874a4e3d81d7", "../Tone maps/arib-std-b67-bt2020-bt2020nc.cube"},
  };
  auto text = mlt_project_text(INSTAGRAM, FOOTAGE, PLAN, clips);
  ASSERT_TRUE(text) << text.error();
  // The hash and the table come last in a producer, after the streams it reads.
  EXPECT_NE(text->find("    <property name=\"shotcut:hash\">0123456789abcdef0123456789abcdef</property>\n"
                       "  </producer>\n"),
            std::string::npos)
      << *text;
  // The filter's id is built from the producer's id, clip3, and the table's path appears just as
  // it was given.
  EXPECT_NE(text->find("    <property name=\"shotcut:hash\">d5ee9446fc7de4453362874a4e3d81d7</property>\n"
                       "    <property name=\"force_colorspace\">709</property>\n"
                       "    <filter id=\"clip3-tone-map\">\n"
                       "      <property name=\"mlt_service\">avfilter.lut3d</property>\n"
                       "      <property name=\"av.file\">../Tone maps/arib-std-b67-bt2020-bt2020nc.cube</property>\n"
                       "      <property name=\"av.interp\">tetrahedral</property>\n"
                       "    </filter>\n"
                       "  </producer>\n"),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->find("ffffffff"), std::string::npos) << "an unused clip has no producer";
  EXPECT_EQ(text->find("unused.cube"), std::string::npos);
}

// Shotcut hashes files up to 2,000,000 bytes whole, larger ones by their first and
// last 1,000,000 bytes (the real Shotcut's own values are checked on the desktop).
TEST(MltProjectTest, ShotcutHashesWholeFilesAndTheEndsOfLargeOnes) {
  TempDir folder;
  std::string bytes(2'100'000, '\0');
  // i * 7 alone repeats every 251 bytes, so reading from an offset wrong by a multiple of 251
  // would give the same hash. The i / 997 term shifts the pattern every 997 bytes to expose such a
  // mistake.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 997) % 251);
  struct Row {
    std::size_t size;
    bool whole;
  };
  // The sizes sit close on both sides of the limit. At 2,000,000 bytes the two ends meet and cover
  // the whole file; at 2,000,001 exactly one byte, at index 1,000,000, is left out of the hash.
  for (const Row& row : {Row{0, true}, Row{1, true}, Row{1'999'999, true}, Row{2'000'000, true},
                         Row{2'000'001, false}, Row{2'097'152, false}, Row{2'100'000, false}}) {
    const std::string content = bytes.substr(0, row.size);
    // The size in the name keeps the files apart, and the checks after the loop reopen clip-0.mp4
    // and clip-2100000.mp4 by these names.
    const auto file = folder / ("clip-" + std::to_string(row.size) + ".mp4");
    ASSERT_TRUE(write_new_file(file, content));
    const std::string expected = row.whole ? md5_hex(content)
                                           : md5_hex(content.substr(0, 1'000'000) +
                                                     content.substr(content.size() - 1'000'000));
    auto hash = shotcut_hash(file);
    ASSERT_TRUE(hash) << hash.error();
    EXPECT_EQ(*hash, expected) << row.size;
  }
  // The well-known MD5 of no input, given as a literal so that this check does not depend on
  // md5_hex as the expected values above do.
  EXPECT_EQ(*shotcut_hash(folder / "clip-0.mp4"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(shotcut_hash(folder / "missing.mp4").error(), os_error_text(ENOENT));

  // A run's projects share the hashes; a clip that could not be read is read again.
  ShotcutHashes shared;
  EXPECT_EQ(*shared.of(folder / "clip-2100000.mp4"), *shotcut_hash(folder / "clip-2100000.mp4"));
  EXPECT_EQ(shared.of(folder / "missing.mp4").error(), os_error_text(ENOENT));
  // Creating the file between two lookups of the same path is what shows that the earlier failure
  // was not kept: a remembered error would come back here in place of a hash.
  ASSERT_TRUE(write_new_file(folder / "missing.mp4", ""));
  EXPECT_EQ(*shared.of(folder / "missing.mp4"), "d41d8cd98f00b204e9800998ecf8427e");
}

// The display aspect is the canvas size in lowest terms: 1080x1350 divided by 270 is 4:5, and
// 1280x720 divided by 80 is 16:9. The two arrays follow the order of PLATFORMS and are read by its
// index, so a platform added there needs an entry at the same place in both.
TEST(MltProjectTest, ProfileFollowsEachCanvas) {
  const char* profiles[] = {
      "description=\"Instagram 1080x1920\" width=\"1080\" height=\"1920\" progressive=\"1\" sample_aspect_num=\"1\" "
      "sample_aspect_den=\"1\" display_aspect_num=\"9\" display_aspect_den=\"16\"",
      "description=\"TikTok 1080x1920\" width=\"1080\" height=\"1920\" progressive=\"1\" sample_aspect_num=\"1\" "
      "sample_aspect_den=\"1\" display_aspect_num=\"9\" display_aspect_den=\"16\"",
      "description=\"Facebook 1080x1350\" width=\"1080\" height=\"1350\" progressive=\"1\" sample_aspect_num=\"1\" "
      "sample_aspect_den=\"1\" display_aspect_num=\"4\" display_aspect_den=\"5\"",
      "description=\"YouTube 1920x1080\" width=\"1920\" height=\"1080\" progressive=\"1\" sample_aspect_num=\"1\" "
      "sample_aspect_den=\"1\" display_aspect_num=\"16\" display_aspect_den=\"9\"",
      "description=\"X 1280x720\" width=\"1280\" height=\"720\" progressive=\"1\" sample_aspect_num=\"1\" "
      "sample_aspect_den=\"1\" display_aspect_num=\"16\" display_aspect_den=\"9\"",
  };
  const char* names[] = {"Instagram.mlt", "TikTok.mlt", "Facebook.mlt", "YouTube.mlt", "X.mlt"};
  for (std::size_t i = 0; i < PLATFORMS.size(); ++i) {
    auto text = mlt_project_text(PLATFORMS[i], FOOTAGE, PLAN);
    ASSERT_TRUE(text) << PLATFORMS[i].name;
    EXPECT_NE(text->find(std::string("  <profile ") + profiles[i] +
                         " frame_rate_num=\"30\" frame_rate_den=\"1\" colorspace=\"709\"/>\n"),
              std::string::npos)
        << *text;
    EXPECT_EQ(mlt_project_file_name(PLATFORMS[i]), names[i]);
  }
}

// The sum of "out - in + 1" over the entries of the playlist with that id.
std::int64_t playlist_frames(const std::string& xml, const std::string& id) {
  std::int64_t frames = 0;
  // The closing quote and bracket are part of the search so that only the playlist's own tag
  // matches. If the id is absent, begin and end are both npos, the loop does not run and the sum
  // is 0.
  const std::size_t begin = xml.find("<playlist id=\"" + id + "\">");
  const std::size_t end = xml.find("</playlist>", begin);
  // When no entry is left, find returns npos, the largest value, which is never below end, so the
  // loop stops.
  for (std::size_t at = xml.find("<entry ", begin); at < end; at = xml.find("<entry ", at + 1)) {
    // 5 and 6 are the lengths of the searched texts, which puts each index on the first digit of
    // its number.
    const std::size_t in = xml.find(" in=\"", at) + 5;
    const std::size_t out = xml.find(" out=\"", at) + 6;
    // stoll stops at the closing quote. Both ends are counted, so in 271 and out 346 make 76
    // frames.
    frames += std::stoll(xml.substr(out)) - std::stoll(xml.substr(in)) + 1;
  }
  return frames;
}

// Compares both playlists with the end of the last span from timeline_spans, so the project cannot
// drift from the frame count of the plan as fractions of frames add up.
TEST(MltProjectTest, LastsExactlyTheDraftsFrameCount) {
  struct Row {
    const char* name;
    std::vector<Shot> plan;
  };
  std::vector<Shot> long_plan;
  // Lengths grow from 0.4 s to about 2.08 s and rarely fall on a whole frame, so rounding errors
  // would pile up over the 24 shots. The clips take turns, so the unused one of PLAN is read here
  // too.
  for (int i = 0; i < 24; ++i) long_plan.push_back({static_cast<std::uint64_t>(i % 3), 0.0173 * i, 0.4 + 0.0731 * i});
  const Row rows[] = {
      {"Part of the draft example", PLAN},
      {"one shot of a third of a frame over", {{0, 0.0, 0.41111}}},
      {"24 uneven shots", long_plan},
      {"no shots", {}},
  };
  for (const Row& row : rows) {
    auto text = mlt_project_text(INSTAGRAM, FOOTAGE, row.plan);
    ASSERT_TRUE(text) << row.name;
    const std::vector<FrameSpan> spans = timeline_spans(row.plan);
    // A plan without shots has no last span to ask, so its length is taken as 0.
    const std::int64_t frames = spans.empty() ? 0 : spans.back().end;
    EXPECT_EQ(playlist_frames(*text, "shots"), frames) << row.name;
    // The black under the shots lasts as long, so the timeline ends with the last shot.
    EXPECT_EQ(playlist_frames(*text, "background"), frames) << row.name;
  }
}

// An ampersand is escaped even where the text already looks escaped, so "&amp;" becomes
// "&amp;amp;" and reads back as it was. Tabs and line breaks become numeric references because an
// XML parser turns raw ones in an attribute into spaces and a raw carriage return into a line
// feed. Letters outside ASCII pass through unchanged.
TEST(MltProjectTest, EscapesEveryOutsideText) {
  struct Row {
    std::string_view text, escaped;
  };
  const Row rows[] = {
      {"", ""},
      {"/plain/clip.mp4", "/plain/clip.mp4"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"&amp;", "&amp;amp;"},
      {"]]>", "]]&gt;"},
      {"tab\there\nline\rcr", "tab&#9;here&#10;line&#13;cr"},
      {"\u0e01\u0e32\u0e41\u0e1f \u00e9 \U0001F3AC", "\u0e01\u0e32\u0e41\u0e1f \u00e9 \U0001F3AC"},
  };
  for (const Row& row : rows) EXPECT_EQ(xml_escaped(row.text), row.escaped) << row.text;
}

// Text has to be valid UTF-8 and also hold only characters XML 1.0 allows. Tab, line feed and
// carriage return are the only control characters below U+0020 that pass, while DEL and U+0085 are
// allowed. The last two rows are well-formed UTF-8 for U+FFFE and U+FFFF, which XML excludes.
TEST(MltProjectTest, KnowsWhichTextXmlCanHold) {
  struct Row {
    std::string_view text;
    bool holds;
  };
  // The row with a NUL gives its length, 5, because a string_view made from the bare literal would
  // end before the NUL and the text would pass.
  const Row rows[] = {
      {"", true},
      {"/a b/\u0e44\u0e17\u0e22 & <x>.mov", true},
      {"tab\tline\ncr\r", true},
      {"del\x7f and c1 \u0085", true},
      {"\U0010FFFF \uFFFD", true},
      {"latin-1 \xe9.mp4", false},
      {"lone \xff", false},
      {"overlong \xc0\xaf", false},
      {"surrogate \xed\xa0\x80", false},
      {"cut short \xe0\xb8", false},
      {std::string_view("nul \0", 5), false},
      {"bell \x07", false},
      {"escape \x1b[31m", false},
      {"not a character \xef\xbf\xbe", false},
      {"not a character \xef\xbf\xbf", false},
  };
  for (const Row& row : rows) EXPECT_EQ(xml_can_hold(row.text), row.holds) << row.text;
}

TEST(MltProjectTest, RefusesOnlyAUsedPathXmlCannotHold) {
  std::vector<MediaInfo> footage = FOOTAGE;
  footage[1].path = "/footage/bad\xff.mov";  // unused by PLAN
  EXPECT_TRUE(mlt_project_text(INSTAGRAM, footage, PLAN));
  // Clip 0 is read by the second shot of PLAN, so now the bad path matters.
  footage[0].path = "/footage/bell\x07.mp4";
  auto text = mlt_project_text(INSTAGRAM, footage, PLAN);
  ASSERT_FALSE(text);
  // The error is the offending path itself, unescaped, not a sentence about it.
  EXPECT_EQ(text.error(), footage[0].path);
}

// A descriptor on a fresh file, read back whole by the test.
struct NoticeFile {
  // Declared before fd because members are initialised in this order and the descriptor's file is
  // created inside this folder; on destruction the descriptor goes first.
  TempDir dir;
  UniqueFd fd{::open((dir / "notice").c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600)};
  // Reads by path, since fd is open for writing only.
  std::string text() const { return read_file(dir / "notice"); }
};

// The footage of FOOTAGE as files of their own in `folder`, with contents to hash.
std::vector<MediaInfo> footage_in(const std::filesystem::path& folder) {
  std::vector<MediaInfo> footage = FOOTAGE;
  for (MediaInfo& clip : footage) {
    // Only the folder changes; the file names keep their quotes, ampersand and Thai letters, so
    // the written project still needs escaping.
    clip.path = folder / clip.path.filename();
    // The content includes the name, so each clip has a different hash and a mix-up between clips
    // would show. Tests can work out the same hash from the name alone.
    EXPECT_TRUE(write_new_file(clip.path, "bytes of " + clip.path.filename().string()));
  }
  return footage;
}

TEST(MltProjectTest, WritesTheProjectAsANewFile) {
  TempDir folder, media;
  NoticeFile notice;
  const std::vector<MediaInfo> footage = footage_in(media.path());
  ASSERT_TRUE(write_mlt_project(folder.path(), INSTAGRAM, footage, PLAN, {}, notice.fd.get()));
  // Each used clip is hashed; the unused one has no producer to carry a hash.
  std::vector<ProjectClip> clips(footage.size());
  // 0 and 2 are the clips PLAN uses. The contents are far below 2,000,000 bytes, so the hash is
  // the MD5 of the whole file.
  for (std::size_t i : {0u, 2u}) clips[i].hash = md5_hex("bytes of " + footage[i].path.filename().string());
  const std::string expected = *mlt_project_text(INSTAGRAM, footage, PLAN, clips);
  EXPECT_EQ(read_file(folder / "Instagram.mlt"), expected);

  // Never over an existing file: the first project stays as it was.
  const std::vector<Shot> other{{0, 0.0, 1.0}};
  // A different plan is passed, so an overwritten file would no longer equal the expected text.
  auto again = write_mlt_project(folder.path(), INSTAGRAM, footage, other, {}, notice.fd.get());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), os_error_text(EEXIST));
  EXPECT_EQ(read_file(folder / "Instagram.mlt"), expected);

  auto missing = write_mlt_project(folder / "gone", INSTAGRAM, footage, PLAN, {}, notice.fd.get());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), os_error_text(ENOENT));
  // Footage that cannot be read for its hash: no project, the system's text.
  auto unreadable = write_mlt_project(folder.path(), PLATFORMS[1], FOOTAGE, PLAN, {}, notice.fd.get());
  // TikTok is used here because Instagram.mlt already exists in the folder and could fail with
  // EEXIST before the footage is read.
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), os_error_text(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(folder / "TikTok.mlt"));
  // Failures returned as errors write nothing to the notice descriptor.
  EXPECT_EQ(notice.text(), "");
}

TEST(MltProjectTest, APathXmlCannotHoldLeavesTheProjectOutWithOneLine) {
  TempDir folder;
  NoticeFile notice;
  std::vector<MediaInfo> footage = FOOTAGE;
  // Invalid bytes and a line break in one name: the notice is still one line.
  footage[2].path = "/footage/caf\xe9\n\x1b[2J.mov";
  // Leaving the project out counts as success. The paths in FOOTAGE are not real files, so success
  // also shows that the path check comes before a failed hash could end the call with ENOENT.
  ASSERT_TRUE(write_mlt_project(folder.path(), PLATFORMS[4], footage, PLAN, {}, notice.fd.get()));
  EXPECT_FALSE(std::filesystem::exists(folder / "X.mlt"));
  // The stray byte, the line break and the escape character each become one U+FFFD, hence three in
  // a row; the printable "[2J" after them stays.
  EXPECT_EQ(notice.text(),
            "X.mlt left out: XML cannot hold the footage path /footage/caf\uFFFD\uFFFD\uFFFD[2J.mov\n");
}

}  // namespace
}  // namespace kadrel
