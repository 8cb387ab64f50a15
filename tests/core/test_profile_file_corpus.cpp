// The fuzz target's checks over its seed corpus and the shipped examples, so that every test
// run holds the reader to them, also where no fuzzer is built.
#include "fuzz/fuzz_profile_file.cpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/core/profile_file.h"
#include "tests/support/tmux_session.h"

namespace {

std::vector<std::filesystem::path> FilesIn(const std::string& relative) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(e2e::SourcePath(relative)))
    files.push_back(e.path());
  return files;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProfileFileCorpus, SeedsAndExamplesPassTheFuzzChecks) {
  std::vector<std::filesystem::path> files = FilesIn("fuzz/corpus/fuzz_profile_file");
  const std::vector<std::filesystem::path> examples = FilesIn("examples/profiles");
  ASSERT_EQ(examples.size(), 5u);
  files.insert(files.end(), examples.begin(), examples.end());
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    const std::string text = Bytes(f);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              0);
  }
  // Every shipped example is a sound profile.
  for (const auto& f : examples) {
    mon::LinkProfile p;
    mon::ProfileFileError error;
    EXPECT_TRUE(mon::ParseProfileText(Bytes(f), f.filename().string(), p, error))
        << error.Text(true);
  }
}

}  // namespace
