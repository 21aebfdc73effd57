// Internals of the navigation service: the Recast bake and the mesh cache file. No promise of
// stability; only navigation's own .cpp files and its tests include this.
#pragma once
#include <cstdint>
#include <string>

#include "platform/navigation/navigation.h"

class dtNavMesh;

namespace ob::nav {

constexpr std::uint32_t kCacheFormat = 1;   // Raise when the file layout or the bake recipe changes

// Key of a bake: the triangles, the settings, the cache format and Detour's data version.
std::uint64_t bakeHash(const NavGeometry& geometry, const NavBakeSettings& settings);

// Bakes a mesh; null (with a warning) when the input is malformed or nothing is walkable.
// The caller owns the result (dtFreeNavMesh).
dtNavMesh* bakeMesh(const NavGeometry& geometry, const NavBakeSettings& settings);

// "<folder>/<hash as 16 hex digits>.bin".
std::string cacheFileName(const std::string& folder, std::uint64_t hash);

// Writes the mesh's tiles under the hash, through a temporary file renamed into place, so a
// crash never leaves half a file under the real name. False (with a warning) on any failure.
bool saveMesh(const dtNavMesh& mesh, std::uint64_t hash, const std::string& path);

enum class LoadResult { Loaded, Missing, Rejected };
// Reads a mesh written by saveMesh under the same hash. A file that is short, damaged, of another
// format or of another hash is Rejected (with a warning); the caller bakes instead.
LoadResult loadMesh(const std::string& path, std::uint64_t hash, dtNavMesh*& mesh);

// Polygon count and the box of the mesh's vertices.
void describeMesh(const dtNavMesh& mesh, NavMeshInfo& info);

// The triangles of the scene's static colliders, from the physics service.
NavGeometrySource physicsGeometrySource();

}  // namespace ob::nav
