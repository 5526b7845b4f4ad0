#include "system/desktop_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_script;

TEST(DesktopEntry, NameAndProgramOfTheEntryGroup) {
  struct Row {
    const char* text;
    std::optional<DesktopEntry> entry;
  };
  const std::vector<Row> rows = {
      {"[Desktop Entry]\nType=Application\nName=Shotcut\nName[de]=Schnitt\nExec=shotcut %F\n",
       DesktopEntry{"Shotcut", "shotcut"}},
      // Flatpak's exported entry starts flatpak itself.
      {"[Desktop Entry]\nName=Shotcut\nExec=/usr/bin/flatpak run --branch=stable --command=shotcut "
       "--file-forwarding org.shotcut.Shotcut @@ %F @@\n",
       DesktopEntry{"Shotcut", "/usr/bin/flatpak"}},
      {"[Desktop Entry]\r\nName = Shotcut \r\nExec = \"/opt/My Apps/shot\\\"cut\" %F\r\n",
       DesktopEntry{"Shotcut", "/opt/My Apps/shot\"cut"}},
      // Only the entry group counts; an action's Exec is not the application's.
      {"# comment\n[Desktop Action New]\nExec=other --new\n[Desktop Entry]\nName=Ed\nExec=ed\n",
       DesktopEntry{"Ed", "ed"}},
      {"[Desktop Entry]\nName=No program\n", std::nullopt},
      {"[Desktop Action New]\nExec=other\n", std::nullopt},
      {"[Desktop Entry]\nExec=\n", std::nullopt},
      {"", std::nullopt},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<DesktopEntry> entry = read_desktop_entry(rows[i].text);
    ASSERT_EQ(entry.has_value(), rows[i].entry.has_value()) << "row " << i;
    if (!entry) continue;
    EXPECT_EQ(entry->name, rows[i].entry->name) << "row " << i;
    EXPECT_EQ(entry->program, rows[i].entry->program) << "row " << i;
  }
}

TEST(DesktopEntry, TheDefaultApplicationGioNamesInAnyLanguage) {
  struct Row {
    const char* output;
    std::optional<std::string> id;
  };
  const std::vector<Row> rows = {
      {"Default application for \u201capplication/vnd.mlt+xml\u201d: org.shotcut.Shotcut.desktop\n"
       "Registered applications:\n\torg.shotcut.Shotcut.desktop\n",
       "org.shotcut.Shotcut.desktop"},
      {"Standardanwendung f\u00fcr \u201eapplication/vnd.mlt+xml\u201c: shotcut.desktop\n", "shotcut.desktop"},
      {"No default applications for \u201capplication/vnd.mlt+xml\u201d\nRegistered applications:\n\tvim.desktop\n",
       std::nullopt},
      {"", std::nullopt},
      {"Default application for \u201cx\u201d: .desktop\n", std::nullopt},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(gio_default_application(rows[i].output), rows[i].id) << "row " << i;
}

TEST(DesktopEntry, ProgramsAreFoundOnThePathOrByTheirOwnPath) {
  TempDir folder;
  const fs::path bin = folder / "bin", other = folder / "other";
  const fs::path tool = write_script(bin, "tool", "exit 0\n");
  write_script(other, "tool", "exit 0\n");
  ASSERT_TRUE(write_file(bin / "plain", "not executable"));
  const std::string search = "::" + bin.string() + ":" + other.string();
  EXPECT_EQ(find_program("tool", search), tool);
  EXPECT_EQ(find_program(tool.string(), ""), tool);
  EXPECT_EQ(find_program("plain", search), std::nullopt) << "a file that cannot run";
  EXPECT_EQ(find_program("missing", search), std::nullopt);
  EXPECT_EQ(find_program((bin / "missing").string(), search), std::nullopt);
  EXPECT_EQ(find_program("", search), std::nullopt);
  EXPECT_EQ(find_program("bin", folder.path().string()), std::nullopt) << "a folder is no program";
}

// GIO as a fake that names an entry, over application folders of the test's own.
TEST(DesktopEntry, TheHandlerGioNamesIsFoundInTheFirstFolderThatHoldsIt) {
  TempDir folder;
  const fs::path first = folder / "home/applications", second = folder / "share/applications";
  ASSERT_TRUE(fs::create_directories(first) && fs::create_directories(second));
  const fs::path editor = write_script(folder / "bin", "editor", "exit 0\n");
  ASSERT_TRUE(write_file(second / "org.example.Editor.desktop",
                         "[Desktop Entry]\nName=Editor\nExec=" + editor.string() + " %F\n"));
  const std::vector<fs::path> folders{first, second};
  const auto gio = [&](const std::string& name, const std::string& output, int status) {
    return write_script(folder / "bin", name,
                        "[ \"$1 $2\" = 'mime application/x-test' ] || exit 9\nprintf '" + output + "'\nexit " +
                            std::to_string(status) + "\n");
  };
  const auto found = type_handler("application/x-test", gio("gio", "Default: org.example.Editor.desktop\\n", 0),
                                  folders);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->id, "org.example.Editor.desktop");
  EXPECT_EQ(found->desktop_file, second / "org.example.Editor.desktop");
  EXPECT_EQ(found->entry.name, "Editor");
  EXPECT_EQ(found->program, editor);

  struct Row {
    const char* name;
    fs::path gio;
    std::string error;
  };
  const fs::path none = gio("gio-none", "No default applications\\n", 0);
  const std::vector<Row> rows = {
      {"no default", none, none.string() + " names no application for application/x-test"},
      {"gio fails", gio("gio-fails", "Default: org.example.Editor.desktop\\n", 2),
       (folder / "bin/gio-fails").string() + " names no application for application/x-test"},
      {"an entry that is nowhere", gio("gio-gone", "Default: gone.desktop\\n", 0),
       "gone.desktop is in none of the folders of desktop entries"},
  };
  for (const Row& row : rows) {
    const auto missing = type_handler("application/x-test", row.gio, folders);
    ASSERT_FALSE(missing) << row.name;
    EXPECT_EQ(missing.error(), row.error) << row.name;
  }
  ASSERT_TRUE(write_file(first / "lost.desktop", "[Desktop Entry]\nName=Lost\nExec=no-such-program %F\n"));
  const auto lost = type_handler("application/x-test", gio("gio-lost", "Default: lost.desktop\\n", 0), folders);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), (first / "lost.desktop").string() + " starts no-such-program, which is not there");
  EXPECT_FALSE(type_handler("application/x-test", folder / "bin/no-gio", folders)) << "no GIO at all";
}

// The desktop's own answer on this machine: Debian's Shotcut registers for MLT projects.
TEST(DesktopEntry, ShotcutHandlesMltProjectsOnThisDesktop) {
  const auto found = type_handler("application/vnd.mlt+xml", "/usr/bin/gio", application_folders());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->entry.name, "Shotcut");
  EXPECT_EQ(found->program, fs::path("/usr/bin/shotcut"));
  EXPECT_EQ(found->desktop_file.filename(), fs::path(found->id));
}

}  // namespace
}  // namespace kadrel
