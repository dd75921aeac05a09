/*
 * Keeps a table of grids whose cells are free or forbidden, and finds paths through them. Callers
 * pass table indices; the MotionGrid functions look up the CGrid and let it do the work. A search
 * floods breadth first from the start cell, storing distances in the cells themselves, then walks
 * back from the goal down those numbers to fill a CPath, and finally frees the numbered cells
 * again. All grids share one queue, and neither it nor the table has a lock, so searches must not
 * overlap.
 */
#include "Files/Motion/Motion_Main.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Path/Path_Class.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr float kPathPointSpeed = 100.0f;
constexpr uint32_t kColourForbidden = 0x0000FF;
constexpr uint32_t kColourFree = 0x008000;
constexpr int32_t kFirstQueueCapacity = 4096;

// The grid table: a destroyed grid leaves its slot empty.
CGrid** g_Grids = nullptr;
int32_t g_GridCount = 0;

// The search queue shared by all searches: a ring of cell numbers
// (h x vcells + v) whose capacity is a power of two. It only grows.
struct GridQueue {
  int32_t* cells = nullptr;
  int32_t capacity = 0;
  int32_t head = 0;  // oldest entry
  int32_t count = 0;

  void Reset() { head = count = 0; }
  void Push(int32_t cell) {
    // Grows while one entry is still unused, so the ring never fills completely: at 4096 the push
    // that finds 4095 cells queued doubles it. With capacity 0 the first push allocates.
    if (count + 1 >= capacity) Grow();
    // The mask wraps the index, which works only for a power of two: head 4094 with 3 queued gives
    // 4097 & 4095 = 1.
    cells[(head + count) & (capacity - 1)] = cell;
    ++count;
  }
  int32_t Pop() {
    const int32_t cell = cells[head];
    head = (head + 1) & (capacity - 1);
    --count;
    return cell;
  }
  // Doubles the ring (4096 the first time), the queued cells first in order.
  void Grow() {
    const int32_t size = capacity == 0 ? kFirstQueueCapacity : capacity * 2;
    int32_t* const grown = static_cast<int32_t*>(
        MemoryManager::Alloc(MemoryManager::ArrayBytes<int32_t>(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
    // Unrolls the ring so that the oldest cell lands at index 0. This needs the old capacity as
    // its mask, so the fields change only after the copy.
    for (int32_t i = 0; i < count; ++i) grown[i] = cells[(head + i) & (capacity - 1)];
    MemoryManager::Free(cells);
    cells = grown;
    capacity = size;
    head = 0;
  }
  void Free() {
    MemoryManager::Free(cells);
    *this = GridQueue{};
  }
};
GridQueue g_Queue;

// The grid in the slot, usable or not; null for an index naming none.
CGrid* Slot(int32_t index) { return (index >= 0 && index < g_GridCount) ? g_Grids[index] : nullptr; }

// [low, high] clipped to [0, count - 1]; false when nothing is left.
bool Clip(int64_t low, int64_t high, int32_t count, int32_t* first, int32_t* last) {
  // Clipping happens in 64 bits, before the narrowing below. With count 10, [-3, 4] becomes [0,
  // 4], while [12, 15] becomes [12, 9] and counts as empty; a count of 0 leaves nothing either.
  low = std::max<int64_t>(low, 0);
  high = std::min<int64_t>(high, int64_t(count) - 1);
  if (low > high) return false;
  *first = int32_t(low);
  *last = int32_t(high);
  return true;
}

// Neighbour offsets: the four orthogonal ones in search order, then the
// diagonal ones each with the two orthogonal cells beside it (indices into
// the first four).
struct Step {
  int32_t dh, dv;
};
// Left, right, up, down. The side1 and side2 numbers in the diagonal tables are places in this
// array, so a new order here must be carried over there.
constexpr Step kOrthogonal[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
struct Diagonal {
  int32_t dh, dv;
  int32_t side1, side2;
};
// Search order: left-down, left-up, right-down, right-up.
constexpr Diagonal kSearchDiagonals[4] = {{-1, 1, 3, 0}, {-1, -1, 2, 0}, {1, 1, 3, 1}, {1, -1, 2, 1}};
// Walk-back order: left-down, right-down, left-up, right-up.
constexpr Diagonal kWalkDiagonals[4] = {{-1, 1, 3, 0}, {1, 1, 3, 1}, {-1, -1, 2, 0}, {1, -1, 2, 1}};

}  // namespace

void* CGrid::operator new(std::size_t size) {
  return MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void CGrid::operator delete(void* p) { MemoryManager::Free(p); }

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_Left(left),
      m_Top(top),
      m_CellWidth(cellWidth),
      m_CellHeight(cellHeight),
      m_HCells(hcells),
      m_VCells(vcells),
      m_pCells(nullptr),
      m_CellCount(hcells * vcells) {
  // The product fits in 32 bits because MotionGrid_Create checks it in 64 bits against
  // kGridMaxCells first. A grid with no columns or no rows keeps a null cell array.
  if (m_CellCount > 0) {
    m_pCells = static_cast<int32_t*>(
        MemoryManager::Alloc(MemoryManager::ArrayBytes<int32_t>(m_CellCount), __FILE__, __LINE__, MemoryFill::Zero));
  }
}

CGrid::~CGrid() { MemoryManager::Free(m_pCells); }

void CGrid::SetAll(int32_t value) { std::fill(m_pCells, m_pCells + m_CellCount, value); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  int32_t h1, h2, v1, v2;
  // The corners may come in either order; they are sorted because Clip would take a reversed range
  // as empty. A rectangle wholly beside the grid changes nothing.
  if (!Clip(ColumnOf(std::min(x1, x2)), ColumnOf(std::max(x1, x2)), m_HCells, &h1, &h2)) return;
  if (!Clip(RowOf(std::min(y1, y2)), RowOf(std::max(y1, y2)), m_VCells, &v1, &v2)) return;
  for (int32_t h = h1; h <= h2; ++h)
    for (int32_t v = v1; v <= v2; ++v) Cell(h, v) = value;
}

void CGrid::AddInstance(CInstance* inst, bool precise) {
  // The box decides which cells are looked at, so it is brought up to date before it is read.
  Instance_UpdateBoundingBox(inst);
  int32_t h1, h2, v1, v2;
  if (!Clip(ColumnOf(inst->m_bboxLeft), ColumnOf(inst->m_bboxRight), m_HCells, &h1, &h2)) return;
  if (!Clip(RowOf(inst->m_bboxTop), RowOf(inst->m_bboxBottom), m_VCells, &v1, &v2)) return;
  for (int32_t h = h1; h <= h2; ++h) {
    for (int32_t v = v1; v <= v2; ++v) {
      int32_t& cell = Cell(h, v);
      // Without precise, each cell under the bounding box is blocked; with it, only those the
      // instance itself collides with.
      if (!precise) {
        cell = kGridForbidden;
        continue;
      }
      // A cell that is already blocked cannot change, so the collision test is spared.
      if (cell == kGridForbidden) continue;
      const int64_t left = m_Left + int64_t(h) * m_CellWidth;
      const int64_t top = m_Top + int64_t(v) * m_CellHeight;
      // The far edges are inclusive, hence the - 1: with m_Left 0 and cells 32 wide, column 2 is
      // tested from 64 to 95 and leaves 96 to column 3.
      if (Instance_CollideRectangle(inst, true, float(left), float(top), float(left + m_CellWidth - 1),
                                    float(top + m_CellHeight - 1)) != 0)
        cell = kGridForbidden;
    }
  }
}

bool CGrid::OpenPoint(int32_t x, int32_t y, int32_t* h, int32_t* v) {
  // The far edge is exclusive: ten cells of 32 from 0 accept x from 0 to 319. A cell width of 0
  // accepts no x at all. h and v are written only for a point inside the grid.
  if (x < m_Left || int64_t(x) >= m_Left + int64_t(m_CellWidth) * m_HCells) return false;
  if (y < m_Top || int64_t(y) >= m_Top + int64_t(m_CellHeight) * m_VCells) return false;
  *h = int32_t(ColumnOf(x));
  *v = int32_t(RowOf(y));
  return Cell(*h, *v) != kGridForbidden;
}

// Returns 1 with the path rewritten, or 0 with the path untouched when an end is outside the grid,
// on a forbidden cell or out of reach.
int CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal) {
  // The previous search may have stopped at its goal with cells still queued.
  g_Queue.Reset();
  int32_t hs, vs, hg, vg;
  if (!OpenPoint(xstart, ystart, &hs, &vs) || !OpenPoint(xgoal, ygoal, &hg, &vg)) return 0;
  const int32_t goal = hg * m_VCells + vg;
  // Distances start at 1, not 0, so that the start cell counts as numbered and is caught by the
  // cleanup at the end.
  Cell(hs, vs) = 1;
  g_Queue.Push(hs * m_VCells + vs);
  bool found = false;
  while (g_Queue.count > 0) {
    const int32_t cell = g_Queue.Pop();
    if (cell == goal) {
      found = true;
      break;
    }
    // Undoes h * m_VCells + v: with 20 rows, cell (3, 5) is number 65, and 65 / 20 = 3, 65 % 20 =
    // 5.
    const int32_t h = cell / m_VCells;
    const int32_t v = cell % m_VCells;
    const int32_t d = m_pCells[cell] + 1;
    // Which neighbours are open is noted before any of them changes.
    bool open[4];
    for (int i = 0; i < 4; ++i) {
      const int32_t nh = h + kOrthogonal[i].dh, nv = v + kOrthogonal[i].dv;
      open[i] = Inside(nh, nv) && Cell(nh, nv) == kGridFree;
    }
    bool openDiagonal[4] = {false, false, false, false};
    if (diagonal) {
      for (int i = 0; i < 4; ++i) {
        const Diagonal& n = kSearchDiagonals[i];
        // A diagonal is open only if both cells beside it are free at this moment; a side that
        // already carries a distance closes it just as a forbidden one does.
        openDiagonal[i] =
            Inside(h + n.dh, v + n.dv) && Cell(h + n.dh, v + n.dv) == kGridFree && open[n.side1] && open[n.side2];
      }
    }
    for (int i = 0; i < 4; ++i) {
      if (!open[i]) continue;
      // A cell gets its number when it is queued, not when it is popped, so it no longer reads as
      // free and cannot be queued twice.
      Cell(h + kOrthogonal[i].dh, v + kOrthogonal[i].dv) = d;
      g_Queue.Push((h + kOrthogonal[i].dh) * m_VCells + v + kOrthogonal[i].dv);
    }
    for (int i = 0; i < 4; ++i) {
      if (!openDiagonal[i]) continue;
      const Diagonal& n = kSearchDiagonals[i];
      // A diagonal step costs the same 1 as a straight one.
      Cell(h + n.dh, v + n.dv) = d;
      g_Queue.Push((h + n.dh) * m_VCells + v + n.dv);
    }
  }
  // The path has to be written before the cleanup below, since the walk back reads the distances.
  if (found) WritePath(path, hs, vs, hg, vg, xstart, ystart, xgoal, ygoal, diagonal);
  // Only values above 0 are distances. The forbidden marker must therefore never be positive, or
  // this loop would open the blocked cells.
  for (int32_t i = 0; i < m_CellCount; ++i)
    if (m_pCells[i] > 0) m_pCells[i] = kGridFree;
  return found ? 1 : 0;
}

void CGrid::WritePath(CPath* path, int32_t hs, int32_t vs, int32_t hg, int32_t vg, int32_t xstart, int32_t ystart,
                      int32_t xgoal, int32_t ygoal, bool diagonal) {
  path->ClearPoints();
  path->SetKind(kPathStraight);
  path->SetClosed(false);
  // The points are gathered from the goal back to the start and handed to
  // the path at once: a path recomputes itself whenever it is given a point,
  // which a path through many cells cannot afford. The goal cell's value is
  // its distance from the start plus one: that many points at most.
  int32_t most = std::max(Cell(hg, vg), 1) + 1;
  // A goal value of 5 gives the goal, three cell centres and the start: 5 points, with room for 6.
  // The extra one is needed when start and goal share a cell: the value is 1, yet two points are
  // added.
  PathPoint* const points = static_cast<PathPoint*>(MemoryManager::Alloc(
      uint32_t(int64_t(most) * int64_t(sizeof(PathPoint))), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (points == nullptr) most = 0;
  int32_t count = 0;
  const auto add = [&](float x, float y) {
    if (count < most) points[count++] = {x, y, kPathPointSpeed};
  };
  add(float(xgoal), float(ygoal));
  int32_t h = hg, v = vg;
  while (h != hs || v != vs) {
    // Each step lowers the value by exactly one, and only the start cell holds 1, so the walk ends
    // there.
    const int32_t want = Cell(h, v) - 1;
    const auto has = [&](int32_t dh, int32_t dv) { return Inside(h + dh, v + dv) && Cell(h + dh, v + dv) == want; };
    // A cell one step nearer always exists: the one that reached this cell.
    // A diagonal step back is taken only past two cells that are not
    // forbidden, as the search took it, so the path never cuts a corner.
    const auto passable = [&](const Step& s) {
      return !Inside(h + s.dh, v + s.dv) || Cell(h + s.dh, v + s.dv) != kGridForbidden;
    };
    bool moved = false;
    // Straight steps are tried first; a diagonal is taken only when no orthogonal neighbour holds
    // the wanted distance.
    for (const Step& s : kOrthogonal) {
      if (has(s.dh, s.dv)) {
        h += s.dh;
        v += s.dv;
        moved = true;
        break;
      }
    }
    if (!moved && diagonal) {
      for (const Diagonal& n : kWalkDiagonals) {
        if (has(n.dh, n.dv) && passable(kOrthogonal[n.side1]) && passable(kOrthogonal[n.side2])) {
          h += n.dh;
          v += n.dv;
          moved = true;
          break;
        }
      }
    }
    if (!moved) break;  // cannot happen for cells the search numbered
    // The centres of the start and goal cells are left out, because the exact points passed in
    // stand for them.
    if (h == hs && v == vs) break;
    // Cell centre: with m_Left 0 and cells 32 wide, column 3 gives 96 + 16 = 112.
    add(float(m_Left + int64_t(h) * m_CellWidth + m_CellWidth / 2),
        float(m_Top + int64_t(v) * m_CellHeight + m_CellHeight / 2));
  }
  add(float(xstart), float(ystart));
  std::reverse(points, points + count);
  path->AddPoints(points, count);
  MemoryManager::Free(points);
}

void CGrid::Draw() {
  for (int32_t h = 0; h < m_HCells; ++h) {
    for (int32_t v = 0; v < m_VCells; ++v) {
      // Whatever is not forbidden is drawn as free.
      const uint32_t colour = Cell(h, v) == kGridForbidden ? kColourForbidden : kColourFree;
      const float x1 = float(m_Left + int64_t(h) * m_CellWidth);
      const float y1 = float(m_Top + int64_t(v) * m_CellHeight);
      const float x2 = float(m_Left + int64_t(h + 1) * m_CellWidth);
      const float y2 = float(m_Top + int64_t(v + 1) * m_CellHeight);
      GR_Draw_Rectangle_Colour(colour, colour, colour, colour, x1, y1, x2, y2, 0);
    }
  }
}

// Treats a grid that is not usable as absent, although it still occupies its slot. Destroying and
// copying go through Slot instead, to reach such a grid too.
CGrid* MotionGrid_Get(int32_t index) {
  CGrid* const grid = Slot(index);
  return (grid != nullptr && grid->Usable()) ? grid : nullptr;
}

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight) {
  // The sizes are checked before a slot is taken, so a refusal leaves the table as it was. Zero
  // columns or rows are accepted.
  if (hcells < 0 || vcells < 0 || int64_t(hcells) * vcells > kGridMaxCells) return -1;
  // Takes the lowest empty slot: after grid 1 of 0 to 2 is destroyed, the next one becomes 1, and
  // an index kept from before then names the new grid.
  int32_t index = 0;
  while (index < g_GridCount && g_Grids[index] != nullptr) ++index;
  if (index == g_GridCount) {
    MemoryManager::ResizeArray(&g_Grids, g_GridCount, g_GridCount + 1, __FILE__, __LINE__);
    ++g_GridCount;
  }
  g_Grids[index] = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
  return index;
}

void MotionGrid_Destroy(int32_t index) {
  CGrid* const grid = Slot(index);
  if (grid == nullptr) return;
  delete grid;
  g_Grids[index] = nullptr;
}

void MotionGrid_FreeAll() {
  // Empty slots are null, which delete ignores. With the count and the queue reset as well, grids
  // can be created again afterwards.
  for (int32_t i = 0; i < g_GridCount; ++i) delete g_Grids[i];
  MemoryManager::Free(g_Grids);
  g_Grids = nullptr;
  g_GridCount = 0;
  g_Queue.Free();
}

void MotionGrid_ClearAll(int32_t index) {
  if (CGrid* const grid = MotionGrid_Get(index)) grid->SetAll(kGridFree);
}

void MotionGrid_ClearCell(int32_t index, int32_t h, int32_t v) {
  CGrid* const grid = MotionGrid_Get(index);
  if (grid != nullptr && grid->Inside(h, v)) grid->Cell(h, v) = kGridFree;
}

void MotionGrid_AddCell(int32_t index, int32_t h, int32_t v) {
  CGrid* const grid = MotionGrid_Get(index);
  if (grid != nullptr && grid->Inside(h, v)) grid->Cell(h, v) = kGridForbidden;
}

int32_t MotionGrid_GetCell(int32_t index, int32_t h, int32_t v) {
  CGrid* const grid = MotionGrid_Get(index);
  // A missing grid or a cell outside it reads as forbidden, so callers see the surroundings as
  // blocked.
  return (grid != nullptr && grid->Inside(h, v)) ? grid->Cell(h, v) : kGridForbidden;
}

void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CGrid* const grid = MotionGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, kGridFree);
}

void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CGrid* const grid = MotionGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, kGridForbidden);
}

