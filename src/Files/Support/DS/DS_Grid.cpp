/*
 * Holds a two-dimensional table of values in one block, stored row by row, so cell (x, y) sits at
 * index y * width + x. Region calls first clip their rectangle or disk to the grid, then hand a
 * small callback to a shared walker that goes column by column; the callback sums, compares,
 * searches or modifies the cell, and can stop the walk by returning false. Resizing and loading
 * from text build a fresh block first and swap it in afterwards. An empty grid has a null block
 * and both sizes zero, which makes clipped regions empty too.
 */
#include "Files/Support/DS/DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/MemoryStream.h"
#include "Files/Support/Support_Random.h"
#include "Memory/MemoryManager.h"

namespace {

// The clipped rectangle of two corners in either order.
struct Rect {
  int32_t x1, y1, x2, y2;  // empty when x1 > x2 or y1 > y2
};

// Sorts the corners before clipping. In a grid 5 wide, x corners 7 and 3 become 3 to 4; corners -4
// and -2 become 0 to -2, which is empty, so the loops over it do nothing.
Rect ClipRect(const CDS_Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Rect r;
  r.x1 = std::max(0, std::min(x1, x2));
  r.x2 = std::min(g->m_Width - 1, std::max(x1, x2));
  r.y1 = std::max(0, std::min(y1, y2));
  r.y2 = std::min(g->m_Height - 1, std::max(y1, y2));
  return r;
}

// The bounding box of a disk, clipped; a NaN input gives an empty box.
struct Disk {
  double cx, cy, r;
  Rect box;
};

// Clamping comes before the cast because converting a double outside the int32_t range is
// undefined. The result -1 or limit lies just outside the grid, so a disk entirely to one side
// still ends up with an empty box.
int32_t ClampToGrid(double v, int32_t limit) {
  // limit is the grid's size; values beyond [-1, limit] (infinities included)
  // do not change the loops. NaN never reaches here.
  if (v < -1.0) return -1;
  if (v > double(limit)) return limit;
  return int32_t(v);
}

Disk MakeDisk(const CDS_Grid* g, double cx, double cy, double r) {
  // The box starts as 0 to -1 on both axes, so the early return below hands back a disk that
  // visits nothing.
  Disk d{cx, cy, r, {0, 0, -1, -1}};
  if (std::isnan(cx) || std::isnan(cy) || std::isnan(r)) return d;
  // Floor on the low side and ceil on the high side widen the box outwards, so no cell on the rim
  // is lost. The box is only a first selection; InDisk decides for each cell.
  d.box.x1 = std::max(0, ClampToGrid(std::floor(cx - r), g->m_Width));
  d.box.x2 = std::min(g->m_Width - 1, ClampToGrid(std::ceil(cx + r), g->m_Width));
  d.box.y1 = std::max(0, ClampToGrid(std::floor(cy - r), g->m_Height));
  d.box.y2 = std::min(g->m_Height - 1, ClampToGrid(std::ceil(cy + r), g->m_Height));
  return d;
}

// Compares squares, which avoids a root, and counts the rim as inside. With centre (2, 2) and
// radius 1, cell (3, 2) gives 1 >= 1 and belongs, while (3, 3) gives 1 >= 2 and does not.
inline bool InDisk(const Disk& d, int32_t x, int32_t y) {
  const double dx = double(x) - d.cx;
  const double dy = double(y) - d.cy;
  return d.r * d.r >= dx * dx + dy * dy;
}

// Visits the cells of a rectangle, x outer, y inner; stops when f returns false.
template <typename F>
void ForRect(const CDS_Grid* g, const Rect& r, F f) {
  for (int32_t x = r.x1; x <= r.x2; ++x) {
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      // Returning here leaves both loops at once, which is how a search ends at its first match.
      if (!f(x, y, g->Cell(x, y))) return;
    }
  }
}

