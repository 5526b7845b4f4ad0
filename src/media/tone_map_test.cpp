#include "media/tone_map.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <expected>
#include <sstream>
#include <thread>
#include <vector>

#include "system/os_error.h"
#include "media_support.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The table's points as linear (r, g, b) triples, in file order.
std::vector<std::array<float, 3>> cube_points(const std::string& text, int& size) {
  std::istringstream lines(text);
  std::string word;
  lines >> word >> size;
  EXPECT_EQ(word, "LUT_3D_SIZE");
  std::vector<std::array<float, 3>> points;
  std::array<float, 3> point{};
  while (lines >> point[0] >> point[1] >> point[2]) points.push_back(point);
  return points;
}

TEST(ToneMap, LatticeReadsBackAsTheIdentityInCubeOrder) {
  // Unmapped, the lattice must come out of the .cube writer as the identity table,
  // red varying fastest: that pins down the plane order FFmpeg uses for gbrp.
  int size = 0;
  const auto text = cube_text(tone_map_lattice(3), 3);
  ASSERT_TRUE(text.has_value()) << text.error();
  const auto points = cube_points(*text, size);
  ASSERT_EQ(size, 3);
  ASSERT_EQ(points.size(), 27u);
  for (std::size_t i = 0; i < 27; ++i) {
    EXPECT_NEAR(points[i][0], static_cast<float>(i % 3) / 2, 1e-6) << i;
    EXPECT_NEAR(points[i][1], static_cast<float>(i / 3 % 3) / 2, 1e-6) << i;
    EXPECT_NEAR(points[i][2], static_cast<float>(i / 9) / 2, 1e-6) << i;
  }
  const auto short_output = cube_text(std::string(100, '\0'), 3);
  ASSERT_FALSE(short_output.has_value());
  EXPECT_EQ(short_output.error(), "ffmpeg wrote 100 bytes of tone mapping, not 324");
}

TEST(ToneMap, BakedTablesAreSharedKeptApartAndRemoved) {
  TempDir temporary;
  // Characters a filter graph or its options would otherwise read as syntax.
  const fs::path odd = temporary / "tone ,;[x]'\\:= maps";
  ASSERT_TRUE(fs::create_directory(odd));
  const testing::TemporaryFolderSetting setting(odd);
  fs::path hlg;
  {
    ToneMapLuts luts;
    std::vector<fs::path> found(4);
    std::vector<std::thread> askers;
    for (auto& path : found)
      askers.emplace_back([&] { path = luts.lut(testing::real_tools(), "arib-std-b67", "bt2020").value_or(""); });
    for (auto& asker : askers) asker.join();
    hlg = found[0];
    ASSERT_FALSE(hlg.empty());
    for (const auto& path : found) EXPECT_EQ(path, hlg);
    EXPECT_EQ(hlg.parent_path().parent_path(), odd);
    const auto pq = luts.lut(testing::real_tools(), "smpte2084", "bt2020");
    ASSERT_TRUE(pq.has_value()) << pq.error();
    EXPECT_NE(*pq, hlg);

    for (const fs::path& table : {hlg, *pq}) {
      int size = 0;
      const auto points = cube_points(testing::read_file(table), size);
      ASSERT_EQ(size, TONE_MAP_LATTICE);
      ASSERT_EQ(points.size(), static_cast<std::size_t>(size * size * size)) << table;
      // Black stays black, greys stay grey and get no darker as the signal rises, to
      // about SDR white (PQ's top, 10,000 nits, lies past the curve's peak and clips).
      float previous = -1;
      for (int step = 0; step < size; ++step) {
        const auto& grey = points[static_cast<std::size_t>(step * (1 + size + size * size))];
        EXPECT_NEAR(grey[0], grey[1], 2e-3) << table << " grey " << step;
        EXPECT_NEAR(grey[2], grey[1], 2e-3) << table << " grey " << step;
        EXPECT_GE(grey[1], previous) << table << " grey " << step;
        previous = grey[1];
      }
      EXPECT_NEAR(points[0][1], 0, 1e-3) << table;
      EXPECT_GT(previous, 0.5) << table;
      EXPECT_LE(previous, 1.5) << table;
    }

    // The table does what the filter graph says, read through the escaped name.
    const std::string graph = "format=gbrp16le,lut3d=file=" + filter_graph_value(hlg.string()) + ",format=yuv420p";
    EXPECT_TRUE(testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:d=0.1", "-vf", graph, "-f", "null", "-"}));
  }
  EXPECT_FALSE(fs::exists(hlg.parent_path()));
}

TEST(ToneMap, ABakeHoldsUpOnlyTheCallersOfItsSignal) {
  // The PQ bake ends only once an HLG table has been baked: were the bakes of
  // different signals to wait for each other, the PQ bake would give up and fail.
  TempDir dir;
  const fs::path tools = dir / "tools";
  ASSERT_TRUE(fs::create_directory(tools));
  const testing::TemporaryFolderSetting setting(dir.path());
  const std::string bytes = std::to_string(TONE_MAP_LATTICE * TONE_MAP_LATTICE * TONE_MAP_LATTICE * 3 * 4);
  const std::string pq_started = (dir / "pq-started").string();
  const std::string hlg_baked = (dir / "hlg-baked").string();
  const std::string hlg_bakes = (dir / "hlg-bakes").string();
  testing::write_script(tools, "ffmpeg",
                        "case \"$*\" in\n"
                        "*tin=smpte2084*)\n"
                        "  : > '" + pq_started + "'\n"
                        "  i=0; while [ ! -e '" + hlg_baked + "' ]; do\n"
                        "    i=$((i + 1)); [ $i -gt 1000 ] && { echo 'no HLG table came' >&2; exit 1; }; sleep 0.01; done;;\n"
                        "*) echo baked >> '" + hlg_bakes + "'; : > '" + hlg_baked + "';;\n"
                        "esac\n"
                        "head -c " + bytes + " /dev/zero\n");
  const ToolRunner fake({tools});
  ToneMapLuts luts;

  std::expected<fs::path, std::string> pq = std::unexpected(std::string("not asked"));
  std::thread pq_asker([&] { pq = luts.lut(fake, "smpte2084", "bt2020"); });
  for (int i = 0; i < 1000 && !fs::exists(pq_started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(pq_started));

  std::vector<fs::path> hlg(3);
  std::vector<std::thread> hlg_askers;
  for (auto& path : hlg)
    hlg_askers.emplace_back([&] { path = luts.lut(fake, "arib-std-b67", "bt2020").value_or(""); });
  for (auto& asker : hlg_askers) asker.join();
  pq_asker.join();

  ASSERT_TRUE(pq.has_value()) << pq.error();
  ASSERT_FALSE(hlg[0].empty());
  for (const auto& path : hlg) EXPECT_EQ(path, hlg[0]);
  EXPECT_NE(*pq, hlg[0]);
  EXPECT_EQ(testing::read_file(hlg_bakes), "baked\n") << "one bake for the callers of one signal";
}

TEST(ToneMap, FailedBakesSayWhyAndAreTriedAgain) {
  TempDir dir;
  const fs::path tools = dir / "tools";
  ASSERT_TRUE(fs::create_directory(tools));
  ToneMapLuts luts;
  testing::write_script(tools, "ffmpeg", "echo 'No such filter: tonemap' >&2\nexit 1\n");
  const auto failed = luts.lut(ToolRunner({tools}), "smpte2084", "bt2020");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), (tools / "ffmpeg").string() + " failed: No such filter: tonemap\n");
  // A run that writes too little is no table either.
  testing::write_script(tools, "ffmpeg", "printf 'short'\n");
  const auto short_table = luts.lut(ToolRunner({tools}), "smpte2084", "bt2020");
  ASSERT_FALSE(short_table.has_value());
  EXPECT_TRUE(short_table.error().starts_with("ffmpeg wrote 5 bytes of tone mapping, not ")) << short_table.error();
  const auto baked = luts.lut(testing::real_tools(), "smpte2084", "bt2020");
  EXPECT_TRUE(baked.has_value()) << baked.error();

}

