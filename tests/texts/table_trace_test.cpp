// The trace lines of a table load, in order, for success and each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/trace.h"
#include "payload/payload_test_support.h"
#include "table_fixture.h"
#include "texts/languages.h"
#include "texts/table_loading.h"
#include "texts/text_lines.h"

namespace {

// Every load starts by writing this line to the trace, so each expected trace begins with it; a
// table that is not compiled in traces this line and nothing more.
constexpr const char* kLooking = "Looking for languagedata\r\n";

TEST(TableTrace, EachLoadTracesItsStepsInOrder) {
  ScratchDirectory dir;
  // The trace file exists but is empty, so startTrace can succeed here; the second test leaves it
  // out and expects startTrace to fail and no file to appear.
  writeBytes("QuorTest.txt", {});
  ASSERT_TRUE(startTrace());

  const struct {
    const char* name;
    bool (*load)();
    std::string trace;
  } cases[] = {
      {"English", [] { return loadLanguageTable(kEnglishResource); },
       std::string(kLooking) + "Languagedata found\r\n"},
      {"empty table", [] { return loadLanguageTableFrom(std::span<const uint8_t>()); },
       std::string(kLooking) + "Error on convert WideChar to Multibyte - Invalid Parameter Error-\r\n"},
      {"unknown code page",
       [] {
         // The code page goes back to 1252 straight after the load, so the cases after this one
         // load with it again.
         setCodePage(99999);
         const bool loaded = loadLanguageTable(kEnglishResource);
         setCodePage(1252);
         return loaded;
       },
       std::string(kLooking) + "Error on convert WideChar to Multibyte - Invalid Parameter Error-\r\n"},
      {"out of memory",
       [] {
         // An allocator that always returns nullptr makes the table buffer allocation fail;
         // nullptr is handed back before the next case loads.
         setTableBufferAllocator([](size_t) -> void* { return nullptr; });
         const bool loaded = loadLanguageTable(kEnglishResource);
         setTableBufferAllocator(nullptr);
         return loaded;
       },
       std::string(kLooking) + "Error on loading Text(No memory for malloc).\r\n"},
      {"table not compiled in", [] { return loadLanguageTable(999); }, kLooking},
  };
  for (const auto& c : cases) {
    // Only what this case appends is compared: the file's size before the load is the offset taken
    // by substr, so lines from earlier cases do not count.
    const size_t before = readText("QuorTest.txt").size();
    c.load();
    EXPECT_EQ(readText("QuorTest.txt").substr(before), c.trace) << c.name;
  }
}

TEST(TableTrace, NothingIsWrittenWithoutTheTraceFile) {
  ScratchDirectory dir;
  ASSERT_FALSE(startTrace());
  // With tracing off, loads still succeed or fail as they do with it on.
  EXPECT_TRUE(loadLanguageTable(kEnglishResource));
  EXPECT_FALSE(loadLanguageTableFrom(std::span<const uint8_t>()));
  setTableBufferAllocator([](size_t) -> void* { return nullptr; });
  EXPECT_FALSE(loadLanguageTable(kEnglishResource));
  setTableBufferAllocator(nullptr);
  EXPECT_FALSE(std::filesystem::exists("QuorTest.txt"));
}

}  // namespace