template <typename F>
void ForDisk(const CDS_Grid* g, const Disk& d, F f) {
  ForRect(g, d.box, [&](int32_t x, int32_t y, RValue* cell) {
    // A cell outside the disk answers true so that the walk goes on; false would end it for the
    // remaining cells as well.
    if (!InDisk(d, x, y)) return true;
    return f(x, y, cell);
  });
}

// Sum of the real cells and their number.
struct SumCount {
  double sum = 0.0;
  int64_t count = 0;
  // Cells of other kinds are left out of both the sum and the count, so they do not pull the mean
  // down: 2, a string and 4 give sum 6, count 2 and mean 3. The result is always true because the
  // whole region must be visited.
  bool Add(const RValue* cell) {
    if (cell->kind == VALUE_REAL) {
      sum += cell->val;
      ++count;
    }
    return true;
  }
  // Without a real cell the mean is 0 instead of a division by zero.
  double Mean() const { return count > 0 ? sum / double(count) : 0.0; }
};

// The candidate of a minimum (wanted -1) or maximum (wanted 1) search.
struct Extreme {
  int wanted;
  // Points into the grid itself, not at a copy, and stays null when the region has no cells.
  const RValue* best = nullptr;
  // The first cell visited fixes the kind of the result, and cells of another kind are passed
  // over. A minimum over 3, "a", 1 is 1, but over "b", 3, "a" it is "a". Comparisons are strict,
  // so among equal cells the first one visited stays.
  bool Visit(const RValue* cell) {
    if (best == nullptr) {
      best = cell;
    } else if (cell->kind == best->kind) {
      if (cell->kind == VALUE_REAL) {
        if (wanted < 0 ? cell->val < best->val : cell->val > best->val) best = cell;
      } else if (cell->kind == VALUE_STRING && cell->pString != nullptr && best->pString != nullptr) {
        const int c = std::strcmp(cell->pString, best->pString);
        if (wanted < 0 ? c < 0 : c > 0) best = cell;
      }
    }
    return true;
  }
};

// A grid of this many cells, or null when there are none.
RValue* NewCells(int64_t cells) {
  RValue* items = nullptr;
  DS_GrowSlots(&items, cells);
  return items;
}

}  // namespace

// Both sides are limited to INT32_MAX before the product is formed, so the 64-bit multiplication
// cannot overflow.
bool CDS_Grid::SizeFits(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
         width * height <= DS_MAX_SLOTS;
}

// The members are set to empty first because SetSize reads the old size to release old cells. A
// size that SetSize refuses leaves an empty grid.
CDS_Grid::CDS_Grid(int32_t width, int32_t height) : m_pCells(nullptr), m_Width(0), m_Height(0) {
  if (!SetSize(width, height)) SetSize(0, 0);
}

CDS_Grid::~CDS_Grid() {
  DS_FreeSlots(m_pCells);
  m_pCells = nullptr;
}

// Discards the contents even when the size does not change; Resize is the call that keeps them. A
// refused size returns false before anything is touched.
bool CDS_Grid::SetSize(int32_t width, int32_t height) {
  if (!SizeFits(width, height)) return false;
  const int64_t old = int64_t(m_Width) * m_Height;
  // The old values are released while m_Width and m_Height still describe the old block.
  for (int64_t i = 0; i < old; ++i) DS_SlotFree(&m_pCells[i]);
  // One zero side makes both sizes zero, so a 0 by 5 grid is stored as 0 by 0 with a null block.
  if (width == 0 || height == 0) {
    DS_FreeSlots(m_pCells);
    m_pCells = nullptr;
    m_Width = 0;
    m_Height = 0;
    return true;
  }
  const int64_t cells = int64_t(width) * height;
  DS_GrowSlots(&m_pCells, cells);
  for (int64_t i = 0; i < cells; ++i) {
    m_pCells[i].v64 = 0;
    m_pCells[i].kind = VALUE_REAL;
  }
  m_Width = width;
  m_Height = height;
  return true;
}

void CDS_Grid::SetValue(int32_t x, int32_t y, const RValue* value) {
  RValue* const cell = Cell(x, y);
  if (cell != nullptr) DS_SlotCopy(cell, value);
}

