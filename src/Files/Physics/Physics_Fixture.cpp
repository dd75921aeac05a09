// Fixture definitions: shape and material that game code gives a body. They
// stay in a table by id until deleted; binding copies them into the library.
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Class.h"
#include "Memory/MemoryManager.h"

namespace {

// Made by the first Create and dropped by DeleteAll. The id counter below is not reset with it, so
// a new table does not reuse old ids.
Hash<CPhysicsFixture>* g_pFixtures = nullptr;
int32_t g_LastFixtureId = 0;

// Polygons never grow their array, so this must not be smaller than kPhysicsPolygonPoints. Chains
// grow by half, which needs a start of at least 2 to make progress.
constexpr int32_t kPointStart = 8;

Hash<CPhysicsFixture>& Table() {
  if (g_pFixtures == nullptr) g_pFixtures = new Hash<CPhysicsFixture>(1024);
  return *g_pFixtures;
}

}  // namespace

// The new fixture has no shape yet; one of the Set methods must supply it. The table keeps the
// pointer until Delete or DeleteAll.
CPhysicsFixture* CPhysicsFixture::Create() {
  auto* const f = new CPhysicsFixture();
  f->m_id = ++g_LastFixtureId;
  f->m_def.friction = 0.2f;
  f->m_def.restitution = 0.0f;
  f->m_def.density = 0.0f;
  f->m_def.isSensor = false;
  f->m_def.filter.categoryBits = 1;
  f->m_def.filter.maskBits = 0xFFFF;
  f->m_def.filter.groupIndex = 0;
  Table().Add(f->m_id, f);
  return f;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) {
  if (g_pFixtures == nullptr) return nullptr;
  return g_pFixtures->Find(id);
}

int CPhysicsFixture::Delete(int32_t id) {
  CPhysicsFixture* const f = Find(id);
  if (f == nullptr) return 0;
  // The entry leaves the table before the object is destroyed, so Find cannot return a dead
  // fixture.
  g_pFixtures->Remove(id);
  delete f;
  return 1;
}

void CPhysicsFixture::DeleteAll() {
  if (g_pFixtures == nullptr) return;
  g_pFixtures->Clear(1);
  delete g_pFixtures;
  g_pFixtures = nullptr;
}

CPhysicsFixture::~CPhysicsFixture() {
  delete m_pShape;
  MemoryManager::Free(m_pPoints);
}

// Takes ownership of the new shape and destroys the old one. The definition's shape pointer must
// change with it, or it would point at freed memory. Points are dropped too, so a kind that needs
// them calls NewPoints afterwards.
void CPhysicsFixture::ReplaceShape(b2Shape* shape, PhysicsShapeKind kind) {
  delete m_pShape;
  m_pShape = shape;
  m_def.shape = shape;
  m_kind = kind;
  MemoryManager::Free(m_pPoints);
  m_pPoints = nullptr;
  m_pointCount = m_pointCapacity = 0;
}

// Overwrites the pointer without freeing it, so it may only follow ReplaceShape, which has already
// released the old array.
void CPhysicsFixture::NewPoints() {
  m_pPoints = static_cast<b2Vec2*>(
      MemoryManager::Alloc(uint32_t(kPointStart) * uint32_t(sizeof(b2Vec2)), __FILE__, __LINE__, MemoryFill::Zero));
  m_pointCount = 0;
  m_pointCapacity = kPointStart;
}

void CPhysicsFixture::SetCircle(float radius) {
  auto* const circle = new b2CircleShape();
  circle->m_radius = radius;
  ReplaceShape(circle, PhysicsShapeKind::Circle);
}

void CPhysicsFixture::SetBox(float halfWidth, float halfHeight) {
  auto* const box = new b2PolygonShape();
  box->SetAsBox(halfWidth, halfHeight);
  ReplaceShape(box, PhysicsShapeKind::Box);
}

// The library shape stays empty here. AddPoint gathers the vertices and FinishShape hands them
// over.
void CPhysicsFixture::SetPolygon() {
  auto* const polygon = new b2PolygonShape();
  polygon->m_radius = 0.01f;
  ReplaceShape(polygon, PhysicsShapeKind::Polygon);
  NewPoints();
}

void CPhysicsFixture::SetEdge(float x1, float y1, float x2, float y2) {
  auto* const edge = new b2EdgeShape();
  edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  ReplaceShape(edge, PhysicsShapeKind::Edge);
  NewPoints();
  // The edge shape already holds both ends; the point array keeps a second copy, which must be
  // kept equal if either is changed.
  m_pPoints[0].Set(x1, y1);
  m_pPoints[1].Set(x2, y2);
  m_pointCount = 2;
}

void CPhysicsFixture::SetChain(bool loop) {
  auto* const chain = new b2ChainShape();
  chain->m_radius = 0.01f;
  ReplaceShape(chain, PhysicsShapeKind::Chain);
  m_chainLoop = loop;
  NewPoints();
}

