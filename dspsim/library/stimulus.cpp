#include "dspsim/library/stimulus.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <streambuf>
#include <system_error>

namespace dspsim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::optional<double> ParseSampleLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = line.data() + line.size();
  const auto [next, error] = std::from_chars(line.data(), end, value);
  if (error != std::errc() || next != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatSample(double sample) {
  std::array<char, 64> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), sample, std::chars_format::fixed, 6);
  return {text.data(), result.ptr};
}

std::vector<double> ReadSamples(std::istream& in) {
  std::vector<double> samples;
  // One byte for the terminating zero getline writes; a longer line sets
  // failbit and ends the reading, so no line is ever held whole.
  std::array<char, kMaxStimulusLine + 1> line{};
  while (samples.size() < kMaxStimulusSamples &&
         in.getline(line.data(), static_cast<std::streamsize>(line.size()))) {
    // gcount counts the LF too when there was one; the line may hold zero
    // bytes, so its length is not taken from the terminating zero.
    std::size_t length = static_cast<std::size_t>(in.gcount());
    if (!in.eof() && length > 0) --length;
    const auto sample = ParseSampleLine({line.data(), length});
    if (!sample) break;
    samples.push_back(*sample);
  }
  return samples;
}

#ifndef _WIN32
namespace {

// Reads a file through a descriptor already open, in blocks of its own.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = ::read(fd_, block_.data(), block_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(block_.data(), block_.data(), block_.data() + n);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  int fd_;
  std::array<char, 65536> block_{};
};

}  // namespace
#endif

std::vector<double> ReadStimulusFile(const std::string& path) {
  if (path.empty()) return {};
#ifdef _WIN32
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return ReadSamples(in);
#else
  // The path comes from whoever calls the library, or a client of the board:
  // a FIFO or a device there must not hold the caller up, so the file is
  // opened without waiting and read only when it is a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat info {};
  std::vector<double> samples;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    DescriptorBuffer buffer(fd);
    std::istream in(&buffer);
    samples = ReadSamples(in);
  }
  ::close(fd);
  return samples;
#endif
}

std::vector<double> PrepareStimulus(std::vector<double> samples) {
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  if (peak == 0.0) return {1.0};
  for (double& s : samples) s /= peak;
  return samples;
}

}  // namespace dspsim
