// The harness without libFuzzer, for the test suite:
//   zelt-fuzz-replay PATH...             runs every input file (or directory of them) once
//   zelt-fuzz-replay --covers HEADER...  fails unless every operation declared has an id
//   zelt-fuzz-replay --write-seeds DIR   writes the seed inputs
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "seeds.h"
#include "session.h"

// The fuzz target's two entry points, called from main() here instead of by libFuzzer. The C
// linkage has to match their definitions, or the link fails.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// Compares the names found in the header text with those in the operation table. A file that
// cannot be opened reads as empty text, so finding no declaration at all counts as a failure.
int covers(int argc, char **argv) {
  std::set<std::string> named;
  for (const zfuzz::Op &op : zfuzz::operations()) named.insert(op.name);
  // Takes a name in Evg or Evr that follows white space or the start of the text and stands before
  // a parenthesis: "int EvrOpen(" gives EvrOpen.
  const std::regex decl(R"((?:^|\s)(Ev[gr][A-Za-z]+)\s*\()");
  int missing = 0, declared = 0;
  for (int i = 0; i < argc; ++i) {
    std::ifstream in(argv[i]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), decl), end; m != end; ++m) {
      ++declared;
      if (!named.count((*m)[1])) {
        std::fprintf(stderr, "no fuzzing id for %s\n", (*m)[1].str().c_str());
        ++missing;
      }
    }
  }
  std::printf("%d operations declared, %zu ids\n", declared, zfuzz::operations().size());
  return declared > 0 && missing == 0 ? 0 : 1;
}

int write_seeds(const char *dir) {
  fs::create_directories(dir);
  int n = 0;
  for (const zfuzz::Seed &s : zfuzz::seeds()) {
    std::ofstream out(fs::path(dir) / ("seed-" + s.name), std::ios::binary);
    out.write(reinterpret_cast<const char *>(s.bytes.data()),
              static_cast<std::streamsize>(s.bytes.size()));
    ++n;
  }
  std::fprintf(stderr, "%d seeds written to %s\n", n, dir);
  return 0;
}

std::vector<fs::path> inputs(char **paths, int n) {
  std::vector<fs::path> out;
  for (int i = 0; i < n; ++i) {
    // A directory is searched one level deep; any other path is taken as given.
    if (fs::is_directory(paths[i])) {
      for (const fs::directory_entry &e : fs::directory_iterator(paths[i]))
        if (e.is_regular_file()) out.push_back(e.path());
    } else {
      out.emplace_back(paths[i]);
    }
  }
  // Directory order is unspecified, so sorting makes runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  // This needs just the operation table, so it comes before initialisation. Writing seeds comes
  // after, because it runs operations.
  if (argc >= 2 && std::string(argv[1]) == "--covers") return covers(argc - 2, argv + 2);
  LLVMFuzzerInitialize(&argc, &argv);
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") return write_seeds(argv[2]);
  const std::vector<fs::path> files = inputs(argv + 1, argc - 1);
  for (const fs::path &p : files) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    // Printed before the run, so after a crash the last name shown is the input that caused it.
    std::fprintf(stderr, "%s\n", p.filename().c_str());
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  // Having no input fails, so an empty directory cannot pass as a good run.
  return files.empty() ? 1 : 0;
}
