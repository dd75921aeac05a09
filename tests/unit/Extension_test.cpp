// Extension packages and the external-call layer: the EXTN chunk as the
// packer writes it and as damage leaves it, preparation against a real
// library in the installed folder, and the calls' kinds, copies and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/Extension_input.h"
#include "ConsoleCapture_fixture.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Extension/Extension_Calls.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/GameFile.h"
#include "Files/Startup/Runner_Main.h"
#include "HostFolders_fixture.h"
#include "Pack_Game.h"

using console_capture::CaptureConsole;
using console_capture::ConsoleText;
using console_capture::ReleaseConsole;

namespace {

// Assembles a little-endian word byte by byte, so the result does not depend on the host's byte
// order. There is no bounds check: the caller keeps at + 3 inside the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of Word, low byte first: 0x10000 is stored as 00 00 01 00. It overwrites in place
// and does not grow the vector.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// The result type defaults to 2, the number used below for reals; greet passes 1 for its text
// argument and its text result.
PackExtensionFunction Function(const std::string& name, const std::string& external, int32_t id,
                               std::vector<uint32_t> args, uint32_t result = 2) {
  PackExtensionFunction f;
  f.name = name;
  f.external = external;
  f.id = id;
  f.argTypes = std::move(args);
  f.resultType = result;
  return f;
}

// Package 0 "Main": a library file with 16- and 17-real functions and a
// text function; slot 1 empty; package 2 the store package.
PackGame ExtensionGame() {
  PackGame game;
  game.header.name = "ext";
  PackExtension main;
  main.name = "Main";
  main.thirdText = "third";
  PackExtensionFile file;
  file.name = "libtessext.so";
  file.init = "ext_init";
  file.functions.push_back(Function("weigh", "weigh16", 0, std::vector<uint32_t>(16, 2)));
  // Binds the same exported symbol as weigh and differs in the declared count, so a refusal of
  // this function comes from its 17 arguments and not from a missing symbol.
  file.functions.push_back(Function("too_many", "weigh16", 1, std::vector<uint32_t>(17, 2)));
  file.functions.push_back(Function("greet", "greet", 2, {1}, 1));
  file.functions.push_back(Function("ext_init", "ext_init", 3, {}));
  main.files.push_back(file);
  PackExtension empty;
  empty.present = false;
  PackExtension store;
  store.name = "Store";
  store.firstText = "KivoWorks";
  PackExtensionFile storeFile;
  storeFile.name = "libkivo.so";
  // Id 7 lies beyond the ids 0 to 3 of package Main. Once preparation has dropped this package,
  // the id falls outside the call tables, which the call test relies on.
  storeFile.functions.push_back(Function("store_buy", "buy", 7, {2}));
  store.files.push_back(storeFile);
  game.extensions = {main, empty, store};
  return game;
}

class ExtensionTest : public ::testing::Test {
 protected:
  // Places two copies of one library under different names, one in each root. When liblocal.so is
  // refused, its location is therefore the reason and not its content.
  void SetUp() override {
    folders.Make("/tmp/tess_ext_XXXXXX");
    std::filesystem::copy_file(TESS_TEST_EXTENSION, folders.temp + "/inst/libtessext.so");
    std::filesystem::copy_file(TESS_TEST_EXTENSION, folders.temp + "/local/liblocal.so");
    CaptureConsole();
  }
  // The packages are freed first and the frame is cleared while image still exists, since the
  // frame points into that vector. The command line switch is global and would otherwise turn off
  // calls in later tests.
  void TearDown() override {
    Extension_Free();
    GameFile_SetFrame(nullptr, 0);
    g_CommandLine.externalCallsOff = false;
    ReleaseConsole();
    folders.Remove();
  }
  // Loads the EXTN chunk of a whole file image; 1 when it loaded.
  int Load(std::vector<uint8_t>& bytes) {
    // The copy lives in the fixture because the frame keeps pointing into it after this method
    // returns. Assigning to image again can move its storage, so a test that loads repeatedly
    // clears the frame first.
    image = bytes;
    GameFile_SetFrame(image.data(), uint32_t(image.size()));
    const size_t at = ExtnAt(image);
    // A chunk has an 8-byte header, a four-letter tag and a length word. The loader gets the body
    // behind it, the length from at + 4 and the start of the image, against which the offsets
    // inside the chunk are counted.
    return Extension_Load(image.data() + at + 8, Word(image, at + 4), image.data());
  }
  static size_t ExtnAt(const std::vector<uint8_t>& b) {
    // Starts behind the 8-byte header of the whole file and steps over header and body of each
    // chunk: from a chunk at 8 with length 100 the next one is at 116. The loop condition
    // guarantees that tag and length can be read.
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + Word(b, at + 4))
      if (std::string(b.begin() + long(at), b.begin() + long(at) + 4) == "EXTN") return at;
    ADD_FAILURE() << "no EXTN chunk";
    return 0;
  }
  HostFolders folders;
  std::vector<uint8_t> image;
};

