// A play folder of the door's own for a benchmark: the sample data, a GENERIC.SYS whose
// port line is COM1:, and a help file of a chosen size; removed at the end.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

class PlayFolder {
 public:
  // Copies the files of `data_dir` and writes GENERIC.SYS; empty path() on failure.
  explicit PlayFolder(const std::string& data_dir);
  ~PlayFolder();
  PlayFolder(const PlayFolder&) = delete;
  PlayFolder& operator=(const PlayFolder&) = delete;
  const std::string& path() const { return path_; }

  // Writes OmPair.HLP of `bytes` bytes (numbered lines of text ending in CR LF, a line of
  // box-drawing characters now and then, a data FFh in some) and returns what the caller
  // should receive for it.
  std::string write_help_file(std::size_t bytes) const;
  // Writes `bytes` to the file `name` in the folder; its path.
  std::string write_file(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace bench
