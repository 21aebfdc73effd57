// The Recast bake of one navigation mesh, and the cache file that keeps it between runs.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/file_read.h"
#include "platform/core/file_write.h"
#include "platform/core/hash.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_internal.h"

namespace ob::nav {
namespace {

// ---- Hashing (platform/core/hash.h) ----
template <class T> std::uint64_t fnvValue(std::uint64_t h, const T& v) { return fnv1a(h, &v, sizeof v); }

// ---- Recast plumbing ----
class BakeContext : public rcContext {
 public:
  // True turns Recast's logging on; without it doLog would not be called.
  BakeContext() : rcContext(true) {}

 protected:
  // Only errors are passed on. The text is printed by its given length, not up to a terminator.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) log::warning("navigation bake: %.*s", len, msg);
  }
};

// One overload for each Recast type lets RecastPtr pick the right free function from the pointer,
// so every early return in the bake steps releases what was built.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RecastPtr = std::unique_ptr<T, RecastFree>;

// Must pass before flatVertices and markWalkable run, since they follow the indices unchecked.
// Empty geometry passes here and is turned away by bakeMesh.
bool validInput(const NavGeometry& g) {
  if (g.indices.size() % 3 != 0) {
    log::warning("navigation bake: %zu indices is not a whole number of triangles", g.indices.size());
    return false;
  }
  const int n = static_cast<int>(g.vertices.size());
  for (const int i : g.indices)
    if (i < 0 || i >= n) {
      log::warning("navigation bake: index %d outside the %d vertices", i, n);
      return false;
    }
  for (const Vec3& v : g.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      log::warning("navigation bake: a vertex is not a finite number");
      return false;
    }
  return true;
}

bool validSettings(const NavBakeSettings& s) {
  // Phrased as what must hold, so a NaN fails as well. The cell sizes must be above zero because
  // gridConfig divides by them.
  const bool ok = s.agentRadius > 0.0f && s.agentHeight > 0.0f && s.agentClimb >= 0.0f &&
                  s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f && s.cellSize > 0.0f && s.cellHeight > 0.0f;
  if (!ok) log::warning("navigation bake: settings out of range");
  return ok;
}

// Walkable where the face is no steeper than the slope limit, whichever way it is wound.
void markWalkable(const std::vector<float>& verts, const NavGeometry& g, float maxSlopeDeg,
                  std::vector<unsigned char>& areas) {
  // The slope limit becomes a cosine to compare with the normal's upward part. At 45 degrees it is
  // about 0.707: a face tilted 30 degrees (0.866) passes, one tilted 60 degrees (0.5) does not.
  const float minUp = std::cos(maxSlopeDeg * kDeg2Rad);
  const std::size_t triangles = g.indices.size() / 3;
  // Faces that stay RC_NULL_AREA are still rasterized, so walls and steep slopes block the way
  // without being walkable.
  areas.assign(triangles, RC_NULL_AREA);
  for (std::size_t t = 0; t < triangles; ++t) {
    const float* a = &verts[3 * g.indices[3 * t]];
    const float* b = &verts[3 * g.indices[3 * t + 1]];
    const float* c = &verts[3 * g.indices[3 * t + 2]];
    const Vec3 e0{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vec3 e1{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Vec3 n = cross(e0, e1);
    const float len = n.length();
    // The length test comes first: a triangle with no area has a zero normal and would divide by
    // zero.
    if (len > 0.0f && std::fabs(n.y) / len > minUp) areas[t] = RC_WALKABLE_AREA;
  }
}

// ---- Cache file layout (native byte order; the file never leaves the device) ----
//   char[8]  magic "OBNAVMSH"
//   u32      format (kCacheFormat), u32 Detour data version
//   u64      hash of the bake
//   dtNavMeshParams
//   u32      tile count, then per tile: u32 size, bytes
//   u64      checksum (FNV-1a of everything before it)
constexpr char kMagic[8] = {'O', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};

// Appends the object's bytes as they lie in memory, so T must be plain data without pointers.
// Reader::get is its counterpart and must be called with the same types in the same order.
template <class T> void put(std::vector<unsigned char>& out, const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// Walks forward through the bytes up to a given end. It keeps a reference, so the vector must
// outlive it and must not be resized meanwhile.
class Reader {
 public:
  Reader(const std::vector<unsigned char>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  template <class T> bool get(T& v) {
    // On failure neither the value nor the position changes.
    if (pos_ + sizeof v > end_) return false;
    std::memcpy(&v, bytes_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return true;
  }
  // The caller provides room for size bytes at out.
  bool take(unsigned char* out, std::size_t size) {
    if (pos_ + size > end_) return false;
    std::memcpy(out, bytes_.data() + pos_, size);
    pos_ += size;
    return true;
  }
  bool atEnd() const { return pos_ == end_; }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t end_ = 0;
  std::size_t pos_ = 0;
};

// ---- Checking a cached tile before Detour sees it ----
// Detour trusts a tile's header: its counts place every array inside the buffer, and the indices
// in those arrays are followed without a check. A file can pass its checksum and still hold a bad
// tile (written by another build, or damaged before the sum was taken), so every field is checked
// against the buffer and against the bake's own recipe (one layer of ground polygons, no off-mesh
// links) first.

bool finite(const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Rounds up to a multiple of 4, as Detour does when it lays out a tile: 5 becomes 8, while 0 and 8
// stay as they are.
std::uint64_t align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Null when the mesh parameters are usable for one cached tile; else what is wrong.
const char* paramsFault(const dtNavMeshParams& p, std::uint32_t tiles) {
  if (!finite(p.orig, 3) || !std::isfinite(p.tileWidth) || !std::isfinite(p.tileHeight) || p.tileWidth <= 0.0f ||
      p.tileHeight <= 0.0f)
    return "bad mesh bounds";
  // The mesh allocates maxTiles entries in init, so the ceiling also bounds that allocation. The
  // tiles listed in the file must fit in them.
  if (p.maxTiles < 1 || p.maxTiles > 1024 || tiles == 0 || tiles > static_cast<std::uint32_t>(p.maxTiles)) return "bad tile count";
  if (p.maxPolys < 1 || p.maxPolys > 0xffff) return "bad polygon count";
  return nullptr;
}

// Null when the tile data (size bytes, allocated by Detour) can be handed to addTile; else what is wrong.
const char* tileFault(const unsigned char* data, std::size_t size, const dtNavMeshParams& params) {
  // Comes before any header field is read, since a shorter buffer would be read past its end.
  if (size < sizeof(dtMeshHeader)) return "tile shorter than its header";
  const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "tile of another format";
  // maxPolys has already passed paramsFault, so polyCount fits in 16 bits. detailMeshCount must
  // equal polyCount because the loop below reads one detail entry for each polygon.
  if (h.polyCount < 1 || h.polyCount > params.maxPolys || h.vertCount < 3 || h.vertCount >= 0xffff ||
      h.maxLinkCount < 1 || h.detailMeshCount != h.polyCount || h.detailVertCount < 0 || h.detailTriCount < 1 ||
      h.bvNodeCount < 0 || h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
    return "bad tile counts";
  // The finite tests come before the comparisons because every comparison with a NaN is false, and
  // one in the bounds would slip through bmin > bmax.
  if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] || h.bmin[2] > h.bmax[2] ||
      !std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb) ||
      h.walkableHeight < 0.0f || h.walkableRadius < 0.0f || h.walkableClimb < 0.0f || !std::isfinite(h.bvQuantFactor) ||
      h.bvQuantFactor <= 0.0f)
    return "bad tile bounds";

  // The arrays in Detour's order, each rounded up to 4 bytes (counts are int, so no sum overflows).
  const auto n = [](int count, std::size_t each) { return align4(static_cast<std::uint64_t>(count) * each); };
  // Each offset is the previous one plus the padded size of the array before it. Ten vertices, for
  // instance, take 120 bytes, so the polygons start 120 bytes after the header.
  const std::uint64_t header = align4(sizeof(dtMeshHeader));
  const std::uint64_t verts = header;
  const std::uint64_t polys = verts + n(h.vertCount, 3 * sizeof(float));
  const std::uint64_t links = polys + n(h.polyCount, sizeof(dtPoly));
  const std::uint64_t details = links + n(h.maxLinkCount, sizeof(dtLink));
  const std::uint64_t detailVerts = details + n(h.detailMeshCount, sizeof(dtPolyDetail));
  const std::uint64_t detailTris = detailVerts + n(h.detailVertCount, 3 * sizeof(float));
  const std::uint64_t bvTree = detailTris + n(h.detailTriCount, 4);
  const std::uint64_t end = bvTree + n(h.bvNodeCount, sizeof(dtBVNode));
  // Must match exactly. Once it does, every array lies inside the buffer, and the reads below
  // depend on that.
  if (end != size) return "tile size does not match its counts";

  if (!finite(reinterpret_cast<const float*>(data + verts), 3 * static_cast<std::size_t>(h.vertCount)) ||
      !finite(reinterpret_cast<const float*>(data + detailVerts), 3 * static_cast<std::size_t>(h.detailVertCount)))
    return "bad vertex";
  const auto* poly = reinterpret_cast<const dtPoly*>(data + polys);
  const auto* detail = reinterpret_cast<const dtPolyDetail*>(data + details);
  const unsigned char* tris = data + detailTris;
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = poly[i];
    // The upper limit also keeps the loop over p.verts and p.neis inside their fixed arrays.
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) return "bad polygon";
    for (int j = 0; j < p.vertCount; ++j) {
      // Without DT_EXT_LINK, 0 means no neighbour and any other value is a polygon index plus one.
      // With 10 polygons, 10 names polygon 9 and is allowed, while 11 is refused. With the flag,
      // the remaining bits are a tile side from 0 to 7.
      const unsigned short nei = p.neis[j];
      const bool external = (nei & DT_EXT_LINK) != 0;
      if (p.verts[j] >= h.vertCount || (external && (nei & ~DT_EXT_LINK) > 7) || (!external && nei > h.polyCount))
        return "bad polygon";
    }
    const dtPolyDetail& d = detail[i];
    // Added in 64 bits: in 32 bits a base of 4294967295 plus a count of 2 would wrap to 1 and
    // pass.
    if (std::uint64_t{d.vertBase} + d.vertCount > static_cast<std::uint64_t>(h.detailVertCount) ||
        std::uint64_t{d.triBase} + d.triCount > static_cast<std::uint64_t>(h.detailTriCount))
      return "bad detail mesh";
    // Each detail triangle takes 4 bytes, the first three being corners. Corner numbers below
    // p.vertCount name the polygon's own vertices and the following ones its detail vertices, so a
    // quad with 2 detail vertices may use 0 to 5.
    for (unsigned t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (tris[4 * (std::size_t{d.triBase} + t) + static_cast<std::size_t>(k)] >= p.vertCount + d.vertCount) return "bad detail mesh";
  }
  const auto* node = reinterpret_cast<const dtBVNode*>(data + bvTree);
  for (int i = 0; i < h.bvNodeCount; ++i) {
    // A leaf holds a polygon index; a negative value tells how many nodes to skip ahead. The skip
    // may land just past the last node but no farther: with 10 nodes, node 4 may hold -6 but not
    // -7. The wider type lets the smallest int be negated.
    const long long index = node[i].i;
    if (index >= 0 ? index >= h.polyCount : (-index > h.bvNodeCount - i)) return "bad search tree";
  }
  return nullptr;
}

}  // namespace

// Names the bake by everything that goes into it. The hash is both the cache file's name and a
// field inside it, so changed geometry or settings lead to another file instead of an outdated
// mesh. Vertex and index order count too.
std::uint64_t bakeHash(const NavGeometry& g, const NavBakeSettings& s) {
  std::uint64_t h = kFnv1aBasis;
  // A new cache format or Detour version changes every hash, so files written under the old one
  // are no longer looked up.
  h = fnvValue(h, kCacheFormat);
  h = fnvValue(h, DT_NAVMESH_VERSION);
  // A setting that affects the bake has to be listed here, or changing it would still load the
  // mesh baked with the old value. Copying into a plain array keeps struct padding out of the
  // hash.
  const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentMaxSlope, s.cellSize, s.cellHeight};
  h = fnv1a(h, settings, sizeof settings);
  // The counts go in ahead of the data, marking where the vertices end and the indices begin.
  h = fnvValue(h, static_cast<std::uint64_t>(g.vertices.size()));
  for (const Vec3& v : g.vertices) {
    const float xyz[3] = {v.x, v.y, v.z};
    h = fnv1a(h, xyz, sizeof xyz);
  }
  h = fnvValue(h, static_cast<std::uint64_t>(g.indices.size()));
  return fnv1a(h, g.indices.data(), g.indices.size() * sizeof(int));
}

namespace {

// The bake's steps, in order: the grid, the walkable cells, the polygons, the Detour mesh.

std::vector<float> flatVertices(const NavGeometry& g) {
  // Recast wants packed x, y, z floats. Vertex i starts at 3 * i, so the geometry's indices stay
  // valid.
  std::vector<float> verts(g.vertices.size() * 3);
  for (std::size_t i = 0; i < g.vertices.size(); ++i) {
    verts[3 * i] = g.vertices[i].x;
    verts[3 * i + 1] = g.vertices[i].y;
    verts[3 * i + 2] = g.vertices[i].z;
  }
  return verts;
}

// False when the triangles cover no ground.
bool gridConfig(const std::vector<float>& verts, const NavBakeSettings& s, rcConfig& cfg) {
  cfg = rcConfig{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Sizes in cells are rounded to the strict side: height and radius up, climb down. With cells
  // 0.3 high, a height of 2 becomes 7 cells and a climb of 0.4 becomes 1, so the mesh does not
  // promise room or steps the agent lacks.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  // In cells, like the other edge and region limits: 12 / 0.25 gives 48.
  cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;          // Cells; smaller islands are dropped
  cfg.mergeRegionArea = 20 * 20;      // Cells; smaller regions merge into neighbours
  // A dtPoly has room for this many vertices, and tileFault refuses polygons with more.
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = s.cellSize * 6.0f;
  cfg.detailSampleMaxError = s.cellHeight;
  // Needs at least one vertex. bakeMesh ensures it: there are indices, and validInput found each
  // of them inside the vertex list.
  rcCalcBounds(verts.data(), static_cast<int>(verts.size() / 3), cfg.bmin, cfg.bmax);
  // Headroom above the highest surface, so agents standing on top still fit in the grid.
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // The grid size is rounded to whole cells, so a lone vertical wall, or geometry narrower than
  // half a cell, comes out as 0: 0.1 wide with cells of 0.3 is a third of a cell.
  if (cfg.width <= 0 || cfg.height <= 0) {
    log::warning("navigation bake: the triangles cover no ground");
    return false;
  }
  return true;
}

// The walkable cells, eroded by the agent's radius and split into regions; null on failure.
RecastPtr<rcCompactHeightfield> walkableCells(BakeContext& ctx, const rcConfig& cfg, const std::vector<float>& verts,
                                              const NavGeometry& g, const NavBakeSettings& s) {
  RecastPtr<rcHeightfield> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return nullptr;
  std::vector<unsigned char> areas;
  markWalkable(verts, g, s.agentMaxSlope, areas);
  const int nverts = static_cast<int>(g.vertices.size());
  const int ntris = static_cast<int>(g.indices.size() / 3);
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, g.indices.data(), areas.data(), ntris, *hf, cfg.walkableClimb))
    return nullptr;
  // The order matters: this filter adds walkable spans, such as low kerbs the agent can step onto,
  // and the next two then take away ledges and places without headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return nullptr;
  // The compact copy replaces the heightfield, whose memory is released before the remaining steps
  // allocate theirs.
  hf.reset();
  // Erosion comes before the regions, so they cover only cells where the agent's centre may stand.
  // The distance field is the input of rcBuildRegions and must be built right before it.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
  // The border size is 0 because the whole mesh is one tile with no neighbours to match.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;
  return chf;
}

// The two belong together: detail entry i refines the height of polygon i, so both are handed to
// Detour as a pair.
struct PolyMeshes {
  RecastPtr<rcPolyMesh> poly;
  RecastPtr<rcPolyMeshDetail> detail;
};

// The polygons and their height detail, walkable ones flagged; false when there are none or too
// many vertices for one mesh.
bool polygons(BakeContext& ctx, const rcConfig& cfg, rcCompactHeightfield& chf, PolyMeshes& out) {
  RecastPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  out.poly.reset(rcAllocPolyMesh());
  if (!out.poly || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *out.poly)) return false;
  out.detail.reset(rcAllocPolyMeshDetail());
  // Samples heights from the compact cells, so chf has to stay alive until this returns.
  if (!out.detail || !rcBuildPolyMeshDetail(&ctx, *out.poly, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *out.detail))
    return false;
  rcPolyMesh& pmesh = *out.poly;
  // Caught here, where the reason is known, instead of as a refusal by Detour later.
  if (pmesh.npolys == 0) {
    log::warning("navigation bake: nothing is walkable");
    return false;
  }
  // Vertex indices are 16 bits wide with 0xffff reserved for "none". tileFault applies the same
  // limit when a cached tile is read.
  if (pmesh.nverts >= 0xffff) {
    log::warning("navigation bake: %d vertices is more than one mesh holds; use a coarser cell size", pmesh.nverts);
    return false;
  }
  // The query filter accepts only polygons with a flag set, so a polygon left at 0 would be
  // ignored by every search and path.
  for (int i = 0; i < pmesh.npolys; ++i) pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? 1 : 0;
  return true;
}

// The Detour mesh of one tile holding the polygons; null (with a warning) when Detour refuses them.
dtNavMesh* detourMesh(const PolyMeshes& m, const rcConfig& cfg, const NavBakeSettings& s) {
  const rcPolyMesh& pmesh = *m.poly;
  const rcPolyMeshDetail& dmesh = *m.detail;
  // Zeroed, so the fields not set below, among them the off-mesh links and the tile's position,
  // stay empty or 0. tileFault counts on there being no off-mesh links.
  dtNavMeshCreateParams params{};
  // These pointers are only borrowed: dtCreateNavMeshData copies the arrays into a buffer of its
  // own.
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // The agent's sizes go in as world units from the settings, not as the cell counts held in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  // The polygon vertices are stored in cells; Detour scales them back to world units with these
  // two.
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    log::warning("navigation bake: Detour refused the mesh data");
    return nullptr;
  }

