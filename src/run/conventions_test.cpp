/*
 * Checks which command lines are taken as conventions and what the answers contain. The
 * command-line tests build an argv with the program's name in front and compare the result with
 * the text functions or with nothing. The text tests split an answer into lines and hold it
 * against the run settings, the build's version and the LICENSE file, so a change in one place
 * alone fails here.
 */
#include "run/conventions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "settings/run_settings.h"

namespace lumov {

namespace {

// The list is taken by value, so putting the program's name in front leaves the caller's copy as
// it was. An empty list gives argc 1.
std::optional<std::string> answerFor(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "lumov");
  return conventionalAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Conventions, OnlyTheWholeCommandLineIsAConvention) {
  EXPECT_EQ(answerFor({"--help"}), usageText());
  EXPECT_EQ(answerFor({"--version"}), versionText());

  // Everything else is the program's own command line, "--" forms included.
  const std::vector<std::vector<const char*>> ownLines = {
      {},
      {"/H"},
      {"--HELP"},
      {"--Version"},
      {"-h"},
      {"-V"},
      {"--"},
      {"--help="},
      {"--versions"},
      {"--vers"},
      {"help"},
      {" --help"},
      {"--help "},
      {"--help", "--help"},
      {"--version", "/Q1"},
      {"/Q1", "--help"},
      {"--", "--version"},
      {""},
  };
  // Near misses in case, length, blanks and number of arguments; each has to reach the program
  // unanswered.
  for (const auto& arguments : ownLines) {
    std::string shown;
    // The brackets make blanks and empty arguments visible in a failure: " --help" shows as "[
    // --help]", and an empty argument as "[]".
    for (const char* argument : arguments) shown += std::string("[") + argument + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(answerFor(arguments), std::nullopt);
  }
}

TEST(Conventions, CheckIsAskedForOnlyAsTheWholeCommandLine) {
  EXPECT_NE(usageText().find("--check"), std::string::npos);
  const std::vector<std::pair<std::vector<const char*>, bool>> lines = {
      {{"--check"}, true},         {{"--CHECK"}, false},  {{"--check", "/Q1"}, false},
      {{"/Q1", "--check"}, false}, {{"--check="}, false}, {{}, false},
  };
  for (const auto& [arguments, asks] : lines) {
    std::vector<const char*> argv = arguments;
    argv.insert(argv.begin(), "lumov");
    EXPECT_EQ(asksForCheck(static_cast<int>(argv.size()), argv.data()), asks)
        << (arguments.empty() ? "" : arguments[0]);
    // "--check" itself must not be answered as a text either, or the check would never be reached
    // by a caller that asks for texts first.
    EXPECT_EQ(answerFor(arguments), std::nullopt);
  }
}

// getline drops the line feed and yields no empty line after a final one, so a text of five ended
// lines gives five strings. A carriage return would stay in its line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Ties three places together: the settings' default text, programVersion and the build's
// LUMOV_PROJECT_VERSION. That macro has to be a string literal, as it is joined to "lumov " by the
// preprocessor's neighbouring-literal rule.
TEST(Conventions, VersionIsTheTitleScreensAndThePackagesVersion) {
  EXPECT_EQ(" v" + programVersion(), RunSettings{}.versionText);
  EXPECT_EQ(linesOf(versionText()).at(0), "lumov " LUMOV_PROJECT_VERSION);
}

// The name and version, then the copyright of LICENSE, then the licence, then
// that it is free software without warranty.
TEST(Conventions, VersionTextNamesCopyrightAndLicence) {
  std::ifstream licenceFile(LUMOV_SOURCE_DIR "/LICENSE");
  ASSERT_TRUE(licenceFile);
  const std::vector<std::string> licence = linesOf(
      std::string(std::istreambuf_iterator<char>(licenceFile), std::istreambuf_iterator<char>()));
  ASSERT_GE(licence.size(), 3u);
  ASSERT_EQ(licence[0], "MIT License");
  std::string copyright = licence[2];
  ASSERT_EQ(copyright.rfind("Copyright (c) ", 0), 0u) << copyright;
  copyright.replace(0, 13, "Copyright (C)");

  const std::string text = versionText();
  const std::vector<std::string> lines = linesOf(text);
  // Fatal as well: lines[1] to lines[4] are read next.
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[1], copyright);
  EXPECT_EQ(lines[2].rfind("License MIT: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[3].find("free software"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("NO WARRANTY"), std::string::npos) << lines[4];
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    // Printable ASCII only: a tab, a carriage return or a byte of a UTF-8 character fails.
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
  }
  EXPECT_EQ(text.back(), '\n');
}

TEST(Conventions, UsageNamesSwitchesEnvironmentAndManual) {
  // The items are looked for as loose pieces, so the text may be reworded as long as each switch,
  // variable and pointer is still named.
  const std::string usage = usageText();
  for (const char* item :
       {"Usage: lumov", "/Q", "/H", "--help", "--version", "GTPATH", "LUMOV_DRIVE_X", "NO_COLOR",
        "TERM", "LUMOV_SCREEN_LOG", "man lumov", "CR LF, CR or LF", "standard error",
        "(NAME = HOST PATH)", "Reporting a problem"}) {
    EXPECT_NE(usage.find(item), std::string::npos) << item;
  }
  EXPECT_EQ(usage.find('@'), std::string::npos) << "an address: the README says how to report";
  // Plain ASCII lines that fit a terminal of 80 columns.
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace

}  // namespace lumov
