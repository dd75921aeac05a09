// The raw limit beside Bunnymark: the same bunnies moved the same way and drawn
// with plain OpenGL ES calls, one textured quad each (four vertices, a shared
// index buffer), all in one draw per frame into an 800 x 480 target, on the
// same software device. Each frame is then presented as the runner presents
// its own: drawn turned onto a 480 x 800 surface standing for the host's
// (the phone's portrait surface, as Bunnymark_bench's host makes it), one
// textured strip. Frames are measured after a warm-up.
//
// Usage: BunnyRaw_bench BUNNIES FRAMES [WARMUP] [--no-present] [--copy-present] [--tuned]
// (--no-present: the frame is drawn and not shown, the raw limit of the
// drawing alone; --copy-present: the frame is presented as LOVE presents
// its canvas, one untransformed copy onto a surface of its own size standing
// for the window, the limit of a runner that shows its frame unturned;
// --tuned: glibc's allocator keeps freed heap and serves
// large blocks from it, so the driver's per-frame buffers cost no fresh
// mappings: the tuned bare program.)
// Prints one line: "frames F us_per_frame U cpu_us_per_frame C
// draws_per_frame 2" (C: processor time of all threads; the draws: the
// bunnies and the present).
#include <GLES3/gl3.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/gpu/Gpu.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kBunnyW = 24, kBunnyH = 32;

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_pos.x / 400.0 - 1.0, 1.0 - a_pos.y / 240.0, 0.0, 1.0);
})";

const char* kPixelShader = R"(#version 300 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(u_tex, v_uv); })";

// The present: the frame turned a quarter onto the host's surface.
const char* kPresentVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_pos, 0.0, 1.0);
})";

GLuint Compile(GLenum kind, const char* text) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) std::fprintf(stderr, "BunnyRaw_bench: shader does not compile\n");
  return shader;
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Bunny {
  float x, y, vx, vy;
};

struct Vertex {
  float x, y, u, v;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: BunnyRaw_bench BUNNIES FRAMES [WARMUP] [--no-present] [--copy-present] [--tuned]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const long frames = std::strtol(argv[2], nullptr, 10);
  const long warmup = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 10;
  bool presents = true, copies = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-present") == 0) {
      presents = false;
    } else if (std::strcmp(argv[i], "--copy-present") == 0) {
      copies = true;
    } else if (std::strcmp(argv[i], "--tuned") == 0) {
      mallopt(M_TRIM_THRESHOLD, 512 << 20);
      mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
  }
  if (count < 1 || frames < 1 || warmup < 0) return 2;

  // Our device layer only makes the context current; everything below is
  // plain OpenGL ES.
  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;
  if (gpu::CreateDevice(&device, &context) < 0) return 1;

  // A w x h texture and the framebuffer that draws into it.
  const auto makeTarget = [](GLsizei w, GLsizei h, GLuint* texture, GLuint* framebuffer) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  };
  // The host's surface, portrait, as Bunnymark_bench's host makes it; the
  // window of --copy-present, landscape, the frame's size.
  GLuint hostSurface = 0, hostFramebuffer = 0, windowSurface = 0, windowFramebuffer = 0;
  makeTarget(kHeight, kWidth, &hostSurface, &hostFramebuffer);
  makeTarget(kWidth, kHeight, &windowSurface, &windowFramebuffer);

  GLuint target = 0, framebuffer = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glViewport(0, 0, kWidth, kHeight);

  // A bunny-sized picture with transparent corners.
  std::vector<uint32_t> picture(kBunnyW * kBunnyH);
  for (int y = 0; y < kBunnyH; ++y)
    for (int x = 0; x < kBunnyW; ++x)
      picture[y * kBunnyW + x] = ((x - 12) * (x - 12) + (y - 20) * (y - 20) < 110 || (y < 14 && (x / 3) % 3 == 1)) ? 0xFFF0F5FAu : 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kBunnyW, kBunnyH, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kPixelShader));
  glLinkProgram(program);
  glUseProgram(program);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  const GLuint presentProgram = glCreateProgram();
  glAttachShader(presentProgram, Compile(GL_VERTEX_SHADER, kPresentVertexShader));
  glAttachShader(presentProgram, Compile(GL_FRAGMENT_SHADER, kPixelShader));
  glLinkProgram(presentProgram);
  // Clip position and texture coordinates of the strip: the frame's left
  // edge along the surface's bottom, its top along the surface's right.
  const Vertex present[4] = {{1, -1, 0, 1}, {-1, -1, 0, 0}, {1, 1, 1, 1}, {-1, 1, 1, 0}};
  GLuint presentBuffer = 0, presentArray = 0, bunnyArray = 0;
  glGenVertexArrays(1, &presentArray);
  glGenVertexArrays(1, &bunnyArray);
  glBindVertexArray(presentArray);
  glGenBuffers(1, &presentBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, presentBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof present, present, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glBindVertexArray(bunnyArray);

  std::vector<uint32_t> indices(static_cast<size_t>(count) * 6);
  for (long i = 0; i < count; ++i) {
    const uint32_t v = static_cast<uint32_t>(i * 4);
    const uint32_t quad[6] = {v, v + 1, v + 2, v + 2, v + 1, v + 3};
    for (int k = 0; k < 6; ++k) indices[i * 6 + k] = quad[k];
  }
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));

  // The game's starting speeds and places, spread by the instance number.
  std::vector<Bunny> bunnies(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    const long id = 100000 + i;
    bunnies[i] = {static_cast<float>((id * 31) % 800), static_cast<float>((id * 17) % 240),
                  ((id * 7919) % 1000) / 100.0f - 5, ((id * 104729) % 1000) / 100.0f - 5};
  }
  std::vector<Vertex> vertices(static_cast<size_t>(count) * 4);

  std::chrono::steady_clock::duration spent{};
  double cpuSpent = 0;
  for (long frame = 0; frame < warmup + frames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    for (long i = 0; i < count; ++i) {
      Bunny& b = bunnies[i];
      b.x += b.vx;
      b.y += b.vy;
      b.vy += 0.5f;
      if (b.x < 0) { b.x = 0; b.vx = -b.vx; }
      if (b.x > 800) { b.x = 800; b.vx = -b.vx; }
      if (b.y > 480) { b.y = 480; b.vy = -b.vy * 0.85f; }
      if (b.y < 0) { b.y = 0; b.vy = 0; }
      const float l = b.x - 12, t = b.y - 16, r = l + kBunnyW, d = t + kBunnyH;
      Vertex* v = &vertices[i * 4];
      v[0] = {l, t, 0, 0};
      v[1] = {r, t, 1, 0};
      v[2] = {l, d, 0, 1};
      v[3] = {r, d, 1, 1};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glUseProgram(program);
    glBindVertexArray(bunnyArray);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    if (presents && copies) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer);
      glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else if (presents) {
      glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
      glViewport(0, 0, kHeight, kWidth);
      glUseProgram(presentProgram);
      glBindVertexArray(presentArray);
      glBindTexture(GL_TEXTURE_2D, target);
      glDisable(GL_BLEND);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
    if (frame >= warmup) {
      spent += std::chrono::steady_clock::now() - start;
      cpuSpent += ProcessSeconds() - cpuStart;
    }
  }
  const double us = std::chrono::duration<double, std::micro>(spent).count() / double(frames);
  std::printf("frames %ld us_per_frame %.1f cpu_us_per_frame %.1f draws_per_frame %d\n", frames, us, cpuSpent * 1e6 / double(frames),
              presents && !copies ? 2 : 1);
  context->Release();
  device->Release();
  return 0;
}
