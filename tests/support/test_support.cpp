#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <iostream>
#include <sstream>

#include "cache/tool_reuse.h"
#include "media/tool_runner.h"
#include "media_support.h"
#include "system/files.h"

namespace kadrel::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kadrel-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make folders read-only on purpose; give write access back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentSetting::EnvironmentSetting(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = ::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

EnvironmentSetting::~EnvironmentSetting() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

LocaleSetting::LocaleSetting(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
  applied_ = std::setlocale(LC_ALL, name) != nullptr;
}

LocaleSetting::~LocaleSetting() { std::setlocale(LC_ALL, old_.c_str()); }

int run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  ToolCommand command{argv[0], std::vector<std::string>(argv.begin() + 1, argv.end())};
  command.output = ChildStream::inherited();
  command.error = ChildStream::inherited();
  auto ended = start_and_wait(command);
  if (!ended) return -1;
  return ended->exited_normally ? ended->status : 128 + ended->status;
}

bool run_ffmpeg(const std::vector<std::string>& arguments) {
  const auto ffmpeg = real_tools().tool_command("ffmpeg");
  if (!ffmpeg) {
    std::cerr << ffmpeg.error() << "\n";
    return false;
  }
  std::vector<std::string> argv{ffmpeg->program.string(), "-nostdin", "-y", "-v", "error"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (run_program(argv) == 0) return true;
  std::cerr << "ffmpeg could not make " << arguments.back() << "\n";
  return false;
}

void ffmpeg_generate(const std::vector<std::string>& arguments) {
  ASSERT_TRUE(run_ffmpeg(arguments)) << "ffmpeg could not generate test media";
}

std::vector<std::string> video_arguments(const std::vector<std::string>& colours, double seconds_each, int width,
                                         int height, bool audio, int fps) {
  std::vector<std::string> args;
  std::ostringstream filter;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  for (size_t i = 0; i < colours.size(); ++i) {
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "color=c=" + colours[i] + ":s=" + size + ":r=" + std::to_string(fps) +
                                 ":d=" + std::to_string(seconds_each)});
    filter << "[" << i << ":v]";
  }
  filter << "concat=n=" << colours.size() << ":v=1:a=0[v]";
  if (audio) {
    const double total = seconds_each * static_cast<double>(colours.size());
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(total)});
  }
  args.insert(args.end(), {"-filter_complex", filter.str(), "-map", "[v]"});
  if (audio) args.insert(args.end(), {"-map", std::to_string(colours.size()) + ":a", "-c:a", "aac"});
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  return args;
}

void make_video(const std::filesystem::path& out, const std::vector<std::string>& colours,
                double seconds_each, int width, int height, bool audio, int fps) {
  std::vector<std::string> args = video_arguments(colours, seconds_each, width, height, audio, fps);
  args.push_back(out.string());
  ffmpeg_generate(args);
}

std::filesystem::path write_script(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view body) {
  std::filesystem::create_directories(folder);
  auto path = folder / name;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n" << body;
  }
  ::chmod(path.c_str(), 0755);
  return path;
}

bool write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path source_dir() {
  const char* dir = std::getenv("KADREL_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

void wait_until_settled(const std::vector<std::filesystem::path>& files) {
  using namespace std::chrono;
  for (const auto& file : files) {
    const auto version = file_version(file);
    ASSERT_TRUE(version) << file << ": " << version.error();
    const system_clock::time_point settled =
        system_clock::time_point(duration_cast<system_clock::duration>(seconds(version->changed.seconds) +
                                                                      nanoseconds(version->changed.nanoseconds))) +
        seconds(SETTLING_SECONDS) + milliseconds(20);
    std::this_thread::sleep_until(settled);
  }
}

}  // namespace kadrel::testing