void CDS_Grid::Assign(const CDS_Grid* source) {
  // Assigning a grid to itself must stop here, since SetSize would wipe the cells about to be
  // copied.
  if (source == this) return;
  if (!SetSize(source->m_Width, source->m_Height)) return;
  const int64_t cells = int64_t(m_Width) * m_Height;
  for (int64_t i = 0; i < cells; ++i) DS_SlotCopy(&m_pCells[i], &source->m_pCells[i]);
}

// Keeps the cells that lie in both the old and the new size, at the same coordinates; the rest
// stay as NewCells made them. The old block is released only after the copy.
bool CDS_Grid::Resize(int32_t width, int32_t height) {
  if (!SizeFits(width, height)) return false;
  const int64_t cells = int64_t(width) * height;
  RValue* const fresh = (width == 0 || height == 0) ? nullptr : NewCells(cells);
  const int32_t w = std::min(width, m_Width);
  const int32_t h = std::min(height, m_Height);
  if (fresh != nullptr) {
    for (int32_t y = 0; y < h; ++y) {
      // The target index uses the new width while Cell uses the old one, so values keep their
      // coordinates although their index moves: going from 2 to 3 columns, cell (0, 1) moves from
      // index 2 to index 3.
      for (int32_t x = 0; x < w; ++x) DS_SlotCopy(&fresh[int64_t(y) * width + x], Cell(x, y));
    }
  }
  DS_FreeSlots(m_pCells);
  m_pCells = fresh;
  m_Width = fresh != nullptr ? width : 0;
  m_Height = fresh != nullptr ? height : 0;
  return true;
}

void CDS_Grid::Clear(const RValue* value) {
  for (int32_t x = 0; x < m_Width; ++x) {
    for (int32_t y = 0; y < m_Height; ++y) SetValue(x, y, value);
  }
}

// The kinds of both operands choose the effect. Adding two reals sums them and adding two strings
// joins them; any other pair under add replaces the cell with a copy of the value, so "a" plus 5
// becomes 5. Multiply changes only a pair of reals and otherwise leaves the cell alone. Any other
// op stores the value.
void CDS_Grid::ApplyOp(int op, RValue* cell, const RValue* value) {
  switch (op) {
    case OP_ADD:
      if (cell->kind == VALUE_REAL && value->kind == VALUE_REAL) {
        cell->val += value->val;
        return;
      }
      if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING) {
        const char* const a = cell->pString != nullptr ? cell->pString : "";
        const char* const b = value->pString != nullptr ? value->pString : "";
        const size_t la = std::strlen(a);
        const size_t lb = std::strlen(b);
        // A joined text too long for the limit leaves the cell as it was.
        if (la + lb + 1 > 0x7FFFFFFFu) return;
        // Joined into a new text first: the value may be this very cell.
        char* const joined = static_cast<char*>(
            MemoryManager::Alloc(uint32_t(la + lb + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
        std::memcpy(joined, a, la);
        // Copies lb + 1 bytes so that the closing zero of b comes along.
        std::memcpy(joined + la, b, lb + 1);
        MemoryManager::Free(cell->pString);
        cell->pString = joined;
        return;
      }
      DS_SlotCopy(cell, value);
      return;
    case OP_MULTIPLY:
      if (cell->kind == VALUE_REAL && value->kind == VALUE_REAL) cell->val *= value->val;
      return;
    default:
      DS_SlotCopy(cell, value);
      return;
  }
}

void CDS_Grid::OpCell(int op, int32_t x, int32_t y, const RValue* value) {
  RValue* const cell = Cell(x, y);
  if (cell != nullptr) ApplyOp(op, cell, value);
}

void CDS_Grid::OpRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* cell) {
    ApplyOp(op, cell, value);
    return true;
  });
}

void CDS_Grid::OpDisk(int op, double cx, double cy, double r, const RValue* value) {
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t, int32_t, RValue* cell) {
    ApplyOp(op, cell, value);
    return true;
  });
}