RValue Real(double v) {
  RValue r{};
  RValue_SetReal(&r, v);
  return r;
}
// The caller owns the text and releases it with RValue_Free.
RValue Text(const char* t) {
  RValue r{};
  RValue_SetString(&r, t);
  return r;
}

}  // namespace

TEST_F(ExtensionTest, PackedPackagesLoadWithTheirFilesFunctionsAndEmptySlots) {
  std::vector<uint8_t> bytes = Pack_WriteGame(ExtensionGame());
  ASSERT_EQ(Load(bytes), 1) << ConsoleText();
  ASSERT_EQ(g_ExtensionPackageCount, 3);
  // An empty slot loads as a null pointer and still counts, so code that walks the packages must
  // test each pointer.
  EXPECT_EQ(g_ppExtensionPackages[1], nullptr);
  const CExtensionPackage* main = g_ppExtensionPackages[0];
  EXPECT_STREQ(main->m_pName, "Main");
  // A text that the packed package leaves unset loads as null, not as an empty string.
  EXPECT_EQ(main->m_pFirstText, nullptr);
  EXPECT_STREQ(main->m_pThirdText, "third");
  ASSERT_EQ(main->m_fileCount, 1);
  const CExtensionFile* file = main->m_ppFiles[0];
  EXPECT_STREQ(file->m_pFileName, "libtessext.so");
  EXPECT_STREQ(file->m_pInitFunction, "ext_init");
  EXPECT_EQ(file->m_pFinalFunction, nullptr);
  EXPECT_EQ(file->m_kind, 1);
  const CExtensionFunction* tooMany = file->m_ppFunctions[1];
  EXPECT_EQ(tooMany->m_argCount, 17);  // the count as declared, 16 types kept
  // Index 16 is the seventeenth argument, one past the kept types, and still answers with the real
  // kind.
  EXPECT_EQ(tooMany->GetArgType(16), kExtensionArgTypeReal);
  EXPECT_EQ(file->m_ppFunctions[2]->m_returnType, 1);
  EXPECT_EQ(file->m_ppFunctions[2]->GetArgType(0), 1);

  EXPECT_EQ(Extension_FindFunction("greet"), 2);
  EXPECT_EQ(Extension_FindFunction("store_buy"), 7);  // resolvable until preparation
  // Names are matched with their case, and an unknown name gives -1. An unknown id gives -100 for
  // the argument count, because 0 is a valid count.
  EXPECT_EQ(Extension_FindFunction("Greet"), -1);
  EXPECT_EQ(Extension_GetArgCount(0), 16);
  EXPECT_EQ(Extension_GetArgCount(99), -100);
  // The name is a copy from the memory manager, which the caller must free; an unknown id gives
  // null.
  char* name = Extension_GetFunctionName(2);
  EXPECT_STREQ(name, "greet");
  MemoryManager::Free(name);
  EXPECT_EQ(Extension_GetFunctionName(99), nullptr);
}

