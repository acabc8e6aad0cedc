/*
 * Runs the IndoorLog macros and scope objects and compares the lines they print, or the statistics
 * they keep, with expected values. The fixture switches logging on, its capture member collects
 * the output, and each test asserts the number of lines before it reads one by index. Texts with
 * known fields are compared exactly, while shaped() covers those with durations or line numbers
 * that vary. The logging switch and mDepth are static, so the fixture restores the first, and
 * tests expect the second back at zero once their scopes have closed.
 */
#include "IndoorLog.h"

#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"

namespace {

// The letter e and the signs let a duration printed in exponent form, such as 1.5e-05, count as
// one run.
bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '-' || c == '+';
}

// Whether text has the shape of pattern, where each '#' stands for a run of
// one or more characters of a printed number (durations, line numbers).
bool hasShape(const char* text, const char* pattern) {
  if (*pattern == '\0') return *text == '\0';
  // If text ends first, its terminator differs from the pattern character, so the recursion stops
  // before reading past the end.
  if (*pattern != '#') return *text == *pattern && hasShape(text + 1, pattern + 1);
  // Tries the shortest run first and lengthens it until the rest fits, since a run may also
  // contain characters the pattern names next. For "12-" and "#-", the run "1" fails because '2'
  // follows, then "12" leaves "-" to match. An empty run is not accepted.
  for (const char* t = text; isNumberChar(*t); ++t) {
    if (hasShape(t + 1, pattern + 1)) return true;
  }
  return false;
}

::testing::AssertionResult shaped(const std::string& text, const std::string& pattern) {
  if (hasShape(text.c_str(), pattern.c_str())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << text << "\" does not have the shape \"" << pattern << "\"";
}

// Only 'd' is special in the mask; other characters must appear as they are. "dd:dd" accepts
// "09:05" but neither "9:05" nor "09-05". The size check comes first because the loop indexes both
// strings.
bool digitsAt(const std::string& text, const std::string& mask) {
  if (text.size() != mask.size()) return false;
  for (size_t i = 0; i < mask.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (mask[i] == 'd' ? !digit : text[i] != mask[i]) return false;
  }
  return true;
}

// Switches logging on (or off) for one test and restores it afterwards.
class IndoorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before it is overwritten, so TearDown can put it back even when the test itself has
    // switched logging off.
    mSaved = IndoorLog::getDebug();
    IndoorLog::setDebug(true);
  }
  void TearDown() override { IndoorLog::setDebug(mSaved); }

  const imtest::LogLine& line(size_t i) const { return capture.lines().at(i); }
  // Builds the tail the logging macros add to a message: suffix(40, "f") gives "
  // (IndoorLog.test.cpp:40)[f] " and the build stamp. The file name is fixed text, so renaming
  // this file means changing it here and in the shaped() patterns.
  std::string suffix(int lineNo, const char* func) const {
    return " (IndoorLog.test.cpp:" + std::to_string(lineNo) + ")[" + func + "] " +
           IndoorLog::compileTime();
  }

  imtest::LogCapture capture;
  bool mSaved = false;
};

void tracedLeaf() { IMLOG_TRACE("leaf"); }

void tracedParent() {
  IMLOG_TRACE("parent");
  tracedLeaf();
}

int countedRuns(IndoorLogStat** record) {
  // The macro leaves the variable imLogTraceStat_ in this scope. Its address stays usable after
  // the return because the record outlives the call.
  IMLOG_TRACE_STAT("counted");
  *record = &imLogTraceStat_;
  return 0;
}

}  // namespace

TEST_F(IndoorLogTest, PrintOnlyWhileSwitchedOn) {
  IndoorLog::macro_log_print(ANDROID_LOG_DEBUG, "IndoorLog", "#######floorIndex:%d", 3);
  IndoorLog::setDebug(false);
  EXPECT_FALSE(IndoorLog::getDebug());
  IndoorLog::macro_log_print(ANDROID_LOG_DEBUG, "IndoorLog", "hidden");
  ASSERT_EQ(capture.lines().size(), 1u);
  // Unlike the macros, macro_log_print adds no location or stamp, so the message is just the
  // formatted text.
  EXPECT_EQ(line(0).message, "#######floorIndex:3");
  EXPECT_EQ(line(0).tag, "IndoorLog");
}