void MotionGrid_AddInstance(int32_t index, CInstance* inst, bool precise) {
  CGrid* const grid = MotionGrid_Get(index);
  if (grid != nullptr && inst != nullptr) grid->AddInstance(inst, precise);
}

int MotionGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                    bool diagonal) {
  CGrid* const grid = MotionGrid_Get(index);
  if (grid == nullptr || path == nullptr) return 0;
  return grid->FindPath(path, xstart, ystart, xgoal, ygoal, diagonal);
}

void MotionGrid_Draw(int32_t index) {
  if (CGrid* const grid = MotionGrid_Get(index)) grid->Draw();
}

void MotionGrid_ToDSGrid(int32_t index, int32_t dsGrid) {
  // Looked up with Slot so that the two cases differ: a missing grid raises the error, an unusable
  // one returns quietly.
  CGrid* const grid = Slot(index);
  CDS_Grid* const target = g_DS.grids.Get(dsGrid);
  if (grid == nullptr || target == nullptr) {
    Code_RuntimeError("Invalid source or destination grid", false);
    return;
  }
  if (!grid->Usable()) return;
  // Sizes must match exactly, as the loops below use the same h and v for source and target
  // without clipping.
  if (grid->m_HCells != target->m_Width || grid->m_VCells != target->m_Height) {
    Code_RuntimeError("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
    return;
  }
  RValue value{};
  for (int32_t v = 0; v < grid->m_VCells; ++v) {
    for (int32_t h = 0; h < grid->m_HCells; ++h) {
      RValue_SetReal(&value, double(grid->Cell(h, v)));
      target->SetValue(h, v, &value);
    }
  }
}
