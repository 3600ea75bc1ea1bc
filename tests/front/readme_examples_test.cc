// Keeps the README's examples true. A fenced block whose info string is
// "sh vemo-example" is a terminal session: each line that begins with "$ " is
// a command, the lines up to the next command are what it prints (standard
// output and standard error as the terminal shows them). A line "..." stands
// for any number of lines. A command without lines after it must print
// nothing. A block "text vemo-file NAME" holds a file that the next session
// finds in its directory.
//
// Every session gets a fresh directory holding the sample disk as sample.trd,
// the same disk as an AnaDisk dump with interleave 2:1 as sample.ana, and
// damaged.ana, an AnaDisk dump of it with one bad sector header on track 1;
// also its live files as archive.scl, the screen as the Hobeta file screen.$C
// and cut.scl, the archive cut short inside the screen; and the disk as
// sample.td0 (Teledisk, advanced compression), sample.udi and sample.dsk (EDSK).
// Each command runs in its own /bin/sh with the built vemo first on PATH and
// must exit 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr char kFence[] = "```";
constexpr char kExampleInfo[] = "sh vemo-example";
constexpr char kFileInfo[] = "text vemo-file ";
constexpr char kMarkerStem[] = "vemo-";
constexpr char kPromptMark[] = "$ ";
constexpr char kElision[] = "...";
constexpr int kCommandTimeoutSeconds = 60;

using Lines = std::vector<std::string>;

struct Command {
  int line = 0;  // README line of the "$ " line
  std::string text;
  Lines expected;
};

struct Session {
  int line = 0;  // README line of the opening fence
  std::vector<Command> commands;
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
};

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads the sessions of the README in order. Problems of the markup itself
// are returned as text, so that the test names them.
std::vector<Session> ParseReadme(const Lines& readme, std::string* fault) {
  enum class In { kText, kExample, kFile, kOther } in = In::kText;
  std::vector<Session> sessions;
  std::vector<std::pair<std::string, std::string>> pendingFiles;
  std::string fileName, fileText;
  for (std::size_t i = 0; i < readme.size(); ++i) {
    const std::string& line = readme[i];
    const int number = static_cast<int>(i) + 1;
    if (in == In::kText) {
      if (!StartsWith(line, kFence)) continue;
      std::string info = TrimRight(line.substr(sizeof kFence - 1));
      if (info == kExampleInfo) {
        in = In::kExample;
        sessions.push_back({number, {}, std::move(pendingFiles)});
        pendingFiles.clear();
      } else if (StartsWith(info, kFileInfo)) {
        in = In::kFile;
        fileName = info.substr(sizeof kFileInfo - 1);
        fileText.clear();
      } else {
        in = In::kOther;
        // A misspelt marker would leave its block unchecked without a word.
        if (info.find(kMarkerStem) != std::string::npos)
          *fault += "README.md:" + std::to_string(number) + ": unknown marker '" + info + "'\n";
      }
      continue;
    }
    if (line == kFence) {
      if (in == In::kFile) pendingFiles.emplace_back(fileName, fileText);
      in = In::kText;
      continue;
    }
    if (in == In::kFile) fileText += line + "\n";
    if (in != In::kExample) continue;
    Session& s = sessions.back();
    if (StartsWith(line, kPromptMark)) {
      s.commands.push_back({number, line.substr(sizeof kPromptMark - 1), {}});
    } else if (s.commands.empty()) {
      *fault += "README.md:" + std::to_string(number) + ": output before the first command\n";
    } else {
      s.commands.back().expected.push_back(TrimRight(line));
    }
  }
  if (in != In::kText) *fault += "README.md: a fenced block is not closed\n";
  if (!pendingFiles.empty()) *fault += "README.md: a vemo-file block is not followed by a session\n";
  return sessions;
}

// Whether the lines match the pattern, in which "..." matches any run of lines.
bool Matches(const Lines& pattern, std::size_t p, const Lines& lines, std::size_t l) {
  if (p == pattern.size()) return l == lines.size();
  if (pattern[p] == kElision) {
    for (std::size_t k = l; k <= lines.size(); ++k)
      if (Matches(pattern, p + 1, lines, k)) return true;
    return false;
  }
  return l < lines.size() && pattern[p] == lines[l] && Matches(pattern, p + 1, lines, l + 1);
}

std::string BuildDir() {
  std::string binary = kit::BinaryPath();
  return binary.substr(0, binary.rfind('/'));
}

