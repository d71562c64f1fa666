/*
 * Reads expected texts from the source tree, replacing them first when the environment asks for
 * it.
 */
#include "tests/support/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {

std::filesystem::path source_dir() {
  const char* source = std::getenv("OMPAIR_SOURCE_DIR");
  return source != nullptr ? source : ".";
}

std::string golden(const std::filesystem::path& relative, const std::string& shown) {
  const std::filesystem::path path = source_dir() / "tests" / "golden" / relative;
  if (std::getenv("OMPAIR_UPDATE_GOLDEN") != nullptr) {
    // The temporary stream closes at the end of this statement, so the read below gets the new
    // text.
    std::ofstream(path, std::ios::binary) << shown;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
