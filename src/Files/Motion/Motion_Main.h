// Motion planning grids: rectangles of the room cut into equal cells, each
// free (0) or forbidden (-1), that game code marks and then asks for the
// shortest path over free cells (a breadth-first search). Grids live in one
// table and are named by their index; an index outside the table or naming an
// empty slot makes every operation do nothing. So does a grid whose cell width
// or height is below 1: no operation divides by its cell size.
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;
class CPath;

// Cell values between operations.
constexpr int32_t kGridFree = 0;
constexpr int32_t kGridForbidden = -1;
// The most cells a grid may have: the search queue, which can hold every cell
// at once, then still fits in one memory-manager block.
constexpr int64_t kGridMaxCells = int64_t(1) << 27;

class CGrid {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // Every cell free. hcells x vcells must lie within 0 .. kGridMaxCells
  // (MotionGrid_Create checks it).
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
  virtual ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // Cell sizes of at least 1: every operation on the cells needs them.
  bool Usable() const { return m_CellWidth >= 1 && m_CellHeight >= 1; }
  bool Inside(int32_t h, int32_t v) const { return h >= 0 && h < m_HCells && v >= 0 && v < m_VCells; }
  // Cell (h, v), stored column by column.
  int32_t& Cell(int32_t h, int32_t v) { return m_pCells[int64_t(h) * m_VCells + v]; }

  void SetAll(int32_t value);
  // The cells under the room rectangle, corners in either order, clipped.
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  // Forbids the cells under the instance's bounding box; with precise only
  // those whose rectangle the instance's shape meets.
  void AddInstance(CInstance* inst, bool precise);
  // The shortest path over free cells from start to goal written into path
  // (start, centres of the cells between, goal): 1, or 0 with the path
  // unchanged when a point lies outside or on a forbidden cell or the goal
  // cannot be reached.
  int FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal);
  // Each cell as a filled rectangle, red when forbidden, else green.
  void Draw();

  // Fields, in the system's order.
  int32_t m_Left;
  int32_t m_Top;
  int32_t m_CellWidth;
  int32_t m_CellHeight;
  int32_t m_HCells;
  int32_t m_VCells;
  int32_t* m_pCells;  // memory-manager block owned by the grid; null without cells
  int32_t m_CellCount;

 private:
  // The cell column (row) of a room coordinate: truncated toward zero.
  int64_t ColumnOf(int64_t x) const { return (x - m_Left) / m_CellWidth; }
  int64_t RowOf(int64_t y) const { return (y - m_Top) / m_CellHeight; }
  // The point lies in the grid's area and its cell is not forbidden.
  bool OpenPoint(int32_t x, int32_t y, int32_t* h, int32_t* v);
  void WritePath(CPath* path, int32_t hs, int32_t vs, int32_t hg, int32_t vg, int32_t xstart, int32_t ystart,
                 int32_t xgoal, int32_t ygoal, bool diagonal);
};

// The grid at index when it exists and is usable, else null.
CGrid* MotionGrid_Get(int32_t index);

// A new grid in the first empty slot (or a new slot at the end); its index.
// -1, and no grid, when a count is negative or the cells would exceed
// kGridMaxCells.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t index);
// Deletes every grid, empties the table and frees the search queue (shutdown).
void MotionGrid_FreeAll();
void MotionGrid_ClearAll(int32_t index);
void MotionGrid_ClearCell(int32_t index, int32_t h, int32_t v);
void MotionGrid_AddCell(int32_t index, int32_t h, int32_t v);
// The cell's value; -1 for a cell outside the grid or no grid.
int32_t MotionGrid_GetCell(int32_t index, int32_t h, int32_t v);
void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddInstance(int32_t index, CInstance* inst, bool precise);
int MotionGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                    bool diagonal);
void MotionGrid_Draw(int32_t index);
// Every cell as a real into the ds_grid of the same size; a missing grid or
// ds_grid, or another size, is reported as a run-time error (not fatal).
void MotionGrid_ToDSGrid(int32_t index, int32_t dsGrid);
