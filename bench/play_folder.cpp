#include "bench/play_folder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace bench {

namespace {

namespace fs = std::filesystem;

// The drop file: sysop name, the caller on COM1, 60 minutes left. The door asks the
// caller's name.
constexpr char generic_sys[] = "SYSOP\r\nCOM1:\r\n60\r\n";

// A line of box-drawing characters (code page 437) every so many lines, and a data FFh
// (doubled by telnet) in some: the caller's decoding is part of the measure.
constexpr std::size_t box_line_every = 16;
constexpr std::size_t ff_line_every = 64;

// The text of help-file line `n`, CR LF included, at most 80 columns.
std::string help_line(std::size_t n) {
  char text[96];
  if (n % box_line_every == 0) {
    std::string line(static_cast<std::size_t>(60), '\xCD');
    line.front() = '\xC9';
    line.back() = '\xBB';
    if (n % ff_line_every == 0) line[30] = '\xFF';
    return line + "\r\n";
  }
  std::snprintf(text, sizeof text,
                "%07zu Turn two squares; a pair uncovers part of the hidden word.\r\n", n);
  return text;
}

}  // namespace

PlayFolder::PlayFolder(const std::string& data_dir) {
  std::string pattern = (fs::temp_directory_path() / "ompair-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_dir, error)) {
    fs::copy_file(entry.path(), fs::path(path_) / entry.path().filename(), error);
  }
  write_file("GENERIC.SYS", generic_sys);
}

PlayFolder::~PlayFolder() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

std::string PlayFolder::write_help_file(std::size_t bytes) const {
  std::string text;
  text.reserve(bytes + 96);
  for (std::size_t n = 1; text.size() < bytes; ++n) text += help_line(n);
  text.resize(bytes);
  write_file("OmPair.HLP", text);
  // The paged display sends every byte as it is but for TAB (a blank) and Ctrl-Z (the
  // end of a piece); the file holds neither.
  return text;
}

std::string PlayFolder::write_file(const std::string& name, const std::string& bytes) const {
  const std::string path = path_ + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace bench