  dtNavMeshParams meshParams{};
  // The grid of tiles starts at the mesh's own corner and a tile is as large as the mesh, so tile
  // (0, 0) covers all of it.
  rcVcopy(meshParams.orig, pmesh.bmin);
  meshParams.tileWidth = pmesh.bmax[0] - pmesh.bmin[0];
  meshParams.tileHeight = pmesh.bmax[2] - pmesh.bmin[2];
  meshParams.maxTiles = 1;
  meshParams.maxPolys = pmesh.npolys;
  dtNavMesh* mesh = dtAllocNavMesh();
  // With DT_TILE_FREE_DATA the mesh owns the buffer once addTile succeeds, and it must not be
  // freed separately from then on.
  if (!mesh || dtStatusFailed(mesh->init(&meshParams)) ||
      dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
    log::warning("navigation bake: Detour could not take the mesh");
    if (mesh) dtFreeNavMesh(mesh);
    dtFree(data);   // addTile only takes the data when it succeeds
    return nullptr;
  }
  return mesh;
}

}  // namespace

// Apart from logging it works only on its arguments and locals, which lets NavigationSystem run it
// on a worker thread. The caller owns the mesh returned; null means no mesh, whatever the step
// that failed.
dtNavMesh* bakeMesh(const NavGeometry& g, const NavBakeSettings& s) {
  if (!validInput(g) || !validSettings(s)) return nullptr;
  // Having no triangles is not reported as a fault, unlike the cases above.
  if (g.indices.empty()) return nullptr;
  const std::vector<float> verts = flatVertices(g);
  rcConfig cfg{};
  if (!gridConfig(verts, s, cfg)) return nullptr;
  BakeContext ctx;
  PolyMeshes meshes;
  {
    // The block frees the compact cells before Detour builds its copy; the polygons no longer need
    // them.
    RecastPtr<rcCompactHeightfield> chf = walkableCells(ctx, cfg, verts, g, s);
    if (!chf || !polygons(ctx, cfg, *chf, meshes)) return nullptr;
  }
  return detourMesh(meshes, cfg, s);
}

