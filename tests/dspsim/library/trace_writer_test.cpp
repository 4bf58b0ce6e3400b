/*
 * Checks that a trace writer appends lines to its file as they are written, and that a missing or
 * unusable path makes writing a no-op instead of an error.
 */
#include "dspsim/library/trace_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/dspsim/temp_file.h"

namespace dspsim {
namespace {

TEST(DspsimTraceWriterTest, EachLineIsInTheFileAtOnce) {
  TempFile file;
  TraceWriter writer(file.path().string());
  ASSERT_TRUE(writer.enabled());

  writer.write("1.000\tVX_Close\n");
  // The writer is still open here, so a line held back in a buffer until it closes would fail
  // this.
  EXPECT_EQ(file.Read(), "1.000\tVX_Close\n");
  writer.write("2.000\tVX_DLLVer\n");
  EXPECT_EQ(file.Read(), "1.000\tVX_Close\n2.000\tVX_DLLVer\n");
}

TEST(DspsimTraceWriterTest, AppendsToAnExistingFile) {
  TempFile file;
  std::ofstream(file.path(), std::ios::binary) << "earlier\n";
  TraceWriter writer(file.path().string());
  writer.write("later\n");
  EXPECT_EQ(file.Read(), "earlier\nlater\n");
}

TEST(DspsimTraceWriterTest, EmptyPathTracesNothing) {
  TraceWriter writer("");
  EXPECT_FALSE(writer.enabled());
  writer.write("ignored\n");
}

TEST(DspsimTraceWriterTest, UnwritablePathIsIgnored) {
  TempFile folder;
  const auto path = folder.path() / "missing" / "trace.txt";
  TraceWriter writer(path.string());
  writer.write("lost\n");
  // The second write checks that a failed first one leaves the writer usable.
  writer.write("lost\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace dspsim
