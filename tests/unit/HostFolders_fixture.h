// Shared set-up of the tests that read and write game files: a temporary
// folder holding a package root (inst) and a local folder (local), installed
// as the runner's folders, and host-side file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "port/os/OS.h"

inline void WriteHostFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct HostFolders {
  std::string temp;  // the temporary folder, host form

  // Makes the folder from pattern (a mkdtemp pattern) with inst/ and local/
  // in it and installs them; localTail is appended to local as handed over.
  void Make(const char* pattern, const char* localTail = "") {
    std::string name = pattern;
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    temp = name;
    std::filesystem::create_directories(temp + "/inst");
    std::filesystem::create_directories(temp + "/local");
    OS_SetInstalledFolder((temp + "/inst").c_str());
    OS_SetLocalFolder((temp + "/local" + localTail).c_str());
  }

  // Uninstalls the folders and removes the temporary folder, a local folder
  // a test made read-only included.
  void Remove() {
    OS_SetInstalledFolder(nullptr);
    OS_SetLocalFolder(nullptr);
    if (temp.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(temp + "/local", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(temp, ec);
  }
};
