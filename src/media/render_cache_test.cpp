// Shot encodes answered from the cache of finished work: an HDR shot, whose
// tone-mapping table lies in a scratch folder of each run's own, is found again by
// another run with another table folder, and the run's PCM comes back at its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "cache/work_cache.h"
#include "copy/platforms.h"
#include "media/probe.h"
#include "media/render.h"
#include "media_support.h"
#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;

// An ffmpeg that notes each encode in `encodes.log` beside it, then is the real one.
std::filesystem::path counting_tools(const std::filesystem::path& folder) {
  testing::write_script(folder, "ffmpeg",
                        "case \" $* \" in *\" libx264 \"*) echo encode >> \"$(dirname \"$0\")/encodes.log\";; esac\n"
                        "exec '" + testing::real_tool("ffmpeg").string() + "' \"$@\"\n");
  std::filesystem::create_symlink(testing::real_tool("ffprobe"), folder / "ffprobe");
  return folder;
}

TEST(RenderCache, AnHdrShotIsFoundAgainByARunWithAnotherTableFolder) {
  TempDir media, tools_folder, cache_folder, tables_a, tables_b, out_a, out_b;
  // Two seconds of colour in HLG, as a phone records it, with a tone.
  testing::ffmpeg_generate({"-f", "lavfi", "-i",
                            "testsrc2=s=192x108:r=30:d=2,format=gbrpf32le,zscale=tin=bt709:t=arib-std-b67:"
                            "pin=bt709:p=bt2020:npl=100,zscale=m=bt2020nc:r=tv,format=yuv420p10le",
                            "-f", "lavfi", "-i", "sine=frequency=500:sample_rate=48000:duration=2", "-c:v", "libx265",
                            "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-colorspace",
                            "bt2020nc", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-color_range",
                            "tv", "-c:a", "aac", (media / "hlg.mov").string()});
  testing::wait_until_settled({media / "hlg.mov"});
  const ToolRunner tools({counting_tools(tools_folder.path())},
                         std::make_shared<WorkCache>(CacheSettings{cache_folder / "kadrel", DEFAULT_CACHE_LIMIT}));
  auto clip = analyze_media(tools, media / "hlg.mov", false);
  ASSERT_TRUE(clip) << clip.error();
  ASSERT_EQ(clip->colour.transfer, "arib-std-b67");
  const std::vector<MediaInfo> footage{*clip};
  const Shot plan[] = {{0, 0.4, 1.0}, {0, 0.0, 0.5}};

  // One run's render: the shots, then the PCM the scratch file holds.
  auto render = [&](const TempDir& out, const TempDir& tables) {
    const testing::TemporaryFolderSetting setting(tables.path());
    auto started = begin_draft_render(out.path(), PLATFORMS[4], footage, plan, std::make_shared<ToneMapLuts>());
    EXPECT_TRUE(started) << started.error();
    for (std::size_t i = 0; i < std::size(plan); ++i) {
      auto rendered = render_shot(tools, *started, i);
      EXPECT_TRUE(rendered) << rendered.error();
    }
    std::string pcm(static_cast<std::size_t>(started->spans.back().end * PCM_BYTES_PER_FRAME), '\0');
    EXPECT_EQ(*read_at(started->scratch.get(), 0, std::span<char>(pcm.data(), pcm.size())), pcm.size());
    return pcm;
  };
  const std::string first_pcm = render(out_a, tables_a);
  EXPECT_EQ(read_file(tools_folder / "encodes.log"), "encode\nencode\n");
  const std::string second_pcm = render(out_b, tables_b);
  EXPECT_EQ(read_file(tools_folder / "encodes.log"), "encode\nencode\n") << "both shots came from the cache";
  EXPECT_EQ(second_pcm, first_pcm);
  EXPECT_NE(first_pcm, std::string(first_pcm.size(), '\0'));
  for (std::size_t i = 0; i < std::size(plan); ++i)
    EXPECT_EQ(read_file(out_b / shot_file_name(i)), read_file(out_a / shot_file_name(i))) << shot_file_name(i);
}

}  // namespace
}  // namespace kadrel
