#include "run/conventions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "settings/run_settings.h"

namespace lumov {

namespace {

std::optional<std::string> answerFor(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "lumov");
  return conventionalAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Conventions, OnlyTheWholeCommandLineIsAConvention) {
  EXPECT_EQ(answerFor({"--help"}), usageText());
  EXPECT_EQ(answerFor({"--version"}), versionLine());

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
  for (const auto& arguments : ownLines) {
    std::string shown;
    for (const char* argument : arguments) shown += std::string("[") + argument + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(answerFor(arguments), std::nullopt);
  }
}

TEST(Conventions, VersionIsTheTitleScreensAndThePackagesVersion) {
  EXPECT_EQ(" v" + programVersion(), RunSettings{}.versionText);
  EXPECT_EQ(versionLine(), "lumov " LUMOV_PROJECT_VERSION "\n");
}

TEST(Conventions, UsageNamesSwitchesEnvironmentAndManual) {
  const std::string usage = usageText();
  for (const char* item : {"Usage: lumov", "/Q", "/H", "--help", "--version", "GTPATH",
                           "LUMOV_DRIVE_X", "NO_COLOR", "TERM", "LUMOV_SCREEN_LOG", "man lumov",
                           "CR LF, CR or LF", "standard error", "(NAME = HOST PATH)"}) {
    EXPECT_NE(usage.find(item), std::string::npos) << item;
  }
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