// Applies a source rectangle to this grid with its clipped low corner landing on (x, y). Source
// and target may be the same grid, so the order of the visits matters.
void CDS_Grid::OpGridRegion(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t x, int32_t y) {
  // 64-bit arithmetic: corners and targets are any 32-bit values.
  int64_t sx1 = std::max<int64_t>(0, std::min(x1, x2));
  int64_t sx2 = std::min<int64_t>(source->m_Width - 1, std::max(x1, x2));
  int64_t sy1 = std::max<int64_t>(0, std::min(y1, y2));
  int64_t sy2 = std::min<int64_t>(source->m_Height - 1, std::max(y1, y2));
  int64_t tx = x;
  int64_t ty = y;
  // A negative target cuts off the source columns that would land left of the grid: with target -2
  // and source columns 0 to 4, sx1 becomes 2 and tx 0, so column 2 lands on column 0.
  if (tx < 0) {
    sx1 -= tx;
    tx = 0;
  }
  if (ty < 0) {
    sy1 -= ty;
    ty = 0;
  }
  // Trims the far side to what fits. In a grid 5 wide, columns 0 to 4 aimed at column 3 would
  // reach 7, so sx2 becomes 5 + 0 - 3 - 1 = 1, and columns 0 and 1 land on 3 and 4.
  if (m_Width - 1 < sx2 + tx - sx1) sx2 = m_Width + sx1 - tx - 1;
  if (m_Height - 1 < sy2 + ty - sy1) sy2 = m_Height + sy1 - ty - 1;
  if (sx1 > sx2 || sy1 > sy2) return;

  // When the target lies further along an axis, that axis is walked from its far end, so that an
  // overlapping copy within one grid reads each cell before writing over it. Moving columns 0 to 2
  // up by one handles 2, then 1, then 0.
  const bool xDown = sx1 < tx;
  const bool yDown = sy1 < ty;
  for (int64_t i = 0; i <= sx2 - sx1; ++i) {
    const int64_t sx = xDown ? sx2 - i : sx1 + i;
    for (int64_t j = 0; j <= sy2 - sy1; ++j) {
      const int64_t sy = yDown ? sy2 - j : sy1 + j;
      const int64_t dx = tx + sx - sx1;
      const int64_t dy = ty + sy - sy1;
      if (sx < 0 || sx >= source->m_Width || sy < 0 || sy >= source->m_Height) continue;
      if (dx < 0 || dx >= m_Width || dy < 0 || dy >= m_Height) continue;
      ApplyOp(op, Cell(int32_t(dx), int32_t(dy)), source->Cell(int32_t(sx), int32_t(sy)));
    }
  }
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  SumCount s;
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { return s.Add(c); });
  return s.sum;
}

double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  SumCount s;
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { return s.Add(c); });
  return s.Mean();
}

double CDS_Grid::GetDiskSum(double cx, double cy, double r) const {
  SumCount s;
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t, int32_t, RValue* c) { return s.Add(c); });
  return s.sum;
}

double CDS_Grid::GetDiskMean(double cx, double cy, double r) const {
  SumCount s;
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t, int32_t, RValue* c) { return s.Add(c); });
  return s.Mean();
}

// Returns a pointer to the winning cell in the grid, or null when the clipped region is empty.
// Callers must check for null and not keep the pointer across a change of size.
const RValue* CDS_Grid::GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme e{-1};
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { return e.Visit(c); });
  return e.best;
}

const RValue* CDS_Grid::GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme e{1};
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { return e.Visit(c); });
  return e.best;
}

const RValue* CDS_Grid::GetDiskMin(double cx, double cy, double r) const {
  Extreme e{-1};
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t, int32_t, RValue* c) { return e.Visit(c); });
  return e.best;
}

const RValue* CDS_Grid::GetDiskMax(double cx, double cy, double r) const {
  Extreme e{1};
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t, int32_t, RValue* c) { return e.Visit(c); });
  return e.best;
}

