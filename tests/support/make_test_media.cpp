// The test_media fixture: makes every suite's shared clips once, before the tests.
//
//   make_test_media FOLDER
//
// FOLDER is emptied first. Exit code 1 when a clip cannot be made.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "media_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_test_media FOLDER\n", stderr);
    return 1;
  }
  const std::filesystem::path root = argv[1];
  std::error_code failed;
  std::filesystem::remove_all(root, failed);
  if (!failed) std::filesystem::create_directories(root, failed);
  if (failed) {
    std::fprintf(stderr, "make_test_media: %s: %s\n", root.c_str(), failed.message().c_str());
    return 1;
  }
  return kadrel::testing::make_shared_media(root) ? 0 : 1;
}
