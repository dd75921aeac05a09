// The host's touch script as the host plays it: what its lines give, and the
// page points its touches arrive at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../host/HostDialogWindow.cpp"
#include "../../host/HostDialogs.cpp"
#include "../../host/HostScripts.cpp"
#include "../../host/HostSignals.cpp"
#include "../../host/HostWindow.cpp"

namespace {

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path s_Root =
      std::filesystem::temp_directory_path() / ("tessarine_scripts_test_" + std::to_string(getpid()));
  return s_Root;
}

// The touches a script of these lines gives; false with the error when the
// script is refused.
bool ReadTouches(const std::string& lines, std::vector<tessarine::TouchEvent>* touches, std::string* error) {
  const std::filesystem::path path = ScratchFolder() / "touches.txt";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << lines;
  touches->clear();
  return tessarine::ReadTouchScript(path.c_str(), touches, error);
}

}  // namespace

TEST(HostScripts, ATouchOffThePictureTouchesItsEdgeAndNoNumberIsRefused) {
  std::vector<tessarine::TouchEvent> touches;
  std::string error;
  ASSERT_TRUE(ReadTouches("1 press 799 479\n1 press 2147483648 5e9\n1 press -1e30 -3\n1 press 0 0\n", &touches,
                          &error))
      << error;
  ASSERT_EQ(touches.size(), 4u);
  const auto page = [](const tessarine::TouchEvent& touch) {
    int32_t x = 0, y = 0;
    tessarine::TouchPagePoint(touch, tessarine::kSurfaceWidth, tessarine::kSurfaceHeight,
                              tessarine::kHostOrientation, &x, &y);
    return std::pair<int32_t, int32_t>(x, y);
  };
  EXPECT_EQ(page(touches[1]), page(touches[0]));
  EXPECT_EQ(page(touches[2]), page(touches[3]));

  for (const char* line : {"1 press nan 5\n", "1 move 5 inf\n", "1 release -inf 0 2\n"}) {
    SCOPED_TRACE(line);
    touches.clear();
    EXPECT_FALSE(ReadTouches(line, &touches, &error));
    EXPECT_NE(error.find("touches.txt:1: expected FRAME press|move|release X Y [ID]"), std::string::npos) << error;
  }
  std::filesystem::remove_all(ScratchFolder());
}

TEST(HostScripts, ALongLineIsOneLine) {
  // A comment of 300 characters whose end reads like an event, then an
  // event: two lines, one event.
  std::vector<tessarine::TouchEvent> touches;
  std::string error;
  EXPECT_TRUE(ReadTouches("# " + std::string(290, '-') + " 7 press 1 1\n4 press 10 20\n", &touches, &error)) << error;
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].frame, 4);
  // A line that does not fit the form is named by its own number.
  EXPECT_FALSE(ReadTouches("# " + std::string(290, '-') + "\n4 press 10 20\n5 press x\n", &touches, &error));
  EXPECT_NE(error.find("touches.txt:3: expected"), std::string::npos) << error;
  std::filesystem::remove_all(ScratchFolder());
}

// A pad script line gives its event, or is refused with its line: pads 0 to
// 3, buttons 0 to 15 and axes 0 to 3 (the game's gp_ constants), values in
// their ranges.
TEST(HostScripts, APadLineOutsideThePadsButtonsOrAxesIsRefused) {
  const std::filesystem::path path = ScratchFolder() / "pads.txt";
  std::filesystem::create_directories(path.parent_path());
  struct Case {
    const char* line;
    bool ok;
  } const cases[] = {
      {"1 0 connect", true},        {"1 3 disconnect", true},     {"1 4 connect", false},
      {"1 -1 connect", false},      {"2 0 button 0 1", true},     {"2 0 button 15 0.5", true},
      {"2 0 button 16 1", false},   {"2 0 button -1 1", false},   {"2 0 button 3 1.5", false},
      {"3 1 axis 0 -1", true},      {"3 1 axis 3 1", true},       {"3 1 axis 4 0.5", false},
      {"3 1 axis 2 -1.5", false},   {"3 1 axis 2", false},        {"0 0 connect", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(path) << "# a pad\n" << c.line << "\n";
    std::vector<tessarine::PadEvent> pads;
    std::string error;
    EXPECT_EQ(tessarine::ReadPadScript(path.c_str(), &pads, &error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(pads.size(), 1u);
    } else {
      EXPECT_NE(error.find("pads.txt:2: expected FRAME PAD"), std::string::npos) << error;
    }
  }
  std::filesystem::remove_all(ScratchFolder());
}
