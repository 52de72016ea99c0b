// The manual page as it is installed and as man shows it: it names the
// directories it is installed under, and at 80 columns nothing is hyphenated,
// adjusted or cut.
//
// The install's own script (LUMOV_INSTALL_MANUAL_SCRIPT, written by the
// configuration) installs the page into the test's tree; the directories it
// installs into are those of the configuration (LUMOV_INSTALL_BINDIR, ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

const char* const sourcePage = LUMOV_SOURCE_DIR "/doc/lumov.1";

// A directory of the configuration under prefix, as the install places it.
std::string installedUnder(const std::string& prefix, const std::string& directory) {
  return directory.front() == '/' ? directory : prefix + "/" + directory;
}

// Runs a shell script in the area's folder with only these variables set.
LumovRun runScript(const TempDir& area, const std::string& script,
                   std::map<std::string, std::string> environment) {
  environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  environment["LANG"] = "C.UTF-8";
  LumovInvocation invocation;
  invocation.program = "/bin/sh";
  invocation.arguments = {"-c", script};
  invocation.environment = environment;
  return runLumov(area, invocation);
}

// The page that the install writes under prefix, read back decompressed.
std::string installPage(const TempDir& area, const std::string& prefix) {
  const std::string destination = area.at("root");
  const std::string installed =
      destination + installedUnder(prefix, LUMOV_INSTALL_MANDIR) + "/man1/lumov.1.gz";
  LumovRun run = runScript(area,
                           "\"$CMAKE\" -DCMAKE_INSTALL_PREFIX=\"$PREFIX\" "
                           "-DLUMOV_MANUAL_WORK_DIR=\"$WORK\" -P \"$SCRIPT\" >/dev/null && "
                           "gzip -dc \"$INSTALLED\"",
                           {{"CMAKE", LUMOV_CMAKE_COMMAND},
                            {"SCRIPT", LUMOV_INSTALL_MANUAL_SCRIPT},
                            {"PREFIX", prefix},
                            {"WORK", area.at("work")},
                            {"DESTDIR", destination},
                            {"INSTALLED", installed}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  return run.output;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The page's text as man shows it, at 80 columns, with man's own options.
std::string render(const TempDir& area, const std::string& page, const std::string& options) {
  area.write("page.1", page);
  LumovRun run = runScript(area, "man " + options + " -E UTF-8 -l page.1", {{"MANWIDTH", "80"}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  return run.output;
}

int codePoints(const std::string& line) {
  int count = 0;
  for (unsigned char c : line) count += (c & 0xC0) != 0x80;
  return count;
}

// Hyphens as plain '-': man shows the page's "\-" as a minus sign and a hyphen
// it adds as U+2010 where the locale allows.
std::string plainHyphens(std::string text) {
  for (const char* sign : {"\u2010", "\u2212"}) {
    for (size_t at; (at = text.find(sign)) != std::string::npos;) text.replace(at, 3, "-");
  }
  return text;
}

bool isWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Every hyphen that ends a rendered line, with the word around it
// ("disk-tool"), that the page does not hold.
std::vector<std::string> hyphensNotInThePage(const std::string& rendered, const std::string& page) {
  std::string pageText = page;
  for (size_t at; (at = pageText.find("\\-")) != std::string::npos;) pageText.replace(at, 2, "-");
  const std::vector<std::string> lines = linesOf(plainHyphens(rendered));
  std::vector<std::string> found;
  // A line that ends in a hyphen after a letter or digit was broken there.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2 || line.back() != '-' || !isWordCharacter(line[line.size() - 2])) continue;
    size_t start = line.size() - 1;
    while (start > 0 && isWordCharacter(line[start - 1])) --start;
    std::string word = line.substr(start);
    const std::string& next = lines[i + 1];
    size_t from = next.find_first_not_of(' ');
    while (from != std::string::npos && from < next.size() && isWordCharacter(next[from]))
      word += next[from++];
    if (pageText.find(word) == std::string::npos)
      found.push_back(word + "  (line " + std::to_string(i + 1) + ")");
  }
  return found;
}

// The first line where two renderings differ, with its number; "" when none.
std::string firstDifference(const std::string& text, const std::string& other) {
  const std::vector<std::string> lines = linesOf(text), otherLines = linesOf(other);
  for (size_t i = 0; i < std::max(lines.size(), otherLines.size()); ++i) {
    const std::string line = i < lines.size() ? lines[i] : "(none)";
    const std::string otherLine = i < otherLines.size() ? otherLines[i] : "(none)";
    if (line != otherLine) return std::to_string(i + 1) + ": " + line + " | " + otherLine;
  }
  return "";
}

// The texts the page keeps on one line: the first argument of a .B or .BR
// line whose words are joined by no-break spaces ("systemctl\ status"), as
// man shows them.
std::vector<std::string> unbreakableTexts(const std::string& page) {
  const std::vector<std::pair<std::string, std::string>> escapes = {
      {"\\ ", " "}, {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\&", ""}};
  std::vector<std::string> texts;
  for (const std::string& line : linesOf(page)) {
    if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
    std::string argument = line.substr(line.find(' ') + 1);
    for (size_t at = 0; at < argument.size(); ++at) {
      if (argument[at] == '\\')
        ++at;
      else if (argument[at] == ' ')
        argument.resize(at);
    }
    if (argument.find("\\ ") == std::string::npos) continue;
    for (const auto& [escape, shown] : escapes) {
      for (size_t at; (at = argument.find(escape)) != std::string::npos;)
        argument.replace(at, escape.size(), shown);
    }
    texts.push_back(argument);
  }
  return texts;
}

bool onOneLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    size_t from = line.find_first_not_of(' ');
    if (from != std::string::npos && line.substr(from) == wanted) return true;
  }
  return false;
}

bool manInstalled() {
  for (const char* directory : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    if (fs::exists(std::string(directory) + "/man")) return true;
  }
  return false;
}

const char* const prefixes[] = {"/usr", "/usr/local", "/opt/lumov"};

std::string sourceFile(const std::string& relative) {
  std::ifstream file(std::string(LUMOV_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << relative;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// No made-up address in the manual or the package: how to report a problem is
// said once, in the README, and the manual points there.
TEST(ManualPage, PointsToTheReadmeForReportingAProblem) {
  for (const char* relative : {"doc/lumov.1", "doc/copyright", "doc/changelog",
                               "packaging/package.cmake", "packaging/description"}) {
    SCOPED_TRACE(relative);
    const std::string text = sourceFile(relative);
    EXPECT_FALSE(std::regex_search(text, std::regex("[[:alnum:]._%+-]+@[[:alnum:]-]+[.]")));
    EXPECT_EQ(text.find("example."), std::string::npos);
  }
  const std::string readme = sourceFile("README.md");
  const std::string section = "\n## Reporting a problem\n";
  ASSERT_NE(readme.find(section), std::string::npos);
  EXPECT_EQ(readme.find(section), readme.rfind(section));
  for (const char* item : {"lumov --version", "LUMOV_SCREEN_LOG", "lv.cnf", "standard error"}) {
    const std::size_t start = readme.find(section);
    EXPECT_LT(readme.find(item, start), readme.find("\n## ", start + 1)) << item;
  }
  const std::string page = sourceFile("doc/lumov.1");
  const std::size_t bugs = page.find("\n.SH BUGS\n");
  ASSERT_NE(bugs, std::string::npos);
  const std::size_t pointer = page.find("\\(lqReporting a problem\\(rq", bugs);
  EXPECT_LT(pointer, page.find("\n.SH ", bugs + 1));
  EXPECT_NE(page.find("README.md.gz", pointer), std::string::npos);
}

TEST(ManualPage, InstallNamesTheDirectoriesItInstallsUnder) {
  const std::string source = readFile(sourcePage);
  for (const std::string prefix : prefixes) {
    SCOPED_TRACE(prefix);
    TempDir area;
    const std::string page = installPage(area, prefix);

    // The two definitions hold the installed directories; nothing else changes.
    const std::string bindir = installedUnder(prefix, LUMOV_INSTALL_BINDIR);
    const std::string docdir = installedUnder(prefix, LUMOV_INSTALL_DOCDIR);
    const std::map<std::string, std::string> definitions = {{".ds lumov-bindir ", bindir},
                                                            {".ds lumov-docdir ", docdir}};
    std::vector<std::string> expected = linesOf(source);
    int replaced = 0;
    for (std::string& line : expected) {
      for (const auto& [definition, value] : definitions) {
        if (line.rfind(definition, 0) == 0) line = definition + value, ++replaced;
      }
    }
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(linesOf(page), expected);
  }
}

std::string trimmedLeft(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : line.substr(start);
}

// The lines of the page's examples as shown: \e a backslash, \- a minus.
std::set<std::string> literalLines(const std::string& page) {
  std::set<std::string> shown;
  bool inExample = false;
  for (const std::string& line : linesOf(page)) {
    if (line == ".EX") inExample = true;
    if (line == ".EE") inExample = false;
    if (!inExample || line.empty() || line[0] == '.') continue;
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'e' || line[i + 1] == '-')) {
        text += line[i + 1] == 'e' ? '\\' : '-';
        ++i;
      } else {
        text += line[i];
      }
    }
    shown.insert(trimmedLeft(text));
  }
  return shown;
}

TEST(ManualPage, ShownAt80ColumnsWithoutHyphenationAdjustmentOrCutPaths) {
  if (!manInstalled()) GTEST_SKIP() << "no man on this machine";
  struct Variant {
    std::string name;
    std::string page;
    std::string bindir, docdir;  // "": the page as it is in the source tree
  };
  std::vector<Variant> variants = {{"the source page", readFile(sourcePage), "", ""}};
  for (const std::string prefix : {"/usr", "/usr/local"}) {
    TempDir area;
    variants.push_back({"installed under " + prefix, installPage(area, prefix),
                        installedUnder(prefix, LUMOV_INSTALL_BINDIR),
                        installedUnder(prefix, LUMOV_INSTALL_DOCDIR)});
  }

  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    TempDir area;
    const std::string shown = plainHyphens(render(area, variant.page, ""));
    const std::vector<std::string> lines = linesOf(shown);
    ASSERT_GT(lines.size(), 500u);

    // Only a line of an example, which holds program output as it is, may be
    // wider.
    const std::set<std::string> literal = literalLines(variant.page);
    for (const std::string& line : lines) {
      if (codePoints(line) > 80) {
        EXPECT_TRUE(literal.count(trimmedLeft(line))) << line;
      }
    }
    EXPECT_EQ(hyphensNotInThePage(shown, variant.page), std::vector<std::string>{});
    const std::vector<std::string> unbreakable = unbreakableTexts(variant.page);
    EXPECT_GE(unbreakable.size(), 5u);
    for (const std::string& text : unbreakable) EXPECT_TRUE(onOneLine(lines, text)) << text;
    // man's own switches for no hyphenation and no justification change nothing.
    EXPECT_EQ(firstDifference(plainHyphens(render(area, variant.page, "--nh --nj")), shown), "");

    if (variant.bindir.empty()) continue;
    // Every path of the program or its documents is under the installed
    // directories, and the examples show each one whole on its line.
    EXPECT_EQ(occurrences(shown, "/bin/lumov"), occurrences(shown, variant.bindir + "/lumov"));
    EXPECT_EQ(occurrences(shown, "/share/doc/lumov"), occurrences(shown, variant.docdir));
    for (const std::string& wanted : std::vector<std::string>{
             variant.docdir, variant.docdir + "/examples/area",
             "$ cp -R " + variant.docdir + "/examples/area /tmp/area",
             "LUMOV=" + variant.bindir + "/lumov",
             "30 4 * * * $LUMOV >/dev/null || echo status $?; cat $LOG 2>/dev/null",
             "ExecStart=" + variant.bindir + "/lumov"}) {
      EXPECT_TRUE(hasLine(lines, wanted)) << wanted;
    }
  }
}

}  // namespace

}  // namespace lumov
