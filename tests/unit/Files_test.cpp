/*
 * Checks how game file names map to two host roots, the package and the local folder, and how
 * files are read, saved, renamed, removed and searched through them. The fixture builds both roots
 * in a temporary folder and makes the package root the working directory; its tests compare return
 * values with the real disk and the captured console. A refused name shows up as an empty path.
 * The tests on roots alone use folder texts that need not exist. Roots, working directory and
 * console capture are shared by the whole process, so a test must not leave its own behind for the
 * next.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

namespace fs = std::filesystem;

// Refers to the shared capture, one element per console message, so the tests can count reports as
// well as compare them.
std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

// The runner's form of a host path.
std::string Sys(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The builder reports a refusal by writing an empty text, so comparing with "" is the test for a
// refused name.
std::string Bundle(const std::string& name) {
  char path[kLoadSavePathSize];
  LoadSave_BundlePath(name.c_str(), path);
  return path;
}

std::string Save(const std::string& name) {
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name.c_str(), path);
  return path;
}

// A temporary folder holding the package root (inst) and the local folder
// (local); the working directory is the package root, as after the first
// connection.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folders.Make("/tmp/tess_files_XXXXXX", "/");
    m_Temp = m_Folders.temp;
    m_R = Sys(m_Temp + "/inst");
    m_L = Sys(m_Temp + "/local");
    // These calls also fetch both folder texts before the capture starts. The folders are logged
    // once on first use, and those lines would otherwise be counted in g_Console.
    ASSERT_STREQ(WinPhone_GetBundleDirectory(), m_R.c_str());
    ASSERT_STREQ(WinPhone_GetSaveDirectory(), m_L.c_str());
    LoadSave_SetWorkingDirectory(WinPhone_GetBundleDirectory());
    console_capture::CaptureConsoleTexts();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
    LoadSave_SetWorkingDirectory(nullptr);
    m_Folders.Remove();
  }

  HostFolders m_Folders;
  std::string m_Temp;  // host form
  std::string m_R;     // package root, runner's form
  std::string m_L;     // local folder, runner's form
};

TEST_F(FilesTest, OrdinaryNamesLandInTheirRoot) {
  struct Case {
    std::string name, bundle, save;
  };
  const std::string hostLocal = m_Temp + "/local";
  // Both separators are accepted, even mixed, and come out as backslashes. Empty and "." parts
  // vanish and ".." removes the part before it: a/b/../c.txt becomes a\c.txt.
  const std::vector<Case> cases = {
      {"data\\a.txt", m_R + "\\data\\a.txt", m_L + "\\data\\a.txt"},
      {"data/a.txt", m_R + "\\data\\a.txt", m_L + "\\data\\a.txt"},
      {"data/sub\\b.txt", m_R + "\\data\\sub\\b.txt", m_L + "\\data\\sub\\b.txt"},
      {"a/./b//c.txt", m_R + "\\a\\b\\c.txt", m_L + "\\a\\b\\c.txt"},
      {"a/b/../c.txt", m_R + "\\a\\c.txt", m_L + "\\a\\c.txt"},
      // A full path in the package reads there and writes to the same name
      // in the local folder.
      {m_R + "\\x.txt", m_R + "\\x.txt", m_L + "\\x.txt"},
      // A full path in the local folder is not in the package.
      {m_L + "\\x.txt", "", m_L + "\\x.txt"},
      {hostLocal + "/d/x.txt", "", m_L + "\\d\\x.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bundle(c.name), c.bundle) << c.name;
    EXPECT_EQ(Save(c.name), c.save) << c.name;
  }
}

TEST_F(FilesTest, HostileNamesMapToNothing) {
  // Climbing out is refused even when the rest of the name leads back in: a/./../../inst/x leaves
  // the package root for its parent and then enters inst again, and still maps to nothing.
  const std::vector<std::string> names = {
      "..\\x",
      "../x",
      "..",
      "a/../../x",
      "a\\..\\..\\x",
      "a\\../..\\x",
      "a/./../../inst/x",
      "../local/x",
      "/etc/passwd",
      "\\etc\\passwd",
      m_R + "\\..\\local\\x",
      m_L + "\\..\\inst\\x",
      m_L + "\\a\\..\\..\\local\\x",
      m_R + "_evil\\x",  // shares the root's text but not its folder
      Sys(m_Temp) + "\\x",
      "x\\" + std::string(3000, 'y'),  // does not fit a path area
  };
  for (const std::string& name : names) {
    EXPECT_EQ(Bundle(name), "") << name;
    EXPECT_EQ(Save(name), "") << name;
  }
  // The buffer starts with other text, so the check shows that a null name clears it instead of
  // leaving it untouched.
  char path[kLoadSavePathSize] = "junk";
  LoadSave_BundlePath(nullptr, path);
  EXPECT_STREQ(path, "");
}

TEST_F(FilesTest, WorkingDirectoryDecidesRelativeNames) {
  LoadSave_SetWorkingDirectory(nullptr);  // unset: the package root stands in
  EXPECT_EQ(Bundle("a.txt"), m_R + "\\a.txt");
  EXPECT_EQ(Save("a.txt"), m_L + "\\a.txt");

  LoadSave_SetWorkingDirectory((m_R + "\\").c_str());  // a trailing separator is one
  EXPECT_EQ(Bundle("a.txt"), m_R + "\\a.txt");

  // The setter accepts the folder. The refusal comes later, when the joined path turns out to lie
  // in neither root.
  LoadSave_SetWorkingDirectory("\\etc");  // outside both roots
  EXPECT_EQ(Bundle("passwd"), "");
  EXPECT_EQ(Save("passwd"), "");

  char path[kLoadSavePathSize];
  LoadSave_SetWorkingDirectory(m_R.c_str());
  // This function just joins the name to the working directory. It checks no root and leaves an
  // absolute path as it is, separators included.
  Path_MakeAbsolute("x\\y", path);
  EXPECT_EQ(std::string(path), m_R + "\\x\\y");
  Path_MakeAbsolute("/abs/y", path);
  EXPECT_STREQ(path, "/abs/y");
}

TEST_F(FilesTest, SaveFileWritesIntoTheLocalFolderOnly) {
  // Contains a zero byte and a byte above 127, so the explicit length counts and a text-mode or
  // string-based copy would show.
  const std::string bytes("a\0b\xff", 4);
  EXPECT_EQ(LoadSave_SaveFile("dir1/dir2\\f.bin", bytes.data(), int(bytes.size())), 1);
  EXPECT_EQ(ReadHostFile(m_Temp + "/local/dir1/dir2/f.bin"), bytes);
  // The missing folders were made in the local root and not in the package.
  EXPECT_FALSE(fs::exists(m_Temp + "/inst/dir1"));

  int size = -1;
  // The block comes from the memory manager and belongs to the caller, who frees it.
  uint8_t* block = LoadSave_SaveLoadFile("dir1\\dir2\\f.bin", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), bytes);
  MemoryManager::Free(block);

  EXPECT_EQ(LoadSave_SaveFileExists("dir1/dir2/f.bin"), 1);
  EXPECT_EQ(LoadSave_BundleFileExists("dir1/dir2/f.bin"), 0);
  EXPECT_EQ(LoadSave_BundleLoadFile("dir1/dir2/f.bin", &size), nullptr);
  // File_Exists answers for both roots: here the file is in the local folder, while the package
  // test below finds one in the package.
  EXPECT_EQ(File_Exists("dir1/dir2/f.bin"), 1);
}

TEST_F(FilesTest, PackageFilesAreReadFromThePackage) {
  WriteHostFile(m_Temp + "/inst/data/pkg.txt", "package");
  int size = 0;
  uint8_t* block = LoadSave_BundleLoadFile("data/pkg.txt", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), size_t(size)), "package");
  MemoryManager::Free(block);
  // Loading from the local folder does not fall back to the package.
  EXPECT_EQ(LoadSave_SaveLoadFile("data/pkg.txt", &size), nullptr);
  EXPECT_EQ(File_Exists("data\\pkg.txt"), 1);
  EXPECT_EQ(File_Exists("data\\missing.txt"), 0);
}

TEST_F(FilesTest, HostileNamesNeitherReadNorWrite) {
  // The file really exists, so a null result means that the name was refused and not that nothing
  // was found.
  WriteHostFile(m_Temp + "/secret.txt", "secret");
  // A preset other than 0 shows that a failed load writes the size.
  int size = 7;
  EXPECT_EQ(LoadSave_BundleLoadFile("../secret.txt", &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(LoadSave_SaveLoadFile("..\\secret.txt", &size), nullptr);
  EXPECT_EQ(LoadSave_BundleLoadFile((Sys(m_Temp) + "\\secret.txt").c_str(), &size), nullptr);
  EXPECT_EQ(File_Exists("../secret.txt"), 0);

  EXPECT_EQ(LoadSave_SaveFile("../escape.txt", "x", 1), 0);
  EXPECT_EQ(LoadSave_SaveFile("sub/../../escape.txt", "x", 1), 0);
  EXPECT_EQ(LoadSave_SaveFile((m_Temp + "/escape.txt").c_str(), "x", 1), 0);
  EXPECT_FALSE(fs::exists(m_Temp + "/escape.txt"));
  // The name begins with a folder that could be created. Its absence shows that the whole name is
  // judged before any folder is made.
  EXPECT_FALSE(fs::exists(m_Temp + "/sub"));
}

// A hostile local folder (and package) holding links that lead outside: each
// link counts as missing (errno ELOOP, so that the refusal can be named), and
// nothing outside is read, changed or created.
TEST_F(FilesTest, LinksThatLeaveARootAreMissing) {
  WriteHostFile(m_Temp + "/outside/secret.txt", "secret");
  fs::create_symlink(m_Temp + "/outside/secret.txt", m_Temp + "/local/file_link");
  fs::create_symlink(m_Temp + "/outside", m_Temp + "/local/dir_link");
  fs::create_symlink(m_Temp + "/outside/secret.txt", m_Temp + "/inst/file_link");
  fs::create_symlink(m_Temp + "/outside", m_Temp + "/inst/dir_link");
  // The target does not exist yet. A writer that followed the link would create it outside, which
  // the check for outside/new.txt would reveal.
  fs::create_symlink("../outside/new.txt", m_Temp + "/local/dangling");

  int size = 7;
  for (const char* name : {"file_link", "dir_link/secret.txt", "dir_link\\secret.txt"}) {
    EXPECT_EQ(LoadSave_SaveLoadFile(name, &size), nullptr) << name;
    EXPECT_EQ(size, 0);
    EXPECT_EQ(LoadSave_BundleLoadFile(name, &size), nullptr) << name;
    EXPECT_EQ(File_Exists(name), 0) << name;
    EXPECT_EQ(LoadSave_SaveFile(name, "x", 1), 0) << name;
    // Cleared first, so that ELOOP is known to come from this call.
    errno = 0;
    EXPECT_EQ(OS_OpenFile((m_L + "\\" + name).c_str(), "rb"), nullptr) << name;
    EXPECT_EQ(errno, ELOOP) << name;
    // Holds for dir_link/secret.txt as well, where the last part is an ordinary file and the link
    // is a folder on the way.
    EXPECT_EQ(OS_IsLink((m_L + "\\" + name).c_str()), 1) << name;
  }
  EXPECT_EQ(LoadSave_SaveFile("dangling", "x", 1), 0);
  EXPECT_EQ(LoadSave_SaveFile("dir_link/sub/new.txt", "x", 1), 0);
  EXPECT_EQ(Directory_Exists((m_L + "\\dir_link").c_str()), 0);
  // A modifiable string, since Directory_Create may edit the path in place.
  std::string folder = m_L + "\\dir_link\\made";
  EXPECT_EQ(Directory_Create(folder.data()), 0);

  EXPECT_EQ(ReadHostFile(m_Temp + "/outside/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(m_Temp + "/outside/new.txt"));
  EXPECT_FALSE(fs::exists(m_Temp + "/outside/sub"));
  EXPECT_FALSE(fs::exists(m_Temp + "/outside/made"));
  EXPECT_TRUE(fs::is_symlink(m_Temp + "/local/file_link"));

  // Ordinary files and folders below the roots still open.
  EXPECT_EQ(LoadSave_SaveFile("real/f.txt", "ok", 2), 1);
  uint8_t* block = LoadSave_SaveLoadFile("real/f.txt", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 2);
  MemoryManager::Free(block);

  // Renames, removals and searches neither pass a link nor act on one.
  const std::string f = m_L + "\\real\\f.txt";
  // Four refused renames: into a linked folder, out of one, of a link itself, and to a plain path
  // outside the roots.
  EXPECT_EQ(OS_RenameFile(f.c_str(), (m_L + "\\dir_link\\moved.txt").c_str()), 0);
  EXPECT_EQ(OS_RenameFile((m_L + "\\dir_link\\secret.txt").c_str(), (m_L + "\\got.txt").c_str()), 0);
  EXPECT_EQ(OS_RenameFile((m_L + "\\file_link").c_str(), (m_L + "\\got.txt").c_str()), 0);
  EXPECT_EQ(OS_RenameFile(f.c_str(), (m_Temp + "/outside/moved.txt").c_str()), 0);
  // Nor does a file take the place of a link, wherever the link points.
  for (const char* link : {"file_link", "dir_link", "dangling"}) {
    EXPECT_EQ(OS_RenameFile(f.c_str(), (m_L + "\\" + link).c_str()), 0) << link;
    EXPECT_TRUE(fs::is_symlink(m_Temp + "/local/" + link)) << link;
  }
  EXPECT_TRUE(fs::is_regular_file(m_Temp + "/local/real/f.txt"));
  EXPECT_EQ(OS_RemoveFile((m_L + "\\dir_link\\secret.txt").c_str()), 0);
  EXPECT_EQ(OS_RemoveFile((m_L + "\\file_link").c_str()), 0);
  EXPECT_FALSE(fs::exists(m_Temp + "/outside/moved.txt"));
  EXPECT_FALSE(fs::exists(m_Temp + "/local/got.txt"));
  EXPECT_EQ(ReadHostFile(m_Temp + "/outside/secret.txt"), "secret");
  EXPECT_TRUE(fs::is_symlink(m_Temp + "/local/file_link"));
  std::string names;
  const auto collect = [](const char* name, uint32_t, void* out) {
    *static_cast<std::string*>(out) += std::string(name) + " ";
    return true;
  };
  // The search through the link finds nothing and adds no names, which the exact text compared
  // after the second search confirms.
  EXPECT_EQ(OS_FindFiles((m_L + "\\dir_link\\*").c_str(), collect, &names), 0);
  OS_FindFiles((m_L + "\\*").c_str(), collect, &names);
  // The three links in the local folder are left out of the listing; the folder real is its one
  // ordinary entry.
  EXPECT_EQ(names, ". .. real ");
  // The same calls succeed when no link is involved, so the refusals above are due to the links.
  EXPECT_EQ(OS_RenameFile(f.c_str(), (m_L + "\\real\\g.txt").c_str()), 1);
  EXPECT_EQ(OS_RemoveFile((m_L + "\\real\\g.txt").c_str()), 1);
  EXPECT_FALSE(fs::exists(m_Temp + "/local/real/g.txt"));
}

TEST_F(FilesTest, ReadFileOfEmptyFileGivesOneZeroByte) {
  WriteHostFile(m_Temp + "/inst/empty.bin", "");
  int size = -1;
  uint8_t* block = LoadSave_ReadFile((m_R + "\\empty.bin").c_str(), &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0);
  // One zero byte is allocated beyond the reported size. An empty file thus gives a valid block,
  // and null is left to mean failure.
  EXPECT_EQ(MemoryManager::GetSize(block), 1u);
  EXPECT_EQ(block[0], 0);
  MemoryManager::Free(block);
}

TEST_F(FilesTest, FoldersAndMissingFilesDoNotRead) {
  fs::create_directories(m_Temp + "/inst/folder");
  int size = -1;
  // On Linux a folder can be opened for reading like a file, so a successful open alone does not
  // prove that there is a file to read.
  EXPECT_EQ(LoadSave_ReadFile((m_R + "\\folder").c_str(), &size), nullptr);
  EXPECT_EQ(LoadSave_BundleFileExists("folder"), 0);
  EXPECT_EQ(LoadSave_ReadFile((m_R + "\\nothing").c_str(), &size), nullptr);
  // An empty path is what the path builders give for a refused name, so it must read nothing.
  EXPECT_EQ(LoadSave_ReadFile("", &size), nullptr);
}

TEST_F(FilesTest, WriteThatStopsPartWayFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full refuses every byte: a small write fails only when the file is
  // closed, a large one already while writing.
  const std::string small(10, 'x');
  const std::string large(1 << 20, 'x');
  EXPECT_EQ(_WriteFile("\\dev\\full", small.data(), int(small.size())), 0);
  EXPECT_EQ(_WriteFile("/dev/full", large.data(), int(large.size())), 0);

  // A device is written in place: no temporary file is made beside it.
  for (const auto& entry : fs::directory_iterator("/dev")) {
    // rfind with position 0 tests whether the name starts with "full.~", the form of a temporary
    // file's name.
    EXPECT_EQ(entry.path().filename().string().rfind("full.~", 0), std::string::npos) << entry.path();
  }

  fs::create_symlink("/dev/full", m_Temp + "/local/full");
  // The link leads out of the local folder, so these saves fail for small and large data alike.
  EXPECT_EQ(LoadSave_SaveFile("full", small.data(), int(small.size())), 0);
  EXPECT_EQ(LoadSave_SaveFile("full", large.data(), int(large.size())), 0);
}

// The files of a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // The order of a directory listing is unspecified, and the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, FailedSaveLeavesTheEarlierFileWhole) {
  WriteHostFile(m_Temp + "/local/keep.dat", "earlier");
  // A file-size limit stops writes part-way as a full disk does: a save that
  // fits the stream's buffer fails when it is flushed at the end, a large one
  // already while writing.
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Lowers the soft limit and keeps the hard one, so the old value can be restored without
  // privileges.
  small.rlim_cur = 1000;
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored, the
  // write fails with EFBIG, the "File too large" of the report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  g_Console.clear();
  const std::string flushed(3000, 'x');
  const std::string written(1 << 20, 'y');
  // The results are kept and checked after the limit is restored, because a failing check writes
  // output that may itself go to a file.
  const int atClose = LoadSave_SaveFile("keep.dat", flushed.data(), int(flushed.size()));
  const int whileWriting = LoadSave_SaveFile("keep.dat", written.data(), int(written.size()));
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(atClose, 0);
  EXPECT_EQ(whileWriting, 0);
  // One message for each failed save, whether it failed while writing or at the end.
  ASSERT_EQ(g_Console.size(), 2u);
  const std::string report = "Unable to save file " + m_Temp + "/local/keep.dat: File too large\n";
  EXPECT_EQ(g_Console[0], report);
  EXPECT_EQ(g_Console[1], report);

  // A writer that saw its own failure: the save is dropped the same way.
  LoadSave_Save save;
  // The data goes to a file of its own until LoadSave_EndSave. Passing false there drops it and
  // keeps the earlier keep.dat; the failure is reported on the console as well.
  FILE* stream = LoadSave_BeginSave(&save, (m_L + "\\keep.dat").c_str());
  ASSERT_NE(stream, nullptr);
  std::fputs("half", stream);
  EXPECT_EQ(LoadSave_EndSave(&save, false), 0);
  EXPECT_EQ(g_Console.size(), 3u);

  EXPECT_EQ(ReadHostFile(m_Temp + "/local/keep.dat"), "earlier");
  // keep.dat is the sole entry, so none of the three failed saves left its temporary file behind.
  EXPECT_EQ(FolderNames(m_Temp + "/local"), std::vector<std::string>{"keep.dat"});

  // A save that succeeds replaces the file and leaves nothing beside it.
  EXPECT_EQ(LoadSave_SaveFile("keep.dat", "later", 5), 1);
  EXPECT_EQ(ReadHostFile(m_Temp + "/local/keep.dat"), "later");
  EXPECT_EQ(FolderNames(m_Temp + "/local"), std::vector<std::string>{"keep.dat"});
  EXPECT_EQ(g_Console.size(), 3u);
}

TEST_F(FilesTest, WriteFileOnAFullPath) {
  const std::string path = Sys(m_Temp) + "\\local\\w.bin";
  EXPECT_EQ(_WriteFile(path.c_str(), "abc", 3), 1);
  EXPECT_EQ(ReadHostFile(m_Temp + "/local/w.bin"), "abc");
  // Null data with length 0 is valid and replaces the earlier "abc" with an empty file.
  EXPECT_EQ(_WriteFile(path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(ReadHostFile(m_Temp + "/local/w.bin"), "");

  g_Console.clear();
  // Missing folders are not created on this level, unlike in LoadSave_SaveFile. The message shows
  // the host form of the path.
  EXPECT_EQ(_WriteFile((Sys(m_Temp) + "\\missing\\w.bin").c_str(), "abc", 3), 0);
  ASSERT_EQ(g_Console.size(), 1u);
  EXPECT_EQ(g_Console[0], "Unable to save file " + m_Temp + "/missing/w.bin: No such file or directory\n");
}

TEST_F(FilesTest, DirectoryCreateMakesEveryMissingLevel) {
  const std::string outer = Sys(m_Temp) + "\\local\\d1";
  std::string text = outer + "\\d2\\";
  // The path must be writable, as the trailing separator is overwritten with a terminator. The
  // string keeps its old length, hence the comparison through c_str.
  EXPECT_EQ(Directory_Create(text.data()), 1);
  EXPECT_STREQ(text.c_str(), (outer + "\\d2").c_str());  // trailing separator cut in place
  EXPECT_TRUE(fs::is_directory(m_Temp + "/local/d1/d2"));
  EXPECT_EQ(Directory_Exists(outer.c_str()), 1);

  // A folder's time changes when an entry is added to it, so an equal stamp shows that the second
  // call created nothing in d1.
  const auto stamp = fs::last_write_time(m_Temp + "/local/d1");
  std::string again = outer + "\\d2\\";
  EXPECT_EQ(Directory_Create(again.data()), 1);
  EXPECT_EQ(fs::last_write_time(m_Temp + "/local/d1"), stamp);

  std::string mixed = Sys(m_Temp) + "\\local\\m1/m2\\m3";
  EXPECT_EQ(Directory_Create(mixed.data()), 1);
  EXPECT_TRUE(fs::is_directory(m_Temp + "/local/m1/m2/m3"));

  // A name without a separator is refused, just like an empty or null one.
  std::string bare = "nosep";
  std::string empty;
  EXPECT_EQ(Directory_Create(bare.data()), 0);
  EXPECT_EQ(Directory_Create(empty.data()), 0);
  EXPECT_EQ(Directory_Create(nullptr), 0);
  WriteHostFile(m_Temp + "/local/file", "x");
  // The path exists but is a file, and just folders count.
  EXPECT_EQ(Directory_Exists((m_L + "\\file").c_str()), 0);
}

TEST(FileNames, Splitting) {
  struct Case {
    char* (*split)(const char*);
    const char* path;
    const char* expected;
  };
  // The extension starts at the last dot of the whole path, even one in a folder name, hence
  // ".d\file". File_GetName looks for a backslash first and tries "/" if there is none: "a\b/c"
  // gives "b/c" and "a/b" gives "b".
  const Case cases[] = {
      {File_GetExtension, "C:\\dir.d\\file", ".d\\file"},
      {File_GetExtension, "C:\\dir\\file", ""},
      {File_GetExtension, "a\\b.tar.gz", ".gz"},
      {File_GetExtension, nullptr, ""},
      {File_GetName, "a\\b/c", "b/c"},
      {File_GetName, "a/b", "b"},
      {File_GetName, "abc", "abc"},
      {File_GetName, "a\\", ""},
      {File_GetPath, "\\file", ""},
      {File_GetPath, "a\\b\\c", "a\\b"},
      {File_GetPath, "a/b/c", "a/b"},
      {File_GetPath, "a/b\\c", "a/b"},
      {File_GetPath, "abc", ""},
      {File_GetPath, nullptr, ""},
      {File_GetDrive, "C:\\x", "C:"},
      {File_GetDrive, "\\x", ""},
  };
  for (const Case& c : cases) {
    char* result = c.split(c.path);
    ASSERT_NE(result, nullptr);
    // Empty results, even those for a null path, are allocated blocks too, so callers can free the
    // result without a special case.
    EXPECT_TRUE(MemoryManager::IsAllocated(result));
    EXPECT_STREQ(result, c.expected) << (c.path ? c.path : "(null)");
    MemoryManager::Free(result);
  }

  char trailing[] = "a\\";
  File_RemoveTrailingBackslash(trailing);
  EXPECT_STREQ(trailing, "a");
  char lone[] = "\\";
  // A separator that is the whole text stays, since cutting it would turn the root into an empty
  // path.
  File_RemoveTrailingBackslash(lone);
  EXPECT_STREQ(lone, "\\");

  char* empty = File_EmptyDirectory();
  EXPECT_STREQ(empty, "");
  MemoryManager::Free(empty);
  EXPECT_EQ(File_GetTempDirectory(), nullptr);
  EXPECT_EQ(WinPhone_GetProgramPath(), nullptr);
}

TEST(FileRoots, FolderTextsAndTheirLog) {
  console_capture::CaptureConsoleTexts();

  OS_SetInstalledFolder("/srv/game/./assets/../assets/");
  // The text is normalised without a look at the disk: "." goes, "assets/.." cancels out and the
  // trailing separator is cut.
  EXPECT_STREQ(OS_GetInstalledFolder(), "/srv/game/assets");
  EXPECT_STREQ(WinPhone_GetBundleDirectory(), "\\srv\\game\\assets");
  // Asked a second time so that the count below shows the folder is not logged again.
  EXPECT_STREQ(WinPhone_GetBundleDirectory(), "\\srv\\game\\assets");
  ASSERT_EQ(g_Console.size(), 1u);  // logged once
  // The runner keeps "\\" separators; the log shows this system's "/".
  EXPECT_EQ(g_Console[0], "Installed directory = /srv/game/assets\n");

  OS_SetLocalFolder("\\srv\\save");
  EXPECT_STREQ(WinPhone_GetSaveDirectory(), "\\srv\\save");
  EXPECT_EQ(g_Console.back(), "Storage directory = /srv/save\n");

  // Null and an empty text both unset a root, and the folder functions then return null.
  OS_SetInstalledFolder(nullptr);
  OS_SetLocalFolder("");
  EXPECT_EQ(WinPhone_GetBundleDirectory(), nullptr);
  EXPECT_EQ(WinPhone_GetSaveDirectory(), nullptr);
  console_capture::ReleaseConsole();
}

TEST(FileRoots, NoRootsMeansNoPaths) {
  OS_SetInstalledFolder(nullptr);
  OS_SetLocalFolder(nullptr);
  LoadSave_SetWorkingDirectory(nullptr);
  EXPECT_EQ(Bundle("a.txt"), "");
  EXPECT_EQ(Save("a.txt"), "");
  // Without a local root the path is empty, and the save fails instead of writing relative to the
  // process's current folder.
  EXPECT_EQ(LoadSave_SaveFile("a.txt", "x", 1), 0);
}

// One root inside the other: a full path belongs to the deepest root that
// holds it, so a full path made for the local folder maps to itself again and
// is no path of the package.
TEST(FileRoots, NestedRootsMapByTheDeepest) {
  struct Case {
    std::string name, bundle, save;
  };
  struct Layout {
    const char* installed;
    const char* local;
    std::vector<Case> cases;
  };
  // The deepest root decides before ".." is applied: \srv\game\local\..\x.txt belongs to the local
  // folder and climbs out of it, so it maps to nothing although the result would lie in the
  // package. localx shares the text of local but is an ordinary package folder.
  const std::vector<Layout> layouts = {
      {"/srv/game", "/srv/game/local",
       {{"t.txt", "\\srv\\game\\t.txt", "\\srv\\game\\local\\t.txt"},
        {"\\srv\\game\\local\\t.txt", "", "\\srv\\game\\local\\t.txt"},
        {"/srv/game/local/d/t.txt", "", "\\srv\\game\\local\\d\\t.txt"},
        // A relative name is the working directory's, in either root: the
        // local folder's "local/t.txt" lies in its own folder named local.
        {"local/t.txt", "", "\\srv\\game\\local\\local\\t.txt"},
        {"\\srv\\game\\x.txt", "\\srv\\game\\x.txt", "\\srv\\game\\local\\x.txt"},
        {"\\srv\\game\\localx\\t.txt", "\\srv\\game\\localx\\t.txt", "\\srv\\game\\local\\localx\\t.txt"},
        {"\\srv\\game\\local\\..\\x.txt", "", ""}}},
      {"/srv/save/game", "/srv/save",
       {{"t.txt", "\\srv\\save\\game\\t.txt", "\\srv\\save\\t.txt"},
        {"\\srv\\save\\t.txt", "", "\\srv\\save\\t.txt"},
        {"\\srv\\save\\game\\t.txt", "\\srv\\save\\game\\t.txt", "\\srv\\save\\t.txt"}}},
  };
  for (const Layout& layout : layouts) {
    OS_SetInstalledFolder(layout.installed);
    OS_SetLocalFolder(layout.local);
    // Set after both roots, because the bundle directory depends on the installed folder of this
    // layout.
    LoadSave_SetWorkingDirectory(WinPhone_GetBundleDirectory());
    for (const Case& c : layout.cases) {
      EXPECT_EQ(Bundle(c.name), c.bundle) << layout.local << " " << c.name;
      EXPECT_EQ(Save(c.name), c.save) << layout.local << " " << c.name;
      // A builder's result maps to itself again.
      if (!c.save.empty()) {
        EXPECT_EQ(Save(c.save), c.save) << c.name;
      }
      if (!c.bundle.empty()) {
        EXPECT_EQ(Bundle(c.bundle), c.bundle) << c.name;
      }
    }
  }
  LoadSave_SetWorkingDirectory(nullptr);
  OS_SetInstalledFolder(nullptr);
  OS_SetLocalFolder(nullptr);
}

TEST(FileRoots, WideToUTF8) {
  // Covers each UTF-8 length: one byte for A, two for 0x00E9, three for 0x20AC, and four for the
  // pair 0xD83D 0xDE00, which joins to 0x10000 + 0xF400 + 0x200 = 0x1F600. The lone surrogate
  // 0xD800 becomes the replacement character EF BF BD, and the z after it is kept.
  const char16_t text[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, u'z', 0};
  char* utf8 = WinPhone_WideToUTF8(text);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  MemoryManager::Free(utf8);  // a C-runtime block: passed on to free
  EXPECT_EQ(WinPhone_WideToUTF8(nullptr), nullptr);
}

}  // namespace