TEST_F(ExtensionTest, PreparedLibraryCallsTakeSixteenRealsAndRefuseSeventeen) {
  std::vector<uint8_t> bytes = Pack_WriteGame(ExtensionGame());
  ASSERT_EQ(Load(bytes), 1);
  ASSERT_EQ(Extension_Prepare(), 1) << ConsoleText();
  EXPECT_EQ(g_ppExtensionPackages[2], nullptr);  // the store package is gone
  // The four entries are the four functions of Main.
  EXPECT_EQ(g_ExtensionTables.count, 4);
  // The console does not mention the store library at all, so no attempt to load it was reported.
  EXPECT_EQ(ConsoleText().find("libkivo.so"), std::string::npos);
  EXPECT_NE(ConsoleText().find("libtessext.so- success!\n"), std::string::npos) << ConsoleText();

  RValue args[17];
  // Argument i holds i + 1, so the 16 values differ. With the weights of weigh16 the sum is 1 + 4
  // + ... + 256 = 1496, while swapping just the first two would give 1495.
  for (int i = 0; i < 17; i++) args[i] = Real(i + 1);
  RValue result = Real(-1);
  EXPECT_EQ(Extension_CallFunctionVM(0, 16, args, &result), 1);
  EXPECT_EQ(result.val, 1496.0);  // the sum of i * i: each value in its place
  EXPECT_EQ(g_ExtensionTables.pLibraryIds[1], -1);  // 17 reals cannot be defined
  // A known function without a library entry still counts as handled: the call returns 1 and the
  // result is a real 0. The preset results show that a value was written.
  EXPECT_EQ(Extension_CallFunctionVM(1, 17, args, &result), 1);
  EXPECT_EQ(result.val, 0.0);
  // Outside the tables (the store package's function id 7): no call.
  result = Real(-1);
  EXPECT_EQ(Extension_CallFunctionVM(7, 1, args, &result), 0);
  EXPECT_EQ(Extension_CallFunctionVM(-1, 0, args, &result), 0);

  // Switched off by "-ext": nothing is called.
  g_CommandLine.externalCallsOff = true;
  // The function is prepared and worked a moment ago, so the zero result comes from the switch
  // alone.
  EXPECT_EQ(Extension_CallFunctionVM(0, 16, args, &result), 1);
  EXPECT_EQ(result.val, 0.0);
}

TEST_F(ExtensionTest, ValuesOfTheWrongKindAreNeverPassedAndTextResultsAreCopies) {
  const int text[1] = {kDLLTypeText};
  // Uses the library layer directly, without any package loaded. The last argument declares a text
  // result; add2 below passes false for a real one.
  const int greet = DLL_Define("libtessext.so", "greet", 0, 1, text, true);
  ASSERT_GE(greet, 0) << ConsoleText();
  RValue one = Text("one"), two = Text("two"), number = Real(3), first = Real(0), second = Real(0);
  DLL_Call(greet, 1, &one, &first);
  // Both calls run before either result is checked. A result that merely pointed at the library's
  // buffer would read "hello two" twice.
  DLL_Call(greet, 1, &two, &second);
  ASSERT_EQ(RValue_Kind(&first), VALUE_STRING);
  EXPECT_STREQ(first.pString, "hello one");  // the library reused its buffer
  EXPECT_STREQ(second.pString, "hello two");
  DLL_Call(greet, 1, &number, &first);  // a real where text is declared
  EXPECT_EQ(RValue_Kind(&first), VALUE_REAL);
  EXPECT_EQ(first.val, 0.0);
  const int reals[2] = {kDLLTypeReal, kDLLTypeReal};
  const int add = DLL_Define("libtessext.so", "add2", 0, 2, reals, false);
  // The text "2" is not converted to a number: the call yields 0, not 5. The same definition gives
  // 5 once both values are reals.
  RValue pair[2] = {Text("2"), Real(3)};
  DLL_Call(add, 2, pair, &first);
  EXPECT_EQ(first.val, 0.0);
  RValue_Free(&pair[0]);
  pair[0] = Real(2);
  DLL_Call(add, 2, pair, &first);
  EXPECT_EQ(first.val, 5.0);
  // The library itself loads, so -1 here stands for the missing symbol.
  EXPECT_EQ(DLL_Define("libtessext.so", "not_exported", 0, 0, reals, false), -1);
  RValue_Free(&one);
  RValue_Free(&two);
  // first holds a real by now, so second is the one remaining result with a text to free.
  RValue_Free(&second);
}

