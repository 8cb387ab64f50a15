// DOS names of large host directories, and a DOS-style walk over a generated tree, as the
// installer's search for an old version does it over a whole drive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace {

// Names that all crowd into one alias group, the worst case of the alias numbering.
std::vector<std::string> CrowdedNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back("library-package-" + std::to_string(10000 + i) + ".conf");
  return names;
}

void BM_AssignCrowdedNames(benchmark::State& state) {
  std::vector<std::string> names = CrowdedNames(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(host::AssignDosNames(names));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssignCrowdedNames)->Arg(100)->Arg(1000)->Arg(4000)->Complexity();

std::string MakeTree(int dirs, int filesPerDir) {
  char tmpl[] = "/tmp/dosbenchXXXXXX";
  std::string root = mkdtemp(tmpl);
  for (int d = 0; d < dirs; ++d) {
    std::string dir = root + "/Group " + std::to_string(d % 10) + "/directory-" + std::to_string(d);
    std::filesystem::create_directories(dir);
    for (int f = 0; f < filesPerDir; ++f)
      std::ofstream(dir + "/file-" + std::to_string(f) + ".dat");
  }
  return root;
}

int Walk(const std::string& dosDir) {
  int visited = 1;
  if (host::ChangeDir(dosDir) != 0) return 0;
  host::DirSearch search;
  host::SearchRec rec;
  std::vector<std::string> subs;
  for (int e = search.FindFirst(dosDir + "\\*.*", host::dos_attr::kDirectory, rec); e == 0;
       e = search.FindNext(rec)) {
    if (host::TreeWalkMayEnter(rec)) subs.push_back(rec.name);
  }
  for (const std::string& sub : subs) visited += Walk(dosDir + "\\" + sub);
  host::ChangeDir(dosDir);
  return visited;
}

void BM_WalkTree(benchmark::State& state) {
  std::string root = MakeTree(static_cast<int>(state.range(0)), 20);
  setenv("DOSDRIVE_W", root.c_str(), 1);
  host::ResetDosFiles();
  for (auto _ : state) benchmark::DoNotOptimize(Walk("W:"));
  unsetenv("DOSDRIVE_W");
  host::ResetDosFiles();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_WalkTree)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
