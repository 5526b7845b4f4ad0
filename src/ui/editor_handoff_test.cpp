#include "ui/editor_handoff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

#include "system/files.h"
#include "run/draft_job.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_script;

namespace fs = std::filesystem;

const std::string REQUIREMENT =
    "-R=anchor apple generic and identifier \"com.lemon.lvoverseas\" and certificate leaf[subject.OU] = "
    "\"22MMUN2RN5\"";

void set_modified(const fs::path& path, std::int64_t seconds, std::int64_t nanoseconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Five captured drafts in a run folder of their own, each with its captured project.
std::vector<RenderedFile> make_drafts(const fs::path& run) {
  fs::create_directories(run);
  std::vector<RenderedFile> files;
  for (const Platform& platform : PLATFORMS) {
    const fs::path folder = run / platform.name;
    fs::create_directory(folder);
    const fs::path mp4 = folder / (std::string(platform.name) + ".mp4");
    const fs::path mlt = folder / (std::string(platform.name) + ".mlt");
    EXPECT_TRUE(write_file(mp4, "bytes of " + std::string(platform.name)));
    EXPECT_TRUE(write_file(mlt, "<mlt/>"));
    // A modification time with nanoseconds, so that a change of one nanosecond shows.
    set_modified(mp4, 1'700'000'000, 123'456'789);
    set_modified(mlt, 1'700'000'000, 123'456'789);
    auto captured = capture_rendered_file(mp4);
    EXPECT_TRUE(captured) << captured.error();
    if (!captured) continue;
    captured->project = CapturedFile{mlt, *status_no_follow(mlt)};
    files.push_back(*captured);
  }
  return files;
}

// Fake codesign and open that log their arguments, one per line.
class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    root = *canonical_path(temp.path());
    run = root / "Kadrel-1";
    app = root / "Applications" / "CapCut.app";
    log = root / "tools.log";
    files = make_drafts(run);
    ASSERT_EQ(files.size(), PLATFORMS.size());
    codesign = fake_tool("codesign", 0);
    open = fake_tool("open", 0);
  }

  fs::path fake_tool(std::string_view name, int status) {
    return write_script(root / "bin", std::string(name) + "-" + std::to_string(status),
                        "printf '%s\\n' " + std::string(name) + " \"$@\" >> '" + log.string() + "'\nexit " +
                            std::to_string(status) + "\n");
  }

  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::string text = read_file(log);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  std::vector<std::string> codesign_call() { return {"codesign", "-v", REQUIREMENT, app.string()}; }

  std::vector<std::string> open_call(std::span<const RenderedFile> sent) {
    std::vector<std::string> call{"open", "-a", app.string()};
    for (const RenderedFile& file : sent) call.push_back(file.path.string());
    return call;
  }

  HandOffResult hand_off(std::span<const RenderedFile> sent) {
    return handOffToEditor(sent, capcutOnMac(codesign, open, app));
  }

  TempDir temp;
  fs::path root, run, app, log, codesign, open;
  std::vector<RenderedFile> files;
};

TEST_F(HandOff, UntouchedFilesGoToCapCutInOneCallAfterTheSignatureCheck) {
  EXPECT_EQ(hand_off(files), HandOffResult::Accepted);
  std::vector<std::string> expected = codesign_call();
  for (const std::string& line : open_call(files)) expected.push_back(line);
  EXPECT_EQ(logged(), expected);
}

TEST_F(HandOff, OnePlatformSendsOneFile) {
  const std::span<const RenderedFile> tiktok(&files[1], 1);
  EXPECT_EQ(hand_off(tiktok), HandOffResult::Accepted);
  std::vector<std::string> expected = codesign_call();
  for (const std::string& line : open_call(tiktok)) expected.push_back(line);
  EXPECT_EQ(logged(), expected);
}

TEST_F(HandOff, AChangedOrMovedFileSendsNothing) {
  using Change = std::function<void(const fs::path& row_root, const fs::path& row_run, const fs::path& x)>;
  const std::vector<std::pair<const char*, Change>> rows = {
      {"identical copy with a new inode",
       [](const fs::path& row_root, const fs::path&, const fs::path& x) {
         fs::copy_file(x, row_root / "copy.mp4");
         set_modified(row_root / "copy.mp4", 1'700'000'000, 123'456'789);
         fs::rename(row_root / "copy.mp4", x);
       }},
      {"touched by one nanosecond",
       [](const fs::path&, const fs::path&, const fs::path& x) { set_modified(x, 1'700'000'000, 123'456'790); }},
      {"grown in place with its time put back",
       [](const fs::path&, const fs::path&, const fs::path& x) {
         ASSERT_TRUE(write_file(x, "bytes of X, and more"));
         set_modified(x, 1'700'000'000, 123'456'789);
       }},
      {"run folder moved",
       [](const fs::path& row_root, const fs::path& row_run, const fs::path&) {
         fs::rename(row_run, row_root / "Moved");
       }},
      {"symbolic link to a valid file",
       [](const fs::path& row_root, const fs::path&, const fs::path& x) {
         fs::rename(x, row_root / "elsewhere.mp4");
         fs::create_symlink(row_root / "elsewhere.mp4", x);
       }},
      {"removed", [](const fs::path&, const fs::path&, const fs::path& x) { fs::remove(x); }},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [name, change] = rows[i];
    const fs::path row_root = root / ("row-" + std::to_string(i));
    const fs::path row_run = row_root / "Kadrel-2";
    const std::vector<RenderedFile> drafts = make_drafts(row_run);
    ASSERT_EQ(drafts.size(), PLATFORMS.size()) << name;
    change(row_root, row_run, drafts[4].path);
    fs::remove(log);
    EXPECT_EQ(hand_off(drafts), HandOffResult::FilesChanged) << name;
    EXPECT_EQ(logged(), codesign_call()) << name;
  }
}

TEST_F(HandOff, AnEmptySelectionStillChecksTheSignature) {
  EXPECT_EQ(hand_off({}), HandOffResult::FilesChanged);
  EXPECT_EQ(logged(), codesign_call());
}

TEST_F(HandOff, AnUnverifiedCapCutOrAFailedOpenMeansManualImport) {
  struct Row {
    const char* name;
    fs::path codesign, open;
    bool codesign_ran, open_ran;
  };
  const std::vector<Row> rows = {
      {"codesign refuses", fake_tool("codesign", 1), open, true, false},
      {"codesign missing", root / "bin" / "no-codesign", open, false, false},
      {"open fails", codesign, fake_tool("open", 1), true, true},
      {"open missing", codesign, root / "bin" / "no-open", true, false},
  };
  for (const Row& row : rows) {
    fs::remove(log);
    EXPECT_EQ(handOffToEditor(files, capcutOnMac(row.codesign, row.open, app)), HandOffResult::ManualImport)
        << row.name;
    std::vector<std::string> expected;
    if (row.codesign_ran) expected = codesign_call();
    if (row.open_ran)
      for (const std::string& line : open_call(files)) expected.push_back(line);
    EXPECT_EQ(logged(), expected) << row.name;
  }
}

TEST_F(HandOff, WithoutTheMacToolsFileChecksStillDecide) {
  const fs::path missing = root / "usr" / "bin";
  const EditorHandOff tools = capcutOnMac(missing / "codesign", missing / "open", app);
  EXPECT_EQ(handOffToEditor(files, tools), HandOffResult::ManualImport);
  set_modified(files[0].path, 1'700'000'001, 0);
  EXPECT_EQ(handOffToEditor(files, tools), HandOffResult::FilesChanged);
}

// The Linux hand-off: dpkg's check of Shotcut's files, then Shotcut itself, left running.
class LinuxHandOff : public HandOff {
 protected:
  // A fake dpkg that logs its arguments, prints `report` and exits with `status`.
  fs::path fake_dpkg(const std::string& name, const std::string& report, int status) {
    return write_script(root / "bin", name,
                        "printf '%s\\n' dpkg \"$@\" >> '" + log.string() + "'\nprintf '" + report + "'\nexit " +
                            std::to_string(status) + "\n");
  }
  // A fake editor that logs its arguments and its process id, then stays as a sleeping process.
  fs::path fake_editor() {
    return write_script(root / "bin", "shotcut",
                        "printf '%s\\n' shotcut \"$@\" >> '" + log.string() + "'\necho $$ > '" +
                            (root / "editor.pid").string() + "'\nexec sleep 30\n");
  }
  std::vector<std::string> dpkg_call() { return {"dpkg", "--verify", "shotcut"}; }
  // Shotcut at `shotcut`, dpkg as given; no desktop handler to fall back on.
  EditorHandOff linux_tools(const fs::path& dpkg, const fs::path& shotcut) {
    LinuxEditorTools tools;
    tools.dpkg = dpkg;
    tools.shotcut = shotcut;
    tools.gio = root / "bin" / "no-gio";
    return shotcutOnLinux(tools);
  }
};

TEST_F(LinuxHandOff, AVerifiedShotcutGetsTheFilesAsADetachedProcessWithOnlyTheStandardStreams) {
  // A descriptor that a careless spawn would hand down.
  const int stray = ::open(log.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(stray, 3);
  const std::span<const RenderedFile> two(&files[1], 2);
  EXPECT_EQ(handOffToEditor(two, linux_tools(fake_dpkg("dpkg", "", 0), fake_editor())), HandOffResult::Accepted);
  ::close(stray);

  // Accepted comes back at once; the editor keeps running on its own.
  std::string pid_text;
  for (int i = 0; i < 200 && (pid_text = read_file(root / "editor.pid")).empty(); ++i) ::usleep(20'000);
  ASSERT_FALSE(pid_text.empty()) << "the editor did not start";
  const pid_t pid = std::stoi(pid_text);
  std::string stat;
  for (int i = 0; i < 200; ++i) {
    stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.find("(sleep)") != std::string::npos) break;
    ::usleep(20'000);
  }
  std::vector<std::string> descriptors;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    descriptors.push_back(entry.path().filename().string());
  std::sort(descriptors.begin(), descriptors.end());
  // Fields after the command: state, parent, process group, session.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  long parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  ::kill(pid, SIGTERM);

  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(session, pid) << "the editor leads a session of its own";
  std::vector<std::string> expected = dpkg_call();
  expected.push_back("shotcut");
  for (const RenderedFile& file : two) expected.push_back(file.path.string());
  EXPECT_EQ(logged(), expected);
}

TEST_F(LinuxHandOff, AnUnverifiedOrMissingShotcutMeansManualImportAndChangedFilesDecideFirst) {
  struct Row {
    const char* name;
    fs::path dpkg, editor;
    bool changed_file;
    HandOffResult result;
    bool dpkg_ran;
  };
  const fs::path editor = fake_editor();
  const fs::path not_executable = root / "bin" / "shotcut-file";
  ASSERT_TRUE(write_file(not_executable, "#!/bin/sh\n"));
  const std::vector<Row> rows = {
      {"a file of the package was changed", fake_dpkg("dpkg-changed", "??5??????   /usr/bin/shotcut\\n", 0), editor,
       false, HandOffResult::ManualImport, true},
      {"not installed", fake_dpkg("dpkg-missing", "", 1), editor, false, HandOffResult::ManualImport, true},
      {"no dpkg", root / "bin" / "no-dpkg", editor, false, HandOffResult::ManualImport, false},
      {"no Shotcut and no desktop handler", fake_dpkg("dpkg-ok", "", 0), root / "bin" / "no-shotcut", false,
       HandOffResult::ManualImport, false},
      {"verified but the executable cannot start", fake_dpkg("dpkg-ok3", "", 0), not_executable, false,
       HandOffResult::ManualImport, true},
      {"a changed draft with a verified editor", fake_dpkg("dpkg-ok2", "", 0), editor, true,
       HandOffResult::FilesChanged, true},
      {"a changed draft without the editor", fake_dpkg("dpkg-missing2", "", 1), editor, true,
       HandOffResult::FilesChanged, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const fs::path row_run = root / ("linux-" + std::to_string(i)) / "Kadrel-3";
    const std::vector<RenderedFile> drafts = make_drafts(row_run);
    if (row.changed_file) set_modified(drafts[2].path, 1'700'000'002, 0);
    fs::remove(log);
    EXPECT_EQ(handOffToEditor(drafts, linux_tools(row.dpkg, row.editor)), row.result) << row.name;
    EXPECT_EQ(logged(), row.dpkg_ran ? dpkg_call() : std::vector<std::string>{}) << row.name << ": editor not started";
  }
}

// One platform goes to Shotcut as its project, which Shotcut opens as its
// timeline; one without a project as its draft; several as their drafts.
TEST_F(LinuxHandOff, OnePlatformGoesAsItsProjectAndEachAnswerSaysWhatWasSent) {
  const fs::path dpkg = fake_dpkg("dpkg", "", 0), editor = fake_editor();
  struct Row {
    const char* name;
    std::function<std::vector<RenderedFile>(std::vector<RenderedFile>)> selection;
    HandOffResult result;
    std::function<std::vector<std::string>(const std::vector<RenderedFile>&)> sent;
  };
  const auto paths = [](std::initializer_list<fs::path> list) {
    std::vector<std::string> out;
    for (const fs::path& p : list) out.push_back(p.string());
    return out;
  };
  const std::vector<Row> rows = {
      {"one platform", [](auto d) { return std::vector<RenderedFile>{d[1]}; }, HandOffResult::ProjectOpened,
       [&](const auto& d) { return paths({d[1].project->path}); }},
      {"one platform whose draft changed: the project is what goes",
       [](auto d) {
         set_modified(d[1].path, 1'700'000'009, 0);
         return std::vector<RenderedFile>{d[1]};
       },
       HandOffResult::ProjectOpened, [&](const auto& d) { return paths({d[1].project->path}); }},
      {"one platform without a project",
       [](auto d) {
         d[3].project.reset();
         return std::vector<RenderedFile>{d[3]};
       },
       HandOffResult::DraftOpened, [&](const auto& d) { return paths({d[3].path}); }},
      {"all five", [](auto d) { return d; }, HandOffResult::Accepted,
       [&](const auto& d) { return paths({d[0].path, d[1].path, d[2].path, d[3].path, d[4].path}); }},
      {"one platform whose project changed",
       [](auto d) {
         set_modified(d[1].project->path, 1'700'000'009, 0);
         return std::vector<RenderedFile>{d[1]};
       },
       HandOffResult::FilesChanged, [](const auto&) { return std::vector<std::string>{}; }},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<RenderedFile> drafts = make_drafts(root / ("sent-" + std::to_string(i)) / "Kadrel-4");
    const std::vector<RenderedFile> selection = rows[i].selection(drafts);
    fs::remove(log);
    fs::remove(root / "editor.pid");
    EXPECT_EQ(handOffToEditor(selection, linux_tools(dpkg, editor)), rows[i].result) << rows[i].name;
    std::vector<std::string> expected = dpkg_call();
    const std::vector<std::string> sent = rows[i].sent(drafts);
    if (!sent.empty()) {
      expected.push_back("shotcut");
      expected.insert(expected.end(), sent.begin(), sent.end());
      // The editor is detached: wait for its own line before reading the log.
      for (int wait = 0; wait < 200 && read_file(root / "editor.pid").empty(); ++wait) ::usleep(20'000);
      ::kill(std::stoi(read_file(root / "editor.pid")), SIGTERM);
    }
    EXPECT_EQ(logged(), expected) << rows[i].name;
  }
}

// Shotcut outside /usr/bin (a Flatpak): the desktop's handler for MLT projects,
// checked as the package of its program or as its own program, then started by GIO.
TEST_F(LinuxHandOff, WithoutShotcutInPlaceTheDesktopsHandlerForMltProjectsTakesThem) {
  const fs::path applications = root / "applications";
  fs::create_directories(applications);
  const fs::path flatpak = write_script(root / "bin", "flatpak", "exit 0\n");
  ASSERT_TRUE(write_file(applications / "org.shotcut.Shotcut.desktop",
                         "[Desktop Entry]\nName=Shotcut\nExec=" + flatpak.string() +
                             " run --command=shotcut --file-forwarding org.shotcut.Shotcut @@ %F @@\n"));
  const fs::path vim = write_script(root / "bin", "vim", "exit 0\n");
  ASSERT_TRUE(write_file(applications / "vim.desktop", "[Desktop Entry]\nName=Vim\nExec=" + vim.string() + " %F\n"));
  // A fake gio: `mime` names the handler of its choice, `launch` logs what it was given.
  const auto gio = [&](const std::string& name, const std::string& entry) {
    return write_script(root / "bin", name,
                        "if [ \"$1\" = mime ]; then printf 'Default application for \"%s\": " + entry +
                            "\\n' \"$2\"; exit 0; fi\n"
                            "printf '%s\\n' gio \"$@\" >> '" + log.string() + "'\n");
  };
  const auto dpkg_query = [&](const std::string& name, const std::string& answer, int status) {
    return write_script(root / "bin", name,
                        "printf '%s\\n' dpkg-query \"$@\" >> '" + log.string() + "'\nprintf '" + answer +
                            "'\nexit " + std::to_string(status) + "\n");
  };
  const auto tools = [&](const fs::path& gio_tool, const fs::path& query, const fs::path& dpkg) {
    LinuxEditorTools linux;
    linux.dpkg = dpkg;
    linux.dpkg_query = query;
    linux.shotcut = root / "bin" / "no-shotcut";
    linux.gio = gio_tool;
    linux.application_folders = {root / "nowhere", applications};
    return shotcutOnLinux(linux);
  };
  const std::string entry = (applications / "org.shotcut.Shotcut.desktop").string();
  const fs::path owned = dpkg_query("dpkg-query", "flatpak: " + flatpak.string() + "\\n", 0);
  const fs::path unowned = dpkg_query("dpkg-query-none", "", 1);
  struct Row {
    const char* name;
    EditorHandOff editor;
    HandOffResult result;
    std::vector<std::string> log;
  };
  const std::span<const RenderedFile> tiktok(&files[1], 1);
  const std::vector<std::string> query_call{"dpkg-query", "-S", flatpak.string()};
  const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> launch{"gio", "launch", entry, files[1].project->path.string()};
  const std::vector<Row> rows = {
      {"the package of the handler's program is verified", tools(gio("gio", "org.shotcut.Shotcut.desktop"), owned,
                                                                  fake_dpkg("dpkg", "", 0)),
       HandOffResult::ProjectOpened, with(with(query_call, {"dpkg", "--verify", "flatpak"}), launch)},
      {"its package fails the check", tools(gio("gio-2", "org.shotcut.Shotcut.desktop"), owned,
                                            fake_dpkg("dpkg-bad", "??5??????   /usr/bin/flatpak\\n", 0)),
       HandOffResult::ManualImport, with(query_call, {"dpkg", "--verify", "flatpak"})},
      {"a program of no package, only its owner may change it",
       tools(gio("gio-3", "org.shotcut.Shotcut.desktop"), unowned, fake_dpkg("dpkg-3", "", 0)),
       HandOffResult::ProjectOpened, with(query_call, launch)},
      {"the handler is not Shotcut", tools(gio("gio-4", "vim.desktop"), owned, fake_dpkg("dpkg-4", "", 0)),
       HandOffResult::ManualImport, {}},
      {"no handler at all", tools(root / "bin" / "no-gio", owned, fake_dpkg("dpkg-5", "", 0)),
       HandOffResult::ManualImport, {}},
  };
  for (const Row& row : rows) {
    fs::remove(log);
    EXPECT_EQ(handOffToEditor(tiktok, row.editor), row.result) << row.name;
    EXPECT_EQ(logged(), row.log) << row.name;
  }
  // All five go to the same handler in one launch.
  fs::remove(log);
  EXPECT_EQ(handOffToEditor(files, tools(gio("gio-6", "org.shotcut.Shotcut.desktop"), unowned,
                                         fake_dpkg("dpkg-6", "", 0))),
            HandOffResult::Accepted);
  std::vector<std::string> all = with(query_call, {"gio", "launch", entry});
  for (const RenderedFile& file : files) all.push_back(file.path.string());
  EXPECT_EQ(logged(), all);
  // A program others may change is not trusted.
  fs::permissions(flatpak, fs::perms::group_write, fs::perm_options::add);
  fs::remove(log);
  EXPECT_EQ(handOffToEditor(tiktok, tools(gio("gio-7", "org.shotcut.Shotcut.desktop"), unowned,
                                          fake_dpkg("dpkg-7", "", 0))),
            HandOffResult::ManualImport);
  EXPECT_EQ(logged(), query_call);
}

TEST(HandOffText, EachResultSaysWhatHappenedInTheWordsOfItsSystem) {
  const fs::path run = "/home/someone/Drafts/Kadrel-1700000000000";
  for (const desk::System system : {desk::System::Mac, desk::System::Linux}) {
    const bool linux_system = system == desk::System::Linux;
    std::vector<std::string> messages;
    for (const HandOffResult result : {HandOffResult::FilesChanged, HandOffResult::ManualImport,
                                       HandOffResult::Accepted, HandOffResult::ProjectOpened,
                                       HandOffResult::DraftOpened}) {
      const HandOffAlertText text = handOffAlertText(result, run, system);
      EXPECT_FALSE(text.message.empty());
      EXPECT_FALSE(text.informative.empty());
      EXPECT_EQ(text.informative.find("{folder}"), std::string::npos);
      if (linux_system) {
        for (const char* mac_word : {"macOS", "CapCut", "Finder", "Applications", "\u2318"}) {
          EXPECT_EQ(text.message.find(mac_word), std::string::npos) << mac_word;
          EXPECT_EQ(text.informative.find(mac_word), std::string::npos) << mac_word;
        }
      }
      messages.push_back(text.message);
    }
    std::sort(messages.begin(), messages.end());
    // CapCut takes drafts only: its one-platform answers are its answer for drafts.
    if (linux_system)
      EXPECT_EQ(std::adjacent_find(messages.begin(), messages.end()), messages.end()) << "five different answers";
    else
      EXPECT_EQ(std::unique(messages.begin(), messages.end()) - messages.begin(), 3) << "three different answers";
  }
  // Each Linux answer says what Shotcut shows: the project's timeline, the draft in
  // the Source player, or the drafts in the playlist.
  const auto linux_text = [&](HandOffResult result) { return handOffAlertText(result, run, desk::System::Linux); };
  EXPECT_EQ(linux_text(HandOffResult::ProjectOpened).message, "Shotcut is opening the project");
  EXPECT_NE(linux_text(HandOffResult::ProjectOpened).informative.find("timeline"), std::string::npos);
  EXPECT_NE(linux_text(HandOffResult::ProjectOpened).informative.find(run.string()), std::string::npos);
  EXPECT_EQ(linux_text(HandOffResult::ProjectOpened).informative.find("playlist"), std::string::npos);
  EXPECT_NE(linux_text(HandOffResult::DraftOpened).informative.find("Source player"), std::string::npos);
  EXPECT_EQ(linux_text(HandOffResult::DraftOpened).informative.find("playlist"), std::string::npos);
  EXPECT_NE(linux_text(HandOffResult::Accepted).informative.find("playlist"), std::string::npos);
  // The manual import on Linux tells how to install the editor and where the drafts are.
  const HandOffAlertText manual = handOffAlertText(HandOffResult::ManualImport, run, desk::System::Linux);
  EXPECT_NE(manual.informative.find("sudo apt install shotcut"), std::string::npos);
  EXPECT_NE(manual.informative.find(run.string()), std::string::npos);
  EXPECT_NE(handOffAlertText(HandOffResult::Accepted, run, desk::System::Linux).message.find("Shotcut"),
            std::string::npos);
}

TEST(SystemTexts, EveryRowHasBothColumnsAndLinuxNamesNoMacThing) {
  for (const desk::SystemTextRow& row : desk::SYSTEM_TEXTS) {
    EXPECT_FALSE(row.mac.empty());
    EXPECT_FALSE(row.linux_text.empty());
    for (const char* mac_word : {"macOS", "Mac ", "CapCut", "Finder", "\u2318"})
      EXPECT_EQ(row.linux_text.find(mac_word), std::string_view::npos) << row.linux_text;
  }
  EXPECT_EQ(desk::systemText(desk::SystemText::RunFinished, desk::System::Linux),
            "Five edits ready. Review the cuts and Shotcut steps.");
  EXPECT_EQ(desk::systemText(desk::SystemText::RunFinished, desk::System::Mac),
            "Five edits ready. Review the cuts and CapCut steps.");
  EXPECT_NE(desk::systemText(desk::SystemText::CreateToolTip, desk::System::Linux).find("(Ctrl+Return)"),
            std::string_view::npos);
  EXPECT_NE(desk::systemText(desk::SystemText::CreateToolTip, desk::System::Mac).find("(\u2318Return)"),
            std::string_view::npos);
}

}  // namespace
}  // namespace kadrel