std::string cacheFileName(const std::string& folder, std::uint64_t hash) {
  // Sixteen hex digits padded with zeros, so 0xab gives "00000000000000ab.bin": 20 characters and
  // the terminator fit easily.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
  return (std::filesystem::path(folder) / name).string();
}

bool saveMesh(const dtNavMesh& mesh, std::uint64_t hash, const std::string& path) {
  std::vector<unsigned char> out;
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  put(out, kCacheFormat);
  put(out, static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
  put(out, hash);
  put(out, *mesh.getParams());
  // The count stands before the tiles in the file, hence two passes. Both must skip the same
  // tiles, or the loader would read the wrong number.
  std::uint32_t tiles = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* t = mesh.getTile(i); t->header && t->dataSize > 0) ++tiles;
  put(out, tiles);
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* t = mesh.getTile(i);
    if (!t->header || t->dataSize <= 0) continue;
    put(out, static_cast<std::uint32_t>(t->dataSize));
    out.insert(out.end(), t->data, t->data + t->dataSize);
  }
  // The sum is computed before put appends it, so it covers all the bytes ahead of it and not
  // itself.
  put(out, fnv1a(kFnv1aBasis, out.data(), out.size()));

  std::error_code ec;
  const std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path(), ec);
  // The name is the cache's own: whatever else stands there (a FIFO, a socket, a link) goes first.
  if (const auto st = std::filesystem::symlink_status(target, ec); std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
    std::filesystem::remove(target, ec);
  std::string error;
  // No sync is asked for: loadMesh turns down a file that was lost or cut short, at the cost of
  // another bake.
  if (!writeFileSafely(path, out, FileSync::None, error)) {
    log::warning("navigation cache: cannot write %s (%s)", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// On Loaded the caller owns the mesh in result; otherwise result is null. Missing is silent, while
// Rejected logs its reason. The checks run from the outside in: checksum, version, hash,
// parameters, then each tile.
LoadResult loadMesh(const std::string& path, std::uint64_t hash, dtNavMesh*& result) {
  result = nullptr;
  std::error_code ec;
  // Looks at the name itself without following a link, so a dangling link is not reported as
  // Missing but goes on to the read.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return LoadResult::Missing;
  const auto reject = [&](const std::string& why) {
    log::warning("navigation cache: ignoring %s (%s); baking instead", path.c_str(), why.c_str());
    return LoadResult::Rejected;
  };
  constexpr std::size_t kMaxBytes = 256u << 20;   // Far beyond any mesh one tile holds
  std::vector<unsigned char> bytes;
  if (std::string why; !readRegularFile(path, bytes, kMaxBytes, why)) return reject(why);
  std::uint64_t checksum = 0;
  // Must precede the subtraction below, which would wrap round for a file shorter than the
  // checksum.
  if (bytes.size() < sizeof kMagic + sizeof checksum) return reject("too short");
  const std::size_t body = bytes.size() - sizeof checksum;
  std::memcpy(&checksum, bytes.data() + body, sizeof checksum);
  if (checksum != fnv1a(kFnv1aBasis, bytes.data(), body)) return reject("damaged");

  // The reader stops at body, so the checksum cannot be taken for tile data.
  Reader r(bytes, body);
  char magic[8] = {};
  std::uint32_t format = 0;
  std::uint32_t detourVersion = 0;
  std::uint64_t fileHash = 0;
  dtNavMeshParams params{};
  std::uint32_t tiles = 0;
  if (!r.get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return reject("not a mesh file");
  if (!r.get(format) || format != kCacheFormat || !r.get(detourVersion) ||
      detourVersion != static_cast<std::uint32_t>(DT_NAVMESH_VERSION))
    return reject("another version");
  // The name already carries the hash, but a file copied or renamed to it would hold another
  // bake's mesh.
  if (!r.get(fileHash) || fileHash != hash) return reject("another bake");
  if (!r.get(params) || !r.get(tiles)) return reject("bad header");
  if (const char* fault = paramsFault(params, tiles)) return reject(fault);

  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    if (mesh) dtFreeNavMesh(mesh);
    return reject("bad mesh parameters");
  }
  for (std::uint32_t i = 0; i < tiles; ++i) {
    std::uint32_t size = 0;
    unsigned char* data = nullptr;
    // The order of the tests matters: size is held to the file's length before anything is
    // allocated, and data is still null if an earlier test fails. It comes from dtAlloc because
    // the mesh later frees it with Detour's own allocator.
    const bool read = r.get(size) && size > 0 && size <= body &&
                      (data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM))) != nullptr &&
                      r.take(data, size);
    const char* fault = read ? tileFault(data, size, params) : "bad tile";
    if (!fault && dtStatusFailed(mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) fault = "bad tile";
    // On any fault the buffer is still ours, since addTile takes it only on success. Tiles added
    // earlier are freed with the mesh.
    if (fault) {
      dtFree(data);
      dtFreeNavMesh(mesh);
      return reject(fault);
    }
  }
  // Bytes left over mean the tile count and the contents disagree, even though the checksum
  // matched.
  if (!r.atEnd()) {
    dtFreeNavMesh(mesh);
    return reject("trailing bytes");
  }
  result = mesh;
  return LoadResult::Loaded;
}

// Fills in only the polygon count and the bounds; the other fields of info are left as the caller
// set them. The bounds come from the vertices because the tile header's box spans the whole baked
// grid, headroom included.
void describeMesh(const dtNavMesh& mesh, NavMeshInfo& info) {
  info.polygons = 0;
  // Starts inside out, so the first vertex sets both corners.
  Vec3 lo{1e30f, 1e30f, 1e30f};
  Vec3 hi{-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* t = mesh.getTile(i);
    if (!t->header) continue;
    info.polygons += t->header->polyCount;
    for (int v = 0; v < t->header->vertCount; ++v) {
      const float* p = &t->verts[3 * v];
      lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
      hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
    }
  }
  // Without polygons the corners would still be inside out, so zeros are reported.
  info.boundsMin = info.polygons ? lo : Vec3{};
  info.boundsMax = info.polygons ? hi : Vec3{};
}

}  // namespace ob::nav
