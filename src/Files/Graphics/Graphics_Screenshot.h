// PNG writing, and screenshots of the host's surface: the surface of a phone is upright only
// when the phone is held in the display's orientation, so a picture of it is
// turned the way the player turns the phone before it is written as a PNG
// file. Pixels are R, G, B, A bytes, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a point of the upright picture (u, v: 0..1 from its top-left) lies on
// the surface (su, sv: 0..1 from the surface's top-left), for a phone held in
// orientation. A window host maps the mouse with it.
void GR_Screenshot_Surface_Point(int32_t orientation, float u, float v, float* su, float* sv);
// The surface (w x h) as seen on a phone held in orientation (1 landscape-left,
// 2 landscape-right, 4 portrait, 8 portrait upside down); out receives
// outW x outH pixels.
void GR_Screenshot_Turn(const uint8_t* rgba, uint32_t w, uint32_t h, int32_t orientation, std::vector<uint8_t>* out, uint32_t* outW,
                        uint32_t* outH);
// Sets the alpha of count pixels to 255: a picture of the screen as the
// player sees it, whatever alpha the frame's drawing left.
void GR_Screenshot_MakeOpaque(uint8_t* rgba, size_t count);
// Writes an 8-bit RGBA PNG file at a host path; false when the file cannot be
// written.
bool GR_Screenshot_Write_PNG(const char* path, const uint8_t* rgba, uint32_t w, uint32_t h);

// --- PNG writing ---------------------------------------------------------------------------
// Encodes w x h pixels (rows top first, each w x 4 bytes) as an 8-bit RGBA PNG
// image into out: null, or the message of the stage that failed.
const char* GR_PNG_Encode(const uint8_t* rgba, uint32_t w, uint32_t h, std::vector<uint8_t>* out);
// Game code's PNG files: the name maps into the local folder, whose folders on
// the way are made. 1 on success; 0 when the file cannot be written (a failed
// encoding stage says which on the console).
int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
// Writes the rectangle of the screen, cut to the application surface's size,
// as an opaque PNG file of the local folder (write_png_file).
void GR_Screen_Save_Rect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h);
// The same for a rectangle of game positions, read as draw_getpixel reads
// them through view region view (GR_Screen_Read_Game), cut to the drawing
// area (the application surface's size at the port scales).
void GR_Screen_Save_Game_Rect(const char* name, int32_t view, int32_t x, int32_t y, int32_t w, int32_t h);
// Exchanges the first and third byte (red and blue) of every 4-byte pixel of
// a block in place; nothing when either count is not positive.
void Graphics_SwapRedBlue(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows);
