// Build-time tool: writes the 73-line language tables of R05 from the full
// 79-line tables. R05's agreement leaves out the licence paragraph (lines 68
// to 73: five lines of text and the empty line after them); every other line
// keeps its place, so lines 1 to 67 have the same roles in both sets.
//
//   derive_short_tables <output directory> <table.txt>...
//
// A table is UTF-16 little endian with a byte-order mark and CR LF after
// every line; anything else stops the build with the file's name.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFullLines = 79;
constexpr int kFirstDropped = 68;
constexpr int kLastDropped = 73;

bool derive(const std::string& inputPath, const std::string& outputPath) {
  std::ifstream input(inputPath, std::ios::binary);
  std::ostringstream read;
  read << input.rdbuf();
  if (!input || !read) return false;
  const std::string bytes = std::move(read).str();
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0) return false;

  // Split after each CR LF code-unit pair; the byte-order mark stays with line 1.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = 2; at + 4 <= bytes.size(); at += 2) {
    if (bytes.compare(at, 4, std::string("\r\0\n\0", 4)) == 0) {
      lines.push_back(bytes.substr(start, at + 4 - start));
      start = at + 4;
      at += 2;
    }
  }
  if (lines.size() != kFullLines || start != bytes.size()) return false;

  std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
  for (int n = 1; n <= kFullLines; ++n) {
    if (n >= kFirstDropped && n <= kLastDropped) continue;
    output << lines[n - 1];
  }
  return output.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: derive_short_tables <output directory> <table.txt>...\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!derive(path, directory + "/" + name)) {
      std::fprintf(stderr, "derive_short_tables: %s is not a 79-line table (UTF-16LE, BOM, CR LF)\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
