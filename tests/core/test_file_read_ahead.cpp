#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/UException.h"
#include "core/UFileReadAhead.h"
#include "core/UFileUtils.h"
#include "support/TestSupport.h"

using vktest::RandomBytes;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

// What a plain read of the file gives: its bytes, or the message it raises.
std::string PlainRead(const std::string& file, int64_t maxSize) {
  std::string data;
  try {
    ReadRegularFileBytes(file, data, maxSize, "the limit");
  } catch (const Exception& e) {
    return std::string("error: ") + e.what();
  }
  return data;
}

}  // namespace

// Files come out in order, each as a plain read gives it, whatever fails between them; a
// file of the budget's size is left to the caller and files passed over are let go. The
// budget and slot count are small, so the reader waits for room and reuses storage.
TEST(FileReadAhead, GivesEachFileAsAPlainReadInOrder) {
  TempDir dir;
  constexpr int64_t kBudget = 64 << 10, kMax = 200 << 10;
  std::vector<std::string> files;
  for (int i = 0; i < 200; ++i) {
    const std::string file = (dir / ("f" + std::to_string(i))).string();
    files.push_back(file);
    if (i == 50) continue;  // missing
    if (i == 100) {
      std::filesystem::create_directory(file);
    } else {
      size_t size = i % 7 == 0 ? 0 : static_cast<size_t>(i * 131 % 20000);
      if (i == 150) size = kBudget;  // left to the caller
      if (i == 170) size = kMax + 1;  // over the limit: refused before a byte is read
      if (i == 180) size = kBudget - 1;  // alone fills the budget
      WriteFile(file, RandomBytes(size, static_cast<unsigned>(i)));
    }
  }
  TFileReadAhead ahead(files, files.size(), kMax, "the limit", kBudget, 4);
  std::string data = "untouched";
  for (size_t i = 0; i < files.size(); ++i) {
    if (i >= 120 && i < 130) continue;  // passed over
    SCOPED_TRACE(files[i]);
    const std::string before = data;
    std::string got;
    bool taken = false;
    try {
      taken = ahead.Take(i, data);
      got = taken ? data : "left";
    } catch (const Exception& e) {
      got = std::string("error: ") + e.what();
    }
    // Compared as a whole: the bytes would flood the output.
    EXPECT_TRUE(got == (i == 150 ? "left" : PlainRead(files[i], kMax))) << got.substr(0, 80);
    if (!taken) {
      EXPECT_EQ(data, before) << "a file not taken changed the caller's bytes";
    }
  }
  EXPECT_FALSE(ahead.Take(files.size(), data));
}

// The reader may be waiting for room, or reading, when the caller stops taking.
TEST(FileReadAhead, StopsWhereverTheCallerLetsItGo) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 50; ++i) {
    files.push_back((dir / std::to_string(i)).string());
    WriteFile(files.back(), RandomBytes(1000, static_cast<unsigned>(i)));
  }
  for (size_t taken : {size_t{0}, size_t{1}, size_t{49}}) {
    TFileReadAhead ahead(files, files.size(), 0, "", 4000, 2);
    std::string data;
    for (size_t i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Take(i, data));
  }
}
