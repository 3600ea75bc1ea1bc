// Catalogue names on a terminal: a name holding ESC ] 0 ; ... BEL would set
// the terminal's title, and other escape sequences do worse. On a terminal
// (here a pseudo-terminal) every control byte shows as '?', in ls, ls -l, the
// label in df and the messages; to a pipe or a file the bytes go unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

const std::string kTitle = "\x1b]0;hi\x07";  // sets the window title: 7 bytes
const std::string kShown = "?]0;hi?";

// vemo in dir with standard output and standard error on a new
// pseudo-terminal; what the terminal got, line ends as the program wrote them.
std::string OnTerminal(const std::string& dir, const std::vector<std::string>& args) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no pseudo-terminal)";
  const std::string slave = ptsname(master);
  std::vector<std::string> argStrings = {kit::BinaryPath()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    struct termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0) _exit(127);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // no \r added to line ends
    tcsetattr(fd, TCSANOW, &t);
    const int null = open("/dev/null", O_RDONLY);
    if (chdir(dir.c_str()) != 0 || dup2(null, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the child closed the terminal
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return got;
}

void PutTitleDisk(const std::string& dir) {
  kit::Disk d = kit::NewDisk(0x16, kTitle);
  kit::AddCode(d, kTitle, 32768, kit::Pattern(100, 1));
  cpkit::PutDisk(dir, d);
}

TEST(TerminalNames, ControlBytesShowAsQuestionMarksOnATerminal) {
  const std::string dir = kit::ScratchDir();
  PutTitleDisk(dir);
  cpkit::MakeSubdir(dir, "out");
  // Piped, the reference: the bytes as they are.
  const kit::Run ls = cpkit::OnDisk(dir, "ls", {});
  ASSERT_EQ(ls.out, kTitle + "\n");
  const kit::Run lsl = cpkit::OnDisk(dir, "ls", {"-l"});
  ASSERT_NE(lsl.out.find(kTitle + "   CODE"), std::string::npos) << lsl.out;
  const kit::Run hob = cpkit::OnDisk(dir, "hob", {"out"});
  ASSERT_NE(hob.err.find("'" + kTitle + ".C'"), std::string::npos) << hob.err;

  EXPECT_EQ(OnTerminal(dir, {"ls", "-M0", "-Fdisk.trd"}), kShown + "\n");
  std::string want = lsl.out;
  want.replace(want.find(kTitle), kTitle.size(), kShown);
  EXPECT_EQ(OnTerminal(dir, {"ls", "-M0", "-Fdisk.trd", "-l"}), want);
  // The disk's label in df, like a name.
  const kit::Run df = cpkit::OnDisk(dir, "df", {});
  ASSERT_NE(df.out.find(kTitle), std::string::npos) << df.out;
  want = df.out;
  want.replace(want.find(kTitle), kTitle.size(), kShown);
  EXPECT_EQ(OnTerminal(dir, {"df", "-M0", "-Fdisk.trd"}), want);
  // The message that names the file; the host name was made safe already.
  EXPECT_EQ(OnTerminal(dir, {"hob", "-M0", "-Fdisk.trd", "out"}),
            "(INFO ) MakeHobeta: BetaDisk file '" + kShown + ".C' written to 'out/_]0;hi0.$C'\n");
}

}  // namespace
