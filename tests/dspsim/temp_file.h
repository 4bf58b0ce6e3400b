#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// A file name in the temporary folder, unique to this test run, removed again
// when the test ends. Short enough for a length-prefixed path.
class TempFile {
 public:
  TempFile() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("dspsim_" + name.substr(0, 60) + "_" + std::to_string(random()) + ".tmp");
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // `head`, then zero bytes up to `size` in all; the tail takes no disk space
  // where the file system has sparse files.
  void WriteWithZeroTail(const std::string& head, std::uintmax_t size) const {
    write(head);
    std::filesystem::resize_file(path_, size);
  }

  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};
