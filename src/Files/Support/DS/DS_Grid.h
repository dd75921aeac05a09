// CDS_Grid: width x height cells addressed by (x, y), stored row by row
// (cell (x, y) is element x + y * width) (ds_grid). Every cell always holds a
// value; new cells are real 0. Rectangles are given as two corners in either
// order and clipped to the grid; disks as a real centre and radius. Scans run
// x outer, y inner, both ascending.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"

class CDS_Grid : public DS_Object {
 public:
  // The version word that begins the text form.
  static constexpr int32_t kTextVersion = 601;
  enum Op : int { OP_SET = 0, OP_ADD = 1, OP_MULTIPLY = 2 };
  // A grid holds at most DS_MAX_SLOTS cells; larger sizes are refused.
  static bool SizeFits(int64_t width, int64_t height);

  RValue* m_pCells;  // memory-manager block of width * height values
  int32_t m_Width;
  int32_t m_Height;

  // A negative or too large size gives a 0 x 0 grid.
  CDS_Grid(int32_t width, int32_t height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Every cell released; then width x height cells of real 0 (the block only
  // grows), or no cells and a 0 x 0 grid when either size is 0. false (grid
  // unchanged) for a negative or too large size.
  bool SetSize(int32_t width, int32_t height);
  void Free() { SetSize(0, 0); }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < m_Width && y >= 0 && y < m_Height; }
  // The cell, or null outside.
  RValue* Cell(int32_t x, int32_t y) const {
    return Inside(x, y) ? &m_pCells[int64_t(y) * m_Width + x] : nullptr;
  }
  // Slot copy into the cell; a position outside the grid changes nothing.
  void SetValue(int32_t x, int32_t y, const RValue* value);
  // Same size as source and copies of its cells. Onto itself: nothing.
  void Assign(const CDS_Grid* source);
  // New size (each > 0), keeping the cells inside both sizes. false for a size
  // that does not fit.
  bool Resize(int32_t width, int32_t height);
  // Every cell becomes a copy of value.
  void Clear(const RValue* value);

  // Set: slot copy. Add: reals summed, strings joined, other pairs set.
  // Multiply: reals multiplied, other pairs unchanged.
  static void ApplyOp(int op, RValue* cell, const RValue* value);
  void OpCell(int op, int32_t x, int32_t y, const RValue* value);
  void OpRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
  void OpDisk(int op, double cx, double cy, double r, const RValue* value);
  // Applies the source's region (x1, y1)-(x2, y2) onto this grid at (x, y),
  // clipped to both grids, in an order that reads every source cell before it
  // is overwritten when source is this grid.
  void OpGridRegion(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t x, int32_t y);

  // Sum and mean of the cells that are reals (mean 0 when none is).
  double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  double GetDiskSum(double cx, double cy, double r) const;
  double GetDiskMean(double cx, double cy, double r) const;
  // The least / greatest cell of the first cell's kind (null when no cell is
  // visited). Ties keep the earlier cell.
  const RValue* GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  const RValue* GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  const RValue* GetDiskMin(double cx, double cy, double r) const;
  const RValue* GetDiskMax(double cx, double cy, double r) const;
  // The first cell equal to value by DS equality; its x or y, or -1.
  int ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  int32_t ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  int32_t ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
  int ValueDiskExists(double cx, double cy, double r, const RValue* value) const;
  int32_t ValueDiskX(double cx, double cy, double r, const RValue* value) const;
  int32_t ValueDiskY(double cx, double cy, double r, const RValue* value) const;

  // width * height * 8 random exchanges of two cells.
  void Shuffle();
  // Orders the rows by the cells of column; sign 1 ascending, -1 descending.
  void Sort(int32_t column, int sign);

  // Text form 601, cells column by column; reading refuses a text of another
  // form or a damaged one and then leaves the grid as it was.
  char* WriteText() const;
  bool ReadText(const char* text, bool legacy);

 private:
  bool FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t* fx,
                 int32_t* fy) const;
  bool FindDiskValue(double cx, double cy, double r, const RValue* value, int32_t* fx,
                     int32_t* fy) const;
};

// Row order of the grid sort, a strict order: two reals by value (NaN after
// every number), two strings by strcmp (a null text as ""), and across kinds
// strings before other kinds before reals; times sign.
int DS_Grid_CompareRows(const CDS_Grid* grid, int32_t column, int sign, int32_t rowA, int32_t rowB);