// Restores a resource limit of this process when it goes.
class LimitSetting {
 public:
  LimitSetting(int resource, rlim_t soft) : resource_(resource) {
    ::getrlimit(resource_, &old_);
    rlimit limited = old_;
    limited.rlim_cur = soft;
    ::setrlimit(resource_, &limited);
  }
  ~LimitSetting() { ::setrlimit(resource_, &old_); }
  LimitSetting(const LimitSetting&) = delete;
  LimitSetting& operator=(const LimitSetting&) = delete;

 private:
  int resource_;
  rlimit old_{};
};

// A temporary folder that cannot take the tables: the message names it and says
// that TMPDIR chooses it, whatever the system's reason.
TEST(ToneMap, TemporaryFolderFaultsNameTheFolderAndTmpdir) {
  TempDir dir;
  ASSERT_TRUE(testing::write_text(dir / "not-a-folder", "x"));
  ASSERT_TRUE(fs::create_directory(dir / "small"));
  struct Row {
    const char* name;
    fs::path folder;
    bool writes_limited;  // a file-size limit stands in for a full disk
    std::string reason;
  };
  const Row rows[] = {
      {"a file", dir / "not-a-folder", false, os_error_text(ENOTDIR)},
      {"missing", dir / "gone", false, os_error_text(ENOENT)},
      {"full", dir / "small", true, os_error_text(EFBIG)},
  };
  // Past the limit a write fails with EFBIG instead of ending the process.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  for (const Row& row : rows) {
    const testing::TemporaryFolderSetting setting(row.folder);
    ToneMapLuts homeless;
    std::expected<fs::path, std::string> nowhere;
    {
      const LimitSetting limit(RLIMIT_FSIZE, row.writes_limited ? 4096 : RLIM_INFINITY);
      nowhere = homeless.lut(testing::real_tools(), "smpte2084", "bt2020");
    }
    ASSERT_FALSE(nowhere.has_value()) << row.name;
    EXPECT_EQ(nowhere.error(), "The temporary folder " + row.folder.string() + " (TMPDIR chooses it): " + row.reason)
        << row.name;
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // Nothing of the failed bakes stays behind.
  EXPECT_TRUE(fs::is_empty(dir / "small"));
}

