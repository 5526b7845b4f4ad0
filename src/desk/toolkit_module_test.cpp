#include "desk/toolkit_module.h"

#include <gtest/gtest.h>

namespace kadrel::desk {
namespace {

TEST(DesktopModule, TheInstalledFolderComesFirstThenBesideTheProgram) {
  struct Row {
    const char* program;
    const char* module_folder;
    std::vector<std::filesystem::path> expected;
  };
  const Row rows[] = {
      {"/usr/bin/kadrel", "../lib/kadrel", {"/usr/lib/kadrel/kadrel-desktop.so", "/usr/bin/kadrel-desktop.so"}},
      {"/usr/bin/kadrel",
       "../lib/x86_64-linux-gnu/kadrel",
       {"/usr/lib/x86_64-linux-gnu/kadrel/kadrel-desktop.so", "/usr/bin/kadrel-desktop.so"}},
      // A tree moved elsewhere after installing: found from wherever the program now is.
      {"/home/me/apps/kadrel/bin/kadrel",
       "../lib/kadrel",
       {"/home/me/apps/kadrel/lib/kadrel/kadrel-desktop.so", "/home/me/apps/kadrel/bin/kadrel-desktop.so"}},
      // The build tree: nothing under ../lib, the module beside the program.
      {"/src/build/src/cli/kadrel",
       "../lib/kadrel",
       {"/src/build/src/lib/kadrel/kadrel-desktop.so", "/src/build/src/cli/kadrel-desktop.so"}},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(desktopModuleCandidates(rows[i].program, rows[i].module_folder, "kadrel-desktop.so"), rows[i].expected)
        << "row " << i;
}

}  // namespace
}  // namespace kadrel::desk
