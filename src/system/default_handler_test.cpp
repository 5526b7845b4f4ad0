#include "system/default_handler.h"

#include <gtest/gtest.h>

#include "system/files.h"
#include "test_support.h"

namespace kadrel {
namespace {

using testing::TempDir;
using testing::write_script;

// The opener gets the path as one absolute argument after its own, whatever the
// path's characters, and its failure is a message naming the opener and the path.
TEST(DefaultHandler, PassesOneAbsolutePathAndReportsAnOpenerThatFails) {
  TempDir folder;
  const auto record = folder / "arguments";
  const auto opener = write_script(folder.path(), "opener",
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() +
                                       "'\n[ \"$2\" != \"${2%fail}\" ] && exit 4\nexit 0\n");
  struct Case {
    std::string name;
    bool opens;
  };
  for (const Case& row : {Case{"-run folder; $(true) `x` *", true}, Case{"Kadrel-1 ขั้นตอน", true}, Case{"fail", false}}) {
    const auto path = folder / row.name;
    ASSERT_TRUE(create_folder(path)) << row.name;
    const auto opened = open_with_default_handler(path, {opener, {"open"}});
    EXPECT_EQ(opened.has_value(), row.opens) << row.name;
    EXPECT_EQ(*read_whole_file(record), "open\n" + path.string() + "\n") << row.name;
    if (!row.opens) {
      EXPECT_EQ(opened.error(), opener.string() + " found nothing to open " + path.string() + " with");
    }
  }
  EXPECT_FALSE(open_with_default_handler(folder.path(), {folder / "missing", {}})) << "no opener at all";
}

}  // namespace
}  // namespace kadrel
