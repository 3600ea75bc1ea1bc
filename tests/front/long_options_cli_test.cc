// The GNU long options: --help lists every command word and every option with
// the commands it acts on, --version the version; both end with status 0
// instead of starting the shell. -? keeps its help screen and status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_vemo.h"

namespace {

TEST(LongOptions, HelpNamesEveryWordAndOptionAndSucceeds) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               std::vector<std::string>{"ls", "--help"}}) {
    SCOPED_TRACE(args.back());
    const kit::Run r = kit::RunVemo(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* word : {"ls", "df", "di", "cp", "od", "dc", "sh", "trd", "cat", "png", "hob", "tap", "scl",
                             "json", "check"})
      EXPECT_NE(r.out.find(std::string("\n  ") + word + " "), std::string::npos) << word << "\n" << r.out;
    for (const char* option : {"-D<n>", "-i<n>", "-M<n>", "-F<path>", "-I<path>", "-l[-]", "-u[-]", "-s[-]", "-C<n>",
                               "-d<c>", "-f[-]", "-#", "-$", "-S[-]", "-t<n>", "-c[-]", "-p<text>", "-?", "-V", "-v",
                               "--help", "--version"})
      EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << r.out;
    // The options that act on the new words say so.
    EXPECT_NE(r.out.find("-u[-]     take erased files too; ls, cp, cat, png, hob, tap, scl, json\n"), std::string::npos);
    EXPECT_NE(r.out.find("-d<c>     variable letter of the first array; cp, tap\n"), std::string::npos);
  }
}

TEST(LongOptions, VersionSucceeds) {
  const kit::Run r = kit::RunVemo({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("VEMO V1.7d - BetaDisk (TR-DOS) dump file utility\n\nProgram VEMO was compiled at ", 0), 0u)
      << r.out;
}

TEST(LongOptions, ShortHelpAndTheShellStayAsTheyWere) {
  const kit::Run help = kit::RunVemo({"sh", "-?"});
  EXPECT_EQ(help.status, 1);
  EXPECT_NE(help.out.find("Commands: ls, df, di, cp, od, dc, sh\n"), std::string::npos);
  kit::RunOptions opt;
  opt.input = "man\nexit\n";
  const kit::Run shell = kit::RunVemo({"sh", "-p"}, opt);
  EXPECT_EQ(shell.status, 0);
  EXPECT_FALSE(shell.out.empty());
  // Inside the shell --help is no option, as -? is none there.
  opt.input = "ls --help\nexit\n";
  EXPECT_EQ(kit::RunVemo({"sh", "-p"}, opt).out.find("Usage: vemo"), std::string::npos);
}

}  // namespace