// The projects' tables stay where they are told, one per signal and matrix, after
// the drafts' tables have gone with the object.
TEST(ToneMap, ProjectTablesStayInTheirFolder) {
  TempDir run;
  const fs::path folder = run / "Tone maps";
  fs::path hlg, scratch;
  {
    ToneMapLuts luts(folder);
    const auto table = luts.project_lut(testing::real_tools(), "arib-std-b67", "bt2020", "bt2020nc");
    ASSERT_TRUE(table.has_value()) << table.error();
    hlg = *table;
    EXPECT_EQ(hlg, folder / "arib-std-b67-bt2020-bt2020nc.cube");
    EXPECT_EQ(*luts.project_lut(testing::real_tools(), "arib-std-b67", "bt2020", "bt2020nc"), hlg);
    const auto other = luts.project_lut(testing::real_tools(), "arib-std-b67", "bt2020", "bt709");
    ASSERT_TRUE(other.has_value()) << other.error();
    EXPECT_NE(*other, hlg);
    scratch = luts.lut(testing::real_tools(), "arib-std-b67", "bt2020")->parent_path();
    int size = 0;
    const auto points = cube_points(testing::read_file(hlg), size);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(TONE_MAP_LATTICE * TONE_MAP_LATTICE * TONE_MAP_LATTICE));
    for (const auto& point : points)
      for (float value : point) ASSERT_TRUE(value >= 0 && value <= 1) << value << ": an 8-bit lookup holds 0-1";
  }
  EXPECT_TRUE(fs::exists(hlg)) << "kept beside the projects";
  EXPECT_FALSE(fs::exists(scratch)) << "the drafts' tables go";
  ToneMapLuts without;
  const auto none = without.project_lut(testing::real_tools(), "arib-std-b67", "bt2020", "bt2020nc");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), NO_PROJECT_TABLES);
}

// A project's table takes the R'G'B' that BT.709's coefficients decode an HLG clip
// to where the shots' own chain takes its pixels: colour patches, read as MLT is told
// to read them, land within three steps of 255 of the draft's picture (an 8-bit
// decoding and straight lines between lattice points on BT.709's curve).
TEST(ToneMap, AProjectTableGivesTheShotsColoursFromTheProjectsDecoding) {
  TempDir folder;
  const fs::path patches = folder / "patches.mkv";
  ASSERT_TRUE(testing::run_ffmpeg(
      {"-f", "lavfi", "-i",
       "color=c=0x808080:s=16x16:d=0.1,format=rgb24[grey];color=c=0xBF4020:s=16x16:d=0.1,format=rgb24[warm];"
       "color=c=0x2060A0:s=16x16:d=0.1,format=rgb24[cool];color=c=0xE0E0E0:s=16x16:d=0.1,format=rgb24[light];"
       "[grey][warm][cool][light]hstack=4,format=gbrpf32le,zscale=tin=bt709:t=arib-std-b67:pin=bt709:p=bt2020:npl=100,"
       "zscale=m=bt2020nc:r=tv,format=yuv444p10le",
       "-frames:v", "1", "-c:v", "ffv1", patches.string()}));
  ToneMapLuts luts(folder / "tables");
  const auto table = luts.project_lut(testing::real_tools(), "arib-std-b67", "bt2020", "bt2020nc");
  ASSERT_TRUE(table.has_value()) << table.error();
  const auto rgb_of = [&](const std::string& chain) {
    auto command = testing::real_tools().ffmpeg_command();
    command->arguments.insert(command->arguments.end(), {"-i", patches.string(), "-vf", chain + ",format=rgb24",
                                                         "-f", "rawvideo", "pipe:1"});
    return run_tool(*command).value_or("");
  };
  const std::string draft = rgb_of(
      "zscale=rin=limited:min=bt2020nc:m=gbr:r=full,format=gbrpf32le," + tone_map_chain("arib-std-b67", "bt2020") +
      ",zscale=tin=linear:pin=bt709:t=bt709:p=bt709:m=gbr:r=full");
  const std::string project = rgb_of("scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24,lut3d=file=" +
                                     filter_graph_value(table->string()));
  ASSERT_EQ(draft.size(), 16u * 64 * 3);
  ASSERT_EQ(project.size(), draft.size());
  for (int patch = 0; patch < 4; ++patch) {
    const std::size_t pixel = (8 * 64 + 16 * static_cast<std::size_t>(patch) + 8) * 3;  // the patch's middle
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int wanted = static_cast<unsigned char>(draft[pixel + channel]);
      const int got = static_cast<unsigned char>(project[pixel + channel]);
      EXPECT_LE(std::abs(wanted - got), 3) << "patch " << patch << " channel " << channel;
    }
  }
}

}  // namespace
}  // namespace kadrel
