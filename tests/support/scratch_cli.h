// A test that runs the built vemo in a scratch directory of its own and
// looks at the files it wrote there.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace kit {

class ScratchCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ScratchDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Put(const std::string& name, const Bytes& bytes) { WriteFile(dir_ + "/" + name, bytes); }
  Bytes Get(const std::string& name) { return ReadBytes(dir_ + "/" + name); }
  kit::Run Vemo(const std::vector<std::string>& args, const std::string& input = "") {
    RunOptions opt;
    opt.cwd = dir_;
    opt.input = input;
    return RunVemo(args, opt);
  }
  // What cp -C0 writes from a dump into a fresh directory, by name.
  std::map<std::string, Bytes> CopyAll(const std::vector<std::string>& dumpOptions, const std::string& into,
                                       kit::Run* run = nullptr) {
    std::filesystem::create_directory(dir_ + "/" + into);
    std::vector<std::string> args = {"cp", "-C0"};
    args.insert(args.end(), dumpOptions.begin(), dumpOptions.end());
    args.push_back(into);
    const kit::Run r = Vemo(args);
    if (run) *run = r;
    std::map<std::string, Bytes> files;
    for (const auto& n : ListDir(dir_ + "/" + into)) files[n] = Get(into + "/" + n);
    return files;
  }

  std::string dir_;
};

}  // namespace kit