void PrepareDirectory(const std::string& dir, const Session& s) {
  for (const char* name : {"sample.trd", "sample.ana", "damaged.ana", "archive.scl", "screen.$C", "cut.scl",
                           "sample.td0", "sample.udi", "sample.dsk"}) {
    kit::Bytes bytes = kit::ReadBytes(BuildDir() + "/" + name);
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(kit::kTrackBytes)) << name << " is not built";
    kit::WriteFile(dir + "/" + name, bytes);
  }
  for (const auto& [name, text] : s.files) kit::WriteText(dir + "/" + name, text);
}

kit::Run RunCommand(const std::string& dir, const std::string& command) {
  kit::RunOptions opt;
  opt.binary = "/bin/sh";
  opt.cwd = dir;
  opt.timeoutSeconds = kCommandTimeoutSeconds;
  std::string script = "PATH='" + BuildDir() + "':$PATH; export PATH; exec 2>&1\n" + command + "\n";
  return kit::RunVemo({"-c", script}, opt);
}

std::string Quoted(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += "  |" + l + "\n";
  return s;
}

TEST(ReadmeExamplesTest, EveryExampleRunsAndPrintsWhatTheReadmeShows) {
  Lines readme = SplitLines(kit::ReadText(std::string(VEMO_SOURCE_DIR) + "/README.md"));
  std::string fault;
  std::vector<Session> sessions = ParseReadme(readme, &fault);
  ASSERT_EQ(fault, "");
  ASSERT_FALSE(sessions.empty()) << "no ```" << kExampleInfo << " block in README.md";

  for (const Session& s : sessions) {
    EXPECT_FALSE(s.commands.empty()) << "README.md:" << s.line << ": session without commands";
    std::string dir = kit::ScratchDir();
    ASSERT_NO_FATAL_FAILURE(PrepareDirectory(dir, s));
    for (const Command& c : s.commands) {
      kit::Run r = RunCommand(dir, c.text);
      Lines actual;
      for (const auto& l : SplitLines(r.out)) actual.push_back(TrimRight(l));
      EXPECT_EQ(r.status, 0) << "README.md:" << c.line << ": $ " << c.text << "\n" << r.out;
      EXPECT_TRUE(Matches(c.expected, 0, actual, 0))
          << "README.md:" << c.line << ": $ " << c.text << "\nREADME shows:\n"
          << Quoted(c.expected) << "the command printed:\n"
          << Quoted(actual);
    }
  }
}

// The checker itself: a wrong expectation must fail, "..." must not hide a
// wrong line around it, and the markup must be read as documented.
TEST(ReadmeExamplesTest, CheckerReadsSessionsAndElisions) {
  const Lines kReadme = {
      "text",
      "```text vemo-file list.txt",
      "prog",
      "```",
      "```sh vemo-example",
      "$ echo a; echo b; echo c",
      "a",
      "...",
      "c",
      "$ true",
      "```",
      "```sh",
      "$ not a session",
      "```",
  };
  std::string fault;
  std::vector<Session> s = ParseReadme(kReadme, &fault);
  EXPECT_EQ(fault, "");
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].files.size(), 1u);
  EXPECT_EQ(s[0].files[0].first, "list.txt");
  EXPECT_EQ(s[0].files[0].second, "prog\n");
  ASSERT_EQ(s[0].commands.size(), 2u);
  EXPECT_EQ(s[0].commands[0].text, "echo a; echo b; echo c");
  EXPECT_EQ(s[0].commands[0].line, 6);
  EXPECT_TRUE(s[0].commands[1].expected.empty());

  const Lines pattern = s[0].commands[0].expected;
  EXPECT_TRUE(Matches(pattern, 0, {"a", "c"}, 0));
  EXPECT_TRUE(Matches(pattern, 0, {"a", "x", "y", "c"}, 0));
  EXPECT_FALSE(Matches(pattern, 0, {"a", "x"}, 0));
  EXPECT_FALSE(Matches(pattern, 0, {"b", "c"}, 0));
  EXPECT_FALSE(Matches(pattern, 0, {"a", "c", "d"}, 0));
  EXPECT_FALSE(Matches({}, 0, {"unexpected"}, 0));

  std::string misspelt;
  ParseReadme({"```sh  vemo-example", "$ ls", "```"}, &misspelt);
  EXPECT_NE(misspelt.find("unknown marker"), std::string::npos) << misspelt;

  std::string unclosed;
  ParseReadme({"```sh vemo-example", "oops", "$ ls"}, &unclosed);
  EXPECT_NE(unclosed.find("output before the first command"), std::string::npos) << unclosed;
  EXPECT_NE(unclosed.find("not closed"), std::string::npos) << unclosed;
}

}  // namespace
