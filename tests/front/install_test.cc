// `cmake --install` of the build tree puts the program and its manual page
// where a packager expects them, and the installed page lints clean.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr int kStatusVersion = 2;  // -V: build information shown
constexpr int kInstallTimeoutSeconds = 120;

std::string DirOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Runs a command line through /bin/sh with the test's clean environment.
kit::Run Sh(const std::string& command, int timeoutSeconds = 30) {
  kit::RunOptions opt;
  opt.binary = "/bin/sh";
  opt.cwd = kit::ScratchDir();
  opt.timeoutSeconds = timeoutSeconds;
  return kit::RunVemo({"-c", command}, opt);
}

bool Installed(const std::string& tool) { return Sh("command -v " + tool).status == 0; }

bool OnCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

TEST(InstallTest, InstallsProgramAndManualPage) {
  const std::string buildDir = DirOf(kit::BinaryPath());
  const std::string prefix = kit::ScratchDir();
  kit::Run install =
      Sh("cmake --install '" + buildDir + "' --prefix '" + prefix + "'", kInstallTimeoutSeconds);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const std::string program = prefix + "/bin/vemo";
  const std::string page = prefix + "/share/man/man1/vemo.1";
  ASSERT_TRUE(kit::FileExists(program)) << install.out;
  EXPECT_EQ(access(program.c_str(), X_OK), 0) << program << " is not executable";
  ASSERT_TRUE(kit::FileExists(page))
      << page << " missing; a build tree configured before doc/vemo.1 existed needs cmake re-run\n"
      << install.out;
  EXPECT_EQ(kit::ReadText(page), kit::ReadText(std::string(VEMO_SOURCE_DIR) + "/doc/vemo.1"));

  // The installed program is the tool, not a stale copy that cannot run.
  kit::RunOptions opt;
  opt.binary = program;
  opt.cwd = kit::ScratchDir();
  kit::Run version = kit::RunVemo({"sh", "-V"}, opt);
  EXPECT_EQ(version.status, kStatusVersion);
  EXPECT_NE(version.out.find("Program VEMO was compiled at "), std::string::npos) << version.out;

  if (Installed("groff")) {
    kit::Run groff = Sh("groff -ww -man -Tutf8 '" + page + "' >/dev/null");
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "") << "groff warns about the manual page";
  }
  if (!Installed("mandoc")) {
    if (OnCi()) FAIL() << "mandoc is not installed on CI; the manual page cannot be linted";
    GTEST_SKIP() << "mandoc not installed: manual page not linted";
  }
  kit::Run lint = Sh("mandoc -T lint -W warning '" + page + "'");
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "") << "mandoc finds faults in the manual page";
}

}  // namespace