// Reports the first match in column order: with matches at (0, 5) and (1, 0) it gives (0, 5). The
// outputs are written only on a match, so callers that read them must look at the result first.
bool CDS_Grid::FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value,
                         int32_t* fx, int32_t* fy) const {
  bool found = false;
  ForRect(this, ClipRect(this, x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) {
    if (!DS_ValuesEqual(c, value)) return true;
    *fx = x;
    *fy = y;
    found = true;
    return false;
  });
  return found;
}

bool CDS_Grid::FindDiskValue(double cx, double cy, double r, const RValue* value, int32_t* fx,
                             int32_t* fy) const {
  bool found = false;
  ForDisk(this, MakeDisk(this, cx, cy, r), [&](int32_t x, int32_t y, RValue* c) {
    if (!DS_ValuesEqual(c, value)) return true;
    *fx = x;
    *fy = y;
    found = true;
    return false;
  });
  return found;
}

int CDS_Grid::ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
  // These need no starting value because only the found flag is used.
  int32_t x, y;
  return FindValue(x1, y1, x2, y2, value, &x, &y) ? 1 : 0;
}

int32_t CDS_Grid::ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
  int32_t x = -1, y = -1;
  return FindValue(x1, y1, x2, y2, value, &x, &y) ? x : -1;
}

// Runs the same search as ValueX, so for an unchanged grid and equal arguments the two results
// name the same cell, or are both -1.
int32_t CDS_Grid::ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const {
  int32_t x = -1, y = -1;
  return FindValue(x1, y1, x2, y2, value, &x, &y) ? y : -1;
}

int CDS_Grid::ValueDiskExists(double cx, double cy, double r, const RValue* value) const {
  int32_t x, y;
  return FindDiskValue(cx, cy, r, value, &x, &y) ? 1 : 0;
}

int32_t CDS_Grid::ValueDiskX(double cx, double cy, double r, const RValue* value) const {
  int32_t x = -1, y = -1;
  return FindDiskValue(cx, cy, r, value, &x, &y) ? x : -1;
}

int32_t CDS_Grid::ValueDiskY(double cx, double cy, double r, const RValue* value) const {
  int32_t x = -1, y = -1;
  return FindDiskValue(cx, cy, r, value, &x, &y) ? y : -1;
}

// Swaps random pairs of cells, eight draws per cell, so a 3 by 4 grid makes 96. An empty grid
// makes none, and Random_Int is then not called with a zero range.
void CDS_Grid::Shuffle() {
  const int64_t draws = int64_t(m_Width) * m_Height * 8;
  for (int64_t n = 0; n < draws; ++n) {
    const int32_t x1 = Random_Int(m_Width);
    const int32_t x2 = Random_Int(m_Width);
    const int32_t y1 = Random_Int(m_Height);
    const int32_t y2 = Random_Int(m_Height);
    if (x1 == x2 && y1 == y2) continue;
    RValue* const a = Cell(x1, y1);
    RValue* const b = Cell(x2, y2);
    // The two values trade places without being copied or released through the slot helpers, so
    // each still sits in exactly one cell.
    const RValue t = *a;
    *a = *b;
    *b = t;
  }
}

// Gives a negative, zero or positive order for two rows by one column; sign 1 sorts ascending and
// -1 descending. The cells are read without a null check, so column and rows must lie inside the
// grid.
int DS_Grid_CompareRows(const CDS_Grid* grid, int32_t column, int sign, int32_t rowA, int32_t rowB) {
  const RValue* const a = grid->Cell(column, rowA);
  const RValue* const b = grid->Cell(column, rowB);
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    const bool na = std::isnan(a->val);
    const bool nb = std::isnan(b->val);
    // NaN counts as larger than any number and equal to another NaN. Plain comparisons would call
    // it equal to everything, which breaks the consistent ordering std::stable_sort requires.
    if (na || nb) return na == nb ? 0 : (na ? sign : -sign);
    if (a->val < b->val) return -sign;
    if (a->val > b->val) return sign;
    return 0;
  }
  if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
    const int c = std::strcmp(a->pString != nullptr ? a->pString : "",
                              b->pString != nullptr ? b->pString : "");
    return c < 0 ? -sign : (c > 0 ? sign : 0);
  }
  // Across kinds: strings, then the other kinds, then reals (ascending).
  auto rank = [](const RValue* v) { return v->kind == VALUE_REAL ? 2 : (v->kind == VALUE_STRING ? 0 : 1); };
  const int ra = rank(a);
  const int rb = rank(b);
  // Two cells of equal rank tie here, so values that are neither real nor string keep their
  // present order among themselves.
  return ra == rb ? 0 : (ra < rb ? -sign : sign);
}