TEST_F(ExtensionTest, LibrariesComeOnlyFromTheInstalledFolder) {
  const int reals[2] = {kDLLTypeReal, kDLLTypeReal};
  const std::string inst = folders.temp + "/inst/libtessext.so";
  const std::string names[] = {
      "liblocal.so",                          // only in the local folder
      "../local/liblocal.so",                 // climbing out
      "sub/../../local/liblocal.so",
      folders.temp + "/local/liblocal.so",    // absolute, in the local folder
      TESS_TEST_EXTENSION,                    // absolute, outside both roots
      "",
  };
  // The symbol add2 exists in the library, as the accepted call at the end shows, so the refusals
  // concern the path.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DLL_Define(name.c_str(), "add2", 0, 2, reals, false), -1);
  }
  // The installed folder's own full path is accepted, in either form.
  EXPECT_GE(DLL_Define(inst.c_str(), "add2", 0, 2, reals, false), 0) << ConsoleText();
}

TEST_F(ExtensionTest, DamagedChunksAreRefusedAsBadGameFiles) {
  const std::vector<uint8_t> good = Pack_WriteGame(ExtensionGame());
  // Follows the offsets from the chunk body to the first package, its first file and that file's
  // first function. The body starts with the package count, hence + 4 for the first offset.
  // Offsets count from the start of the file, so they index good directly.
  const size_t body = ExtnAt(good) + 8;
  const uint32_t package = Word(good, body + 4);
  const uint32_t file = Word(good, package + 16);
  const uint32_t function = Word(good, file + 20);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Each case replaces one word. Some values aim at 32-bit arithmetic: 0x3FFFFFFF entries of 4
  // bytes take 0xFFFFFFFC bytes, and adding 4 more wraps to 0. Offset 4 lies inside the file but
  // before the chunk, and good.size() is the first offset past the end.
  const Damage damages[] = {
      {"package count past the chunk", body, 0x10000},
      {"package record outside the chunk", body + 4, 4},
      {"package record beyond the file", body + 4, 0xFFFFFFF0u},
      {"file count past the chunk", package + 12, 0x3FFFFFFF},
      {"file record outside the chunk", package + 16, 1},
      {"package name outside the file", package + 4, 0x7FFFFFFF},
      {"function count past the chunk", file + 16, 1000},
      {"function record outside the chunk", file + 20, uint32_t(good.size())},
      {"argument count past the chunk", function + 20, 0xFFFFFFFF},
      {"function id far beyond the chunk", function + 4, 0x7FFFFFFF},
      {"external name outside the file", function + 16, uint32_t(good.size()) + 5},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh copy for each case keeps the damages from adding up.
    std::vector<uint8_t> bytes = good;
    PutWord(bytes, d.at, d.value);
    ConsoleText().clear();
    // The frame still points into the image of the previous round, which Load is about to replace.
    GameFile_SetFrame(nullptr, 0);
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_NE(ConsoleText().find("Bad game file: "), std::string::npos) << ConsoleText();
    Extension_Free();
  }
}

// The seeds of the EXTN fuzz target: each loads or is refused, within bounds.
TEST_F(ExtensionTest, EveryCorpusInputLoadsOrIsRefused) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "Extension";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ConsoleText().clear();
    // A refused input must also explain itself on the console; for a loaded one there is nothing
    // more to check.
    if (extension_fuzz::LoadInput(bytes.data(), uint32_t(bytes.size())) == 0) {
      EXPECT_NE(ConsoleText().find("Bad game file: "), std::string::npos);
    }
    inputs++;
  }
  // Without this an empty corpus folder would pass unnoticed.
  EXPECT_GT(inputs, 0);
}

// A game whose header asks for the sandbox (flag 0x1000) has no way to
// native code: none of the external-call builtins is registered.
TEST_F(ExtensionTest, TheSandboxFlagRegistersNoExternalCallBuiltin) {
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox);
    g_GameFile.storePlatform = sandbox;
    // Empties the builtin table first. Otherwise the names registered in the round without the
    // sandbox would still be found in the round with it.
    Code_Function_Free();
    Function_Misc_Register();
    for (const char* name : {"external_define", "external_call", "external_free", "external_define8", "external_call0"}) {
      int32_t id = -1;
      EXPECT_EQ(Code_Function_Find(name, &id), sandbox ? 0 : 1) << name;
    }
  }
  g_GameFile.storePlatform = false;
  Code_Function_Free();
}
