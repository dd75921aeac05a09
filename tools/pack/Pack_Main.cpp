// tessarine-pack PROJECT_DIR -o OUT [--code-text]: writes a game file from a
// project folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "Pack_Game.h"

int main(int argc, char** argv) {
  std::string project, out;
  bool codeText = false;
  bool usage = false;
  for (int i = 1; i < argc && !usage; i++) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--code-text") == 0) {
      codeText = true;
    } else if (project.empty() && argv[i][0] != '-') {
      project = argv[i];
    } else {
      usage = true;
    }
  }
  if (usage || project.empty() || out.empty()) {
    std::fprintf(stderr, "usage: tessarine-pack PROJECT_DIR -o OUT_DIR|FILE.win [--code-text]\n");
    return 2;
  }
  std::string error;
  if (!Pack_Run(project, out, error, codeText)) {
    std::fprintf(stderr, "tessarine-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