void CDS_Grid::Sort(int32_t column, int sign) {
  if (column < 0 || column >= m_Width || m_Height <= 0) return;
  // Only row numbers are sorted, so the cells stay in place while they are compared. Afterwards
  // order[i] is the old row that belongs at i: column values 3, 1, 2 sorted ascending give 1, 2,
  // 0.
  std::vector<int32_t> order(static_cast<size_t>(m_Height));
  for (int32_t i = 0; i < m_Height; ++i) order[size_t(i)] = i;
  // A stable sort keeps rows with equal keys in their earlier order, in both directions.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return DS_Grid_CompareRows(this, column, sign, a, b) < 0;
  });
  // Rows are moved as raw values through a scratch copy of the cells: every
  // value ends in exactly one cell.
  const int64_t cells = int64_t(m_Width) * m_Height;
  std::vector<RValue> scratch(m_pCells, m_pCells + cells);
  for (int32_t i = 0; i < m_Height; ++i) {
    const int32_t from = order[size_t(i)];
    if (from == i) continue;
    // Reads from scratch, since the source row in the grid may already have been overwritten by an
    // earlier pass of this loop.
    std::memcpy(&m_pCells[int64_t(i) * m_Width], &scratch[size_t(int64_t(from) * m_Width)],
                size_t(m_Width) * sizeof(RValue));
  }
}

// Values go out column by column, although memory holds them row by row, and ReadText relies on
// this order. In a 2 by 3 grid the second value written is (0, 1), which lives at index 2.
char* CDS_Grid::WriteText() const {
  MemoryStream stream(0);
  stream.WriteInteger(kTextVersion);
  stream.WriteInteger(m_Width);
  stream.WriteInteger(m_Height);
  for (int32_t x = 0; x < m_Width; ++x) {
    for (int32_t y = 0; y < m_Height; ++y) DS_WriteValue(&stream, Cell(x, y));
  }
  return DS_StreamToText(&stream);
}

// Any failure returns false with the grid unchanged, because the cells are gathered in a separate
// block that is released on error.
bool CDS_Grid::ReadText(const char* text, bool legacy) {
  DS_TextReader in(legacy);
  if (!in.Open(text, kTextVersion)) return false;
  int32_t width = in.ReadInt();
  int32_t height = in.ReadInt();
  // Sizes come from the text, so they are checked before they decide how much is allocated.
  if (!SizeFits(width, height)) return false;
  if (width == 0 || height == 0) {
    width = 0;
    height = 0;
  }
  const int64_t cells = int64_t(width) * height;
  // Read in full before anything of the grid changes.
  RValue* const fresh = NewCells(cells);
  // The loops also stop when the text ends early; cells not reached then stay as NewCells made
  // them.
  for (int32_t x = 0; x < width && !in.AtEnd(); ++x) {
    for (int32_t y = 0; y < height && !in.AtEnd(); ++y) {
      if (!in.ReadValue(&fresh[int64_t(y) * width + x])) {
        DS_FreeSlots(fresh);
        return false;
      }
    }
  }
  // Data left over after the last cell means the text does not match its stated size, and it is
  // refused.
  if (!in.AtEnd()) {
    DS_FreeSlots(fresh);
    return false;
  }
  // Releases the old values and block before the pointer is replaced; from the next line on the
  // grid owns the fresh block.
  SetSize(0, 0);
  m_pCells = fresh;
  m_Width = width;
  m_Height = height;
  return true;
}