TEST_F(IndoorLogTest, MacroLineShapes) {
  int width = 0;
  void* mDataManager = nullptr;
  (void)mDataManager;
  // clang-format off
  const int first = __LINE__ + 1;
  IMLOGD("#######floorIndex:%d", 4);
  IMLOGE("bad %s", "blob");
  IMLOG_MSG("dealloc");
  IMLOG_CHECK(width>0);
  IMLOG_NULL(mDataManager);
  // clang-format on
  const char* fn = "TestBody";
  ASSERT_EQ(capture.lines().size(), 5u);
  // The macro calls sit on consecutive lines, so each expected number is first plus the position
  // of the call. A line inserted among them, even a comment, shifts the numbers and fails these
  // checks.
  EXPECT_EQ(line(0).message, "#######floorIndex:4" + suffix(first, fn));
  EXPECT_EQ(line(0).priority, ANDROID_LOG_DEBUG);
  EXPECT_EQ(line(1).message, "bad blob" + suffix(first + 1, fn));
  EXPECT_EQ(line(1).priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(line(2).message, "\"dealloc\"=dealloc" + suffix(first + 2, fn));
  // The macro prints its argument as written in the source, so width>0 must keep its missing
  // spaces. The 0 after the equals sign is the value of that comparison.
  EXPECT_EQ(line(3).message, "width>0=0" + suffix(first + 3, fn));
  EXPECT_EQ(line(4).message, "mDataManager==NULL" + suffix(first + 4, fn));
  for (const imtest::LogLine& l : capture.lines()) EXPECT_EQ(l.tag, "IndoorLog");
}

TEST_F(IndoorLogTest, PrintAtUsesGivenLocationAndKeepsLongLines) {
  IndoorLog::printAt(ANDROID_LOG_DEBUG, "core/src/Render3DJni.cpp", 812, "JniDrawFrame", "fps:%d",
                     60);
  // Any length limit below 3000 plus the suffix would cut the location off the end and fail the
  // last check.
  std::string longText(3000, 'x');
  IndoorLog::printAt(ANDROID_LOG_DEBUG, "a.cpp", 1, "f", "%s", longText.c_str());
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(line(0).message,
            std::string("fps:60 (Render3DJni.cpp:812)[JniDrawFrame] ") + IndoorLog::compileTime());
  EXPECT_EQ(line(1).message, longText + " (a.cpp:1)[f] " + IndoorLog::compileTime());
}

TEST_F(IndoorLogTest, NestedScopesIndentByDepth) {
  // The expected indents assume a start at depth zero; a scope left open elsewhere would push each
  // line to the right.
  ASSERT_EQ(IndoorLog::mDepth, 0);
  tracedParent();
  EXPECT_EQ(IndoorLog::mDepth, 0);
  ASSERT_EQ(capture.lines().size(), 4u);
  const std::string stamp = IndoorLog::compileTime();
  EXPECT_TRUE(shaped(line(0).message, "-> at (IndoorLog.test.cpp:#)[parent] " + stamp));
  EXPECT_TRUE(shaped(line(1).message, " -> at (IndoorLog.test.cpp:#)[leaf] " + stamp));
  EXPECT_TRUE(shaped(line(2).message, " <- at (IndoorLog.test.cpp:#)[leaf]\t# " + stamp));
  EXPECT_TRUE(shaped(line(3).message, "<- at (IndoorLog.test.cpp:#)[parent]\t# " + stamp));
}

TEST_F(IndoorLogTest, ScopeFieldsAppearInEntryAndExit) {
  {
    IndoorLog scope("/x/y/Feature.cpp", 42, "build", "int build(int)", nullptr);
    EXPECT_EQ(IndoorLog::mDepth, 1);
  }
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(line(0).message,
            std::string("-> at (Feature.cpp:42)[build]int build(int) ") + IndoorLog::compileTime());
  // Tests only that the line starts with this text, because a duration that differs from run to
  // run follows the tab.
  EXPECT_EQ(line(1).message.rfind("<- at (Feature.cpp:42)[build]int build(int)\t", 0), 0u);
}

TEST_F(IndoorLogTest, StatisticsExitLine) {
  // A record of this run alone, so a repeated run counts from one again.
  IndoorLogStat stat = {};
  { IndoorLog scope("S.cpp", 7, "run", "sig", &stat); }
  ASSERT_EQ(capture.lines().size(), 2u);
  // With a record the exit line takes another form. The literal 1 is the run count, which is why
  // the record has to be fresh.
  EXPECT_TRUE(shaped(line(1).message, "<- Time\t# #\t1 #\tsig  at (S.cpp:7)[run] " +
                                          std::string(IndoorLog::compileTime())));
  EXPECT_EQ(stat.mCount, 1);
  EXPECT_GT(stat.mFirstStart, 0.0);
  // Exact equality of doubles holds only if a first run stores one clock reading in both fields.
  EXPECT_EQ(stat.mFirstStart, stat.mLastStart);
  EXPECT_GE(stat.mLastEnd, stat.mLastStart);
}

TEST_F(IndoorLogTest, StatisticsCountWithLoggingOff) {
  IndoorLog::setDebug(false);
  IndoorLogStat* record = nullptr;
  countedRuns(&record);
  // The macro's record lives for the whole process: a repeated run adds to
  // what earlier runs counted.
  double first = record->mFirstStart;
  // Read after the first call, which also makes sure that mFirstStart is set. If earlier runs left
  // 3, before is 4 and the two calls below bring the count to 6.
  int before = record->mCount;
  countedRuns(&record);
  countedRuns(&record);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(record->mCount, before + 2);
  EXPECT_EQ(record->mFirstStart, first);
  EXPECT_GE(record->mLastStart, first);
  EXPECT_GE(record->mTotal, 0.0);
  {
    IMLOG_TRACE("quiet");
    EXPECT_EQ(IndoorLog::mDepth, 1);  // depth still tracks scopes
  }
  EXPECT_EQ(IndoorLog::mDepth, 0);
}

TEST_F(IndoorLogTest, StepLines) {
  IndoorLogStat stat = {};
  IndoorLogStat stepStat = {};
  {
    IndoorLog plain("P.cpp", 3, "plain", "", nullptr);
    plain.IndoorLogStep("P.cpp", 5, "plainSig", "loaded", nullptr);
    plain.IndoorLogStep("P.cpp", 6, "plainSig", "", nullptr);
  }
  {
    IndoorLog counted("C.cpp", 9, "counted", "", &stat);
    counted.IndoorLogStep("C.cpp", 10, "sig", "tessellated", &stepStat);
  }
  // Steps are printed inside their scope, one level deeper than its entry.
  ASSERT_EQ(capture.lines().size(), 7u);
  // Four lines come from plain (entry, two steps, exit) and three from counted, so index 5 is the
  // step of counted.
  const std::string stamp = IndoorLog::compileTime();
  EXPECT_TRUE(shaped(line(1).message, " <- at (P.cpp:3)[plain] loaded\t# " + stamp));
  EXPECT_TRUE(shaped(line(2).message, " <- at (P.cpp:3)[plain] plainSig:6\t# " + stamp));
  EXPECT_TRUE(shaped(line(5).message,
                     " <- TimeStep\t# #   1 #\ttessellated\tat (C.cpp:9)[counted] " + stamp));
  EXPECT_EQ(stepStat.mCount, 1);
}

TEST_F(IndoorLogTest, StepLabelIsCutTo127Characters) {
  std::string longSig(300, 's');
  {
    IndoorLog plain("P.cpp", 3, "plain", "", nullptr);
    plain.IndoorLogStep("P.cpp", 5, longSig.c_str(), "", nullptr);
  }
  ASSERT_EQ(capture.lines().size(), 3u);
  // The space and the tab pin both ends of the label, so 126 or 128 letters would not match. The
  // cut falls inside the signature.
  EXPECT_NE(line(1).message.find(" " + std::string(127, 's') + "\t"), std::string::npos);
}

// One date and time in the layout of __DATE__ and __TIME__, with the stamp expected from them.
struct StampCase {
  const char* date;
  const char* time;
  const char* stamp;
};

TEST(IndoorLogStamp, BuildStampFromPreprocessorTexts) {
  // The first case has a day padded with a space, which must become 07. The last has an unknown
  // month, which gives 00 while the other fields are still filled in.
  const StampCase cases[] = {
      {"Jan  7 2017", "09:05:03", "20170107090503"},
      {"Dec 31 1999", "23:59:58", "19991231235958"},
      {"Oct 10 2026", "00:00:00", "20261010000000"},
      {"Xyz 10 2026", "12:00:00", "20260010120000"},
  };
  for (const StampCase& c : cases) {
    // Fourteen digits and the terminator. The call passes no length, so the caller has to provide
    // the room.
    char stamp[15];
    IndoorLog::formatBuildStamp(c.date, c.time, stamp);
    EXPECT_STREQ(stamp, c.stamp) << c.date;
  }
}

TEST(IndoorLogStamp, CompileTimeIsFourteenDigits) {
  EXPECT_TRUE(digitsAt(IndoorLog::compileTime(), "dddddddddddddd"));
  EXPECT_EQ(IndoorLog::compileTime(), IndoorLog::compileTime());
}

TEST(IndoorLogHelpers, FilenameAndHexDump) {
  EXPECT_STREQ(IndoorLog::filename("a/b/c"), "c");
  EXPECT_STREQ(IndoorLog::filename("c"), "c");
  EXPECT_STREQ(IndoorLog::filename("dir/"), "");
  // The zero byte must be dumped rather than end the text, and 0xAB must not be widened to a
  // negative number. The cast is needed because braces forbid narrowing where char is signed.
  const char bytes[] = {0x00, static_cast<char>(0xAB)};
  EXPECT_TRUE(IndoorLog::toString(bytes, 2) == "00 AB ");
  EXPECT_EQ(IndoorLog::toString(bytes, 0).length(), 0u);
  EXPECT_STREQ(IndoorLog::getThreadName(), "");
}

TEST(IndoorLogHelpers, TimeStringShape) {
  EXPECT_TRUE(digitsAt(IndoorLog::getTimeString(), "dddd-dd-dd dd:dd:dd.ddd"));
  double a = IndoorLog::getTime();
  double b = IndoorLog::getTime();
  // Two quick calls may get the same clock reading, so equal values are accepted.
  EXPECT_GE(b, a);
  // Seconds counted from 1970 pass this bound, while seconds counted from system start would not.
  EXPECT_GT(a, 1.5e9);
}