// Checks every other point against every edge with a cross product, which must be positive. For
// (0,0), (1,0), (1,1) the first edge gives 1 and passes; in the order (0,0), (1,1), (1,0) it gives
// -1 and fails. Points in line or repeated give 0 and fail as well. Fewer than three points cannot
// be judged and pass.
bool CPhysicsFixture::ConvexSoFar() const {
  const int32_t n = m_pointCount;
  if (n < 3) return true;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    const b2Vec2 edge = m_pPoints[j] - m_pPoints[i];
    for (int32_t k = 0; k < n; ++k) {
      if (k == i || k == j) continue;
      const b2Vec2 r = m_pPoints[k] - m_pPoints[i];
      // Written as a negated comparison so that a NaN coordinate also fails.
      if (!(edge.x * r.y - edge.y * r.x > 0.0f)) {
        char text[256];
        std::snprintf(text, sizeof text, "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                      m_id);
        Code_RuntimeError(text, false);
        return false;
      }
    }
  }
  return true;
}

int CPhysicsFixture::AddPoint(float x, float y) {
  if (m_kind == PhysicsShapeKind::Polygon) {
    if (m_pointCount >= kPhysicsPolygonPoints) return 0;
    m_pPoints[m_pointCount++].Set(x, y);
    // A point that breaks convexity is reported with 0 but stays stored, so later calls test it
    // again.
    return ConvexSoFar() ? 1 : 0;
  }
  if (m_kind == PhysicsShapeKind::Chain) {
    if (m_pointCount == m_pointCapacity) {
      // Capacity goes 8, 12, 18 and so on.
      const int32_t capacity = m_pointCount * 3 / 2;
      MemoryManager::Resize(&m_pPoints, uint32_t(capacity) * uint32_t(sizeof(b2Vec2)), __FILE__, __LINE__);
      m_pointCapacity = capacity;
    }
    m_pPoints[m_pointCount++].Set(x, y);
    return 1;
  }
  return 0;
}

// Tests beforehand what the library would assert on, so bad game data yields an error and false
// instead of stopping the process. Polygons and chains are built here from the gathered points;
// boxes, circles and edges were built by their Set methods and are only checked.
bool CPhysicsFixture::FinishShape(const CInstance* instance) {
  if (m_kind == PhysicsShapeKind::Polygon) {
    if (m_pointCount < 3) {
      char text[1024];
      const char* const name = Object_Name(instance->m_objectIndex);
      std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                    name != nullptr ? name : "<undefined>");
      Code_RuntimeError(text, true);
      return false;
    }
    if (!Physics_PolygonUsable(m_pPoints, m_pointCount)) {
      Physics_Refuse("m >= 3 && area > b2_epsilon");
      return false;
    }
    static_cast<b2PolygonShape*>(m_pShape)->Set(m_pPoints, m_pointCount);
    static_cast<b2PolygonShape*>(m_pShape)->m_radius = 0.01f;
    return true;
  }
  if (m_kind == PhysicsShapeKind::Box || m_kind == PhysicsShapeKind::Circle || m_kind == PhysicsShapeKind::Edge) {
    if (m_kind == PhysicsShapeKind::Box) {
      const auto* const box = static_cast<const b2PolygonShape*>(m_pShape);
      if (!Physics_PolygonUsable(box->m_vertices, box->m_count)) {
        Physics_Refuse("area > b2_epsilon");
        return false;
      }
    } else if (m_kind == PhysicsShapeKind::Circle) {
      if (!Physics_Finite(m_pShape->m_radius)) {
        Physics_Refuse("b2IsValid(radius)");
        return false;
      }
    } else {
      const auto* const edge = static_cast<const b2EdgeShape*>(m_pShape);
      if (!Physics_Finite(edge->m_vertex1.x, edge->m_vertex1.y, edge->m_vertex2.x, edge->m_vertex2.y)) {
        Physics_Refuse("v1.IsValid() && v2.IsValid()");
        return false;
      }
    }
    return true;
  }
  if (m_kind == PhysicsShapeKind::Chain) {
    // A chain is made afresh at every bind: the library makes one only once.
    const int32_t least = m_chainLoop ? 3 : 2;
    if (m_pointCount < least) {
      Physics_Refuse(m_chainLoop ? "count >= 3" : "count >= 2");
      return false;
    }
    for (int32_t i = 0; i < m_pointCount; ++i) {
      if (!Physics_Finite(m_pPoints[i].x, m_pPoints[i].y)) {
        Physics_Refuse("v.IsValid()");
        return false;
      }
      // The last point of a loop is measured against point 0, while in an open chain it has no
      // successor. With 4 points and i at 3, next is 0 or -1.
      const int32_t next = i + 1 < m_pointCount ? i + 1 : (m_chainLoop ? 0 : -1);
      // Neighbours must be further apart than the library's slop; comparing squares avoids a root.
      if (next >= 0 && b2DistanceSquared(m_pPoints[i], m_pPoints[next]) <= b2_linearSlop * b2_linearSlop) {
        Physics_Refuse("b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
        return false;
      }
    }
    auto* const chain = static_cast<b2ChainShape*>(m_pShape);
    // Clear releases the vertices of an earlier bind, without which the library would assert on
    // the second creation.
    chain->Clear();
    if (m_chainLoop) {
      chain->CreateLoop(m_pPoints, m_pointCount);
    } else {
      // The library wants a ghost vertex beyond each end for smooth collision; the chain's own end
      // points are passed for them.
      chain->CreateChain(m_pPoints, m_pointCount, m_pPoints[0], m_pPoints[m_pointCount - 1]);
    }
    chain->m_radius = 0.01f;
    return true;
  }
  // A kind not handled above passes without any check.
  return true;
}
