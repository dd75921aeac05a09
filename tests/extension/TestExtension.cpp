// A small native library that the extension tests place in a game's installed
// folder and call through the external-call layer: reals, texts, both
// argument orders, sixteen reals, and the functions that packages name for
// their initialisation and finalisation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
double g_Initialised = 0.0;
char g_Text[256];
}  // namespace

extern "C" {

double add2(double a, double b) { return a + b; }

// The result lives in one buffer that the next call overwrites.
const char* greet(const char* name) {
  std::snprintf(g_Text, sizeof g_Text, "hello %s", name);
  return g_Text;
}

const char* no_text() { return nullptr; }

// Text and real in both orders: the prototype decides which register each
// takes.
double text_then_real(const char* text, double scale) { return double(std::strlen(text)) * scale; }
const char* real_then_text(double count, const char* text) {
  std::snprintf(g_Text, sizeof g_Text, "%d:%s", int(count), text);
  return g_Text;
}

double sum8(double a, double b, double c, double d, double e, double f, double g, double h) {
  return a + b + c + d + e + f + g + h;
}

// Weighted, so that an argument in the wrong place shows.
double weigh16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
               double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
  const double a[16] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16};
  double sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += a[i] * (i + 1);
  return sum;
}

// Three to seven arguments, text and reals mixed where the prototype allows
// it; each argument weighed by its place.
double mix3(const char* text, double a, double b) { return double(std::strlen(text)) * 100.0 + a * 10.0 + b; }
const char* mix4(double a, const char* t, double b, const char* u) {
  std::snprintf(g_Text, sizeof g_Text, "%g%s%g%s", a, t, b, u);
  return g_Text;
}
double weigh5(double a1, double a2, double a3, double a4, double a5) { return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5; }
double weigh6(double a1, double a2, double a3, double a4, double a5, double a6) {
  return weigh5(a1, a2, a3, a4, a5) + 6 * a6;
}
double weigh7(double a1, double a2, double a3, double a4, double a5, double a6, double a7) {
  return weigh6(a1, a2, a3, a4, a5, a6) + 7 * a7;
}

double ext_init() {
  g_Initialised = 42.0;
  return 1.0;
}

double ext_initialised() { return g_Initialised; }

// Finalisation leaves a mark in the file TESS_TEST_EXTENSION_MARK names.
double ext_final() {
  const char* mark = std::getenv("TESS_TEST_EXTENSION_MARK");
  if (mark == nullptr) return 0.0;
  if (FILE* out = std::fopen(mark, "w")) {
    std::fprintf(out, "finalised %g\n", g_Initialised);
    std::fclose(out);
  }
  return 1.0;
}
}
