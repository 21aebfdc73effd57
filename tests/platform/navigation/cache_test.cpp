// The baked-mesh cache: written once, read back instead of baking while the geometry and settings
// match, baked afresh when they change, and a damaged file ignored and replaced.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nav_fixture.h"
#include "support/no_wait.h"
#include "platform/core/log.h"

namespace ob {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::Soup;

// Box takes a centre and half sizes: with centre {0, 1, 0} the block spans x and z from -2 to 2
// and y from 0 to 2, so it stands on the middle of the 20 x 20 m floor, right across the line x =
// 0 that the agents below have to walk.
Soup floorWithBlock(Vec3 blockCentre) {
  Soup s;
  s.floor(-10, -10, 10, 10).box({blockCentre, {2, 1, 2}});
  return s;
}

// Only regular files count, so a FIFO left in the folder would give 0 here. With the error code a
// folder that does not exist counts as empty instead of throwing.
int filesIn(const std::string& folder) {
  std::error_code ec;
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder, ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Returns the first entry the iterator gives. Directory order is unspecified, so the result means
// something only next to a check that filesIn() is 1. An empty folder gives an empty string, a
// missing one throws.
std::string onlyFileIn(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder)) return e.path().string();
  return {};
}

// Truncates first, so nothing of a longer old file stays behind the new bytes. The stream closes
// on return, so the next run sees the whole content.
void overwrite(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, with no error. The shipped-folder test
// relies on this for files that were removed or renamed.
std::vector<char> contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One "run" of the game: an engine and a navigation service over the same cache folder.
struct GameRun {
  // Declared before nav, so it is constructed first and destroyed last. The constructor body
  // registers nav once both members exist.
  Engine engine;
  NavigationSystem nav;
  explicit GameRun(const std::string& folder) : nav(NavigationOptions{folder, {}, 64}) { engine.addSystem(&nav); }
};

// What the second run builds from. It starts as a copy of the first run's input, so a case that
// leaves it alone must hit the cache.
struct Second {
  Soup soup;
  NavBakeSettings settings;
};

struct CacheCase {
  const char* name;
  // Between the first and the second run: may change the cache file, the geometry or the settings.
  std::function<void(const std::string& file, Second& second)> between;
  // 0 or 1. The expected cache loads (1 minus this) and cache writes (the same number) follow from
  // it.
  int bakesInSecondRun;
  // Also the exact number of warnings expected: a rejected file warns once, while a plain miss
  // because the input changed says nothing.
  int rejectsInSecondRun;
  // 2 when changed input gives a second file beside the first, 1 when the file was read or
  // replaced under its own name.
  int filesAfter;
};

class NavCacheTest : public ::testing::TestWithParam<CacheCase> {};

// Runs follow one another in separate scopes, so each engine and service is gone before the next
// starts and only the folder carries anything over.
TEST_P(NavCacheTest, SecondRunReadsOrRebakes) {
  const CacheCase& c = GetParam();
  const std::string folder = test::makeTempDir() + "/navcache";
  // Stays unchanged for the whole test; the case edits only the copy made from it further down.
  const Soup first = floorWithBlock({0, 1, 0});
  std::string firstFile;
  int firstPolygons = 0;
  {
    GameRun run(folder);
    ASSERT_TRUE(run.nav.build(first.view(), NavBakeSettings{}));
    EXPECT_EQ(run.nav.stats().bakes, 1);
    EXPECT_EQ(run.nav.stats().cacheWrites, 1);
    EXPECT_EQ(run.nav.meshInfo().source, NavMeshSource::Baked);
    // The name is kept because the case needs the path to damage, and the service that knows it
    // ends with this scope.
    firstFile = run.nav.meshInfo().cacheFile;
    firstPolygons = run.nav.meshInfo().polygons;
    EXPECT_EQ(filesIn(folder), 1);
    EXPECT_EQ(onlyFileIn(folder), firstFile);
  }
  Second second{first, NavBakeSettings{}};
  c.between(firstFile, second);

  {
  // Counted after the case has done its work, because that may itself run a bake; only warnings of
  // the second run enter the difference.
  const int warningsBefore = log::warningCount();
  GameRun run(folder);
  // Lives outside the lambda because secondsTaken() returns the time and not the result of the
  // build.
  bool built = false;
  // A read or write that would wait (on a FIFO) is cut short by the alarm and fails the case.
  EXPECT_LT(test::secondsTaken([&] { built = run.nav.build(second.soup.view(), second.settings); }, 10), 10.0);
  ASSERT_TRUE(built);
  EXPECT_EQ(run.nav.stats().bakes, c.bakesInSecondRun);
  // One build is either a bake or a load, never both: a case with 1 bake expects 0 loads and 1
  // write, a case with 0 bakes expects 1 load and 0 writes.
  EXPECT_EQ(run.nav.stats().cacheLoads, 1 - c.bakesInSecondRun);
  EXPECT_EQ(run.nav.stats().cacheWrites, c.bakesInSecondRun);
  EXPECT_EQ(run.nav.stats().cacheRejects, c.rejectsInSecondRun);
  EXPECT_EQ(log::warningCount() - warningsBefore, c.rejectsInSecondRun);
  EXPECT_EQ(run.nav.meshInfo().source, c.bakesInSecondRun ? NavMeshSource::Baked : NavMeshSource::Cache);
  EXPECT_EQ(filesIn(folder), c.filesAfter);
  if (c.bakesInSecondRun == 0) {
    // Compared only when the file was read: with other geometry or settings the polygon count may
    // rightly differ.
    EXPECT_EQ(run.nav.meshInfo().polygons, firstPolygons);
  }

  // Whatever its source, the mesh is whole: an agent walks round the block.
  GameObject* o = createObject("Agent");
  // Start and goal lie on opposite sides of the floor, 16 m apart in a straight line. With the
  // block at the origin that line is blocked, so arriving shows that the polygons are linked into
  // a path round it.
  o->transform().setPosition({0, 0, -8});
  NavMeshAgent* agent = o->addComponent<NavMeshAgent>();
  agent->setDestination({0, 0, 8});
  run.engine.advance(8.0f, test::kFrame);
  // The height is left out of the distance, since the mesh surface follows the ground only
  // roughly.
  EXPECT_LT(distance(Vec3{o->transform().position().x, 0, o->transform().position().z}, Vec3{0, 0, 8}), 0.3f);
  }

  // And a third run reads what the second one left.
  GameRun third(folder);
  // Uses the second run's input, not the first's. For a damaged file this shows that the
  // replacement written by the second run is itself readable.
  ASSERT_TRUE(third.nav.build(second.soup.view(), second.settings));
  EXPECT_EQ(third.nav.stats().bakes, 0);
  EXPECT_EQ(third.nav.stats().cacheLoads, 1);
}

// The three numbers that end each row are the bakes and rejects of the second run and the files
// left in the folder. Changed input gives 1, 0, 2: a miss and a new file. A damaged file gives 1,
// 1, 1: a reject and a file written over it.
INSTANTIATE_TEST_SUITE_P(
    Runs, NavCacheTest,
    ::testing::Values(
        CacheCase{"SameSceneReadsTheFile", [](const std::string&, Second&) {}, 0, 0, 1},
        CacheCase{"MovedBlockBakesAgain", [](const std::string&, Second& s) { s.soup = floorWithBlock({3, 1, 0}); }, 1, 0, 2},
        CacheCase{"OneMoreTriangleBakesAgain",
                  [](const std::string&, Second& s) { s.soup.floor(20, 20, 21, 21, 5.0f); }, 1, 0, 2},
        CacheCase{"OtherRadiusBakesAgain", [](const std::string&, Second& s) { s.settings.agentRadius = 0.4f; }, 1, 0, 2},
        CacheCase{"OtherCellSizeBakesAgain", [](const std::string&, Second& s) { s.settings.cellSize = 0.25f; }, 1, 0, 2},
        CacheCase{"TruncatedFileIsReplaced",
                  [](const std::string& f, Second&) {
                    // Half the file keeps its start intact, so the loss shows only to a reader
                    // that checks the length or the checksum at the end.
                    std::vector<char> b = contents(f);
                    b.resize(b.size() / 2);
                    overwrite(f, b);
                  },
                  1, 1, 1},
        CacheCase{"FlippedByteIsReplaced",
                  [](const std::string& f, Second&) {
                    std::vector<char> b = contents(f);
                    // Exclusive or with a nonzero value changes the byte whatever it held, so the
                    // case cannot turn into a no-op when the file's content changes.
                    b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40);
                    overwrite(f, b);
                  },
                  1, 1, 1},
        CacheCase{"GarbageIsReplaced", [](const std::string& f, Second&) { overwrite(f, std::vector<char>(5000, 'x')); }, 1, 1, 1},
        CacheCase{"EmptyFileIsReplaced", [](const std::string& f, Second&) { overwrite(f, {}); }, 1, 1, 1},
        CacheCase{"FifoInPlaceOfTheFileIsReplaced",
                  [](const std::string& f, Second&) {
                    // mkfifo fails if the name exists, so the real file has to go first.
                    fs::remove(f);
                    ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);   // Nothing ever writes to it: opening it must not wait
                  },
                  1, 1, 1},
        CacheCase{"AnotherBakeUnderThisNameIsReplaced",
                  [](const std::string& f, Second&) {
                    // A whole, valid file of a different bake, put under this bake's name.
                    const std::string other = test::makeTempDir();
                    // Ends with the lambda, before the second run starts, so two engines are never
                    // alive at once here.
                    GameRun run(other);
                    run.nav.build(floorWithBlock({-4, 1, 4}).view(), NavBakeSettings{});
                    // The checksum fits these bytes, so only a comparison of the hash in the
                    // header with the one asked for can tell that the mesh is of another scene.
                    overwrite(f, contents(run.nav.meshInfo().cacheFile));
                  },
                  1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A tile that passes the checksum but not the checks ----

// The cache file of one tile, laid open: the mesh parameters and the tile's Detour arrays.
struct OpenTile {
  // 24 bytes come before the mesh parameters. These offsets repeat the game's file layout by hand,
  // so a change of the format has to be made here too.
  static constexpr std::size_t kParams = 8 + 4 + 4 + 8;                              // Magic, format, version, hash
  static constexpr std::size_t kTile = kParams + sizeof(dtNavMeshParams) + 4 + 4;   // Then tile count and size
  // Rounds up to a multiple of 4, as Detour does between its arrays: 13 becomes 16, while 12 stays
  // 12.
  static std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

  // Refers to the caller's bytes, so every edit through the accessors lands in the buffer that is
  // written back. Resizing the vector would leave references got from them dangling.
  std::vector<char>& file;
  dtNavMeshParams& params() { return *reinterpret_cast<dtNavMeshParams*>(file.data() + kParams); }
  dtMeshHeader& header() { return *reinterpret_cast<dtMeshHeader*>(file.data() + kTile); }
  // Offsets as the header stands now: read them before changing its counts.
  char* at(std::size_t offset) { return file.data() + kTile + offset; }
  // Detour lays a tile out as header, vertices, polygons, links, detail meshes, detail vertices,
  // detail triangles and search tree. Each offset below adds the sizes of the arrays before it; a
  // vertex is three floats, hence 12 bytes.
  std::size_t polysAt() { return align4(sizeof(dtMeshHeader)) + align4(12 * std::size_t(header().vertCount)); }
  std::size_t detailsAt() { return polysAt() + align4(sizeof(dtPoly) * header().polyCount) + align4(sizeof(dtLink) * header().maxLinkCount); }
  std::size_t trisAt() { return detailsAt() + align4(sizeof(dtPolyDetail) * header().detailMeshCount) + align4(12 * std::size_t(header().detailVertCount)); }
  // A detail triangle is 4 bytes: three corner indices and a byte of edge flags.
  std::size_t nodesAt() { return trisAt() + align4(4 * std::size_t(header().detailTriCount)); }
  // The index is not checked, and the offset is worked out anew from the header on each call, so a
  // changed count moves where this points.
  dtPoly& poly(int i) { return reinterpret_cast<dtPoly*>(at(polysAt()))[i]; }
  dtPolyDetail& detail(int i) { return reinterpret_cast<dtPolyDetail*>(at(detailsAt()))[i]; }
  dtBVNode& node(int i) { return reinterpret_cast<dtBVNode*>(at(nodesAt()))[i]; }

  // The checksum the game would have written over the damaged bytes (FNV-1a, 64 bits).
  void seal() {
    std::uint64_t h = 14695981039346656037ull;
    // The last 8 bytes hold the checksum itself and are left out of the sum; everything before
    // them counts, the magic and mesh parameters included.
    const std::size_t body = file.size() - sizeof h;
    // The cast matters where char is signed: a byte such as 0x80 would otherwise extend to 64 bits
    // and flip the upper half of the hash too.
    for (std::size_t i = 0; i < body; ++i) h = (h ^ static_cast<unsigned char>(file[i])) * 1099511628211ull;
    std::memcpy(file.data() + body, &h, sizeof h);
  }
};

// One field made wrong in an otherwise valid tile, so that a case fails if the check for just that
// field is lost.
struct TileCase {
  const char* name;
  std::function<void(OpenTile&)> damage;
};

class NavCacheTileTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(NavCacheTileTest, ABadTileWithAGoodChecksumIsBakedAgainNotHandedToDetour) {
  const std::string folder = test::makeTempDir() + "/navcache";
  const Soup soup = floorWithBlock({0, 1, 0});
  std::string file;
  int polygons = 0;
  {
    GameRun run(folder);
    ASSERT_TRUE(run.nav.build(soup.view(), NavBakeSettings{}));
    file = run.nav.meshInfo().cacheFile;
    polygons = run.nav.meshInfo().polygons;
  }
  std::vector<char> bytes = contents(file);
  // The header is read in place from the buffer, so the bytes for it must be there before the
  // first access.
  ASSERT_GT(bytes.size(), OpenTile::kTile + sizeof(dtMeshHeader));
  OpenTile tile{bytes};
  ASSERT_EQ(tile.header().magic, DT_NAVMESH_MAGIC) << "the file's layout is as this test reads it";
  // The computed end of the search tree plus the 8 checksum bytes must be exactly the file size.
  // If an offset were off, the damage would hit some other field and the case would prove nothing.
  ASSERT_EQ(OpenTile::kTile + tile.nodesAt() + sizeof(dtBVNode) * std::size_t(tile.header().bvNodeCount) + 8, bytes.size());
  GetParam().damage(tile);
  // Without a fitting checksum the file would be refused for that alone, and the checks of the
  // tile's fields would never be reached.
  tile.seal();
  overwrite(file, bytes);

  {
    const int warningsBefore = log::warningCount();
    GameRun run(folder);
    ASSERT_TRUE(run.nav.build(soup.view(), NavBakeSettings{}));
    EXPECT_EQ(run.nav.stats().cacheRejects, 1);
    EXPECT_EQ(run.nav.stats().bakes, 1);
    EXPECT_EQ(run.nav.stats().cacheWrites, 1);
    EXPECT_EQ(log::warningCount() - warningsBefore, 1);
    // The rebake starts from the same soup and settings, so it must give the polygon count of the
    // undamaged mesh.
    EXPECT_EQ(run.nav.meshInfo().polygons, polygons);
  }
  GameRun third(folder);   // The baked mesh took the damaged file's place
  ASSERT_TRUE(third.nav.build(soup.view(), NavBakeSettings{}));
  EXPECT_EQ(third.nav.stats().cacheLoads, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NavCacheTileTest,
    ::testing::Values(
        TileCase{"NoVertices", [](OpenTile& t) { t.header().vertCount = 0; }},
        TileCase{"NegativeVertexCount", [](OpenTile& t) { t.header().vertCount = -1; }},
        TileCase{"VerticesCountedAsDetailVertices",   // The size still adds up
                 [](OpenTile& t) {
                   // Moves two vertices, 24 bytes, from one count to the other. The total size
                   // stays right, but the polygons are now looked for 24 bytes too early.
                   t.header().vertCount -= 2;
                   t.header().detailVertCount += 2;
                 }},
        TileCase{"NoPolygons", [](OpenTile& t) { t.header().polyCount = 0; }},
        TileCase{"MorePolygonsThanTheMeshHolds", [](OpenTile& t) { t.params().maxPolys = t.header().polyCount - 1; }},
        TileCase{"NoLinks", [](OpenTile& t) { t.header().maxLinkCount = 0; }},
        TileCase{"LinksPastTheEnd", [](OpenTile& t) { t.header().maxLinkCount = 1 << 28; }},
        TileCase{"FewerDetailMeshesThanPolygons", [](OpenTile& t) { t.header().detailMeshCount -= 1; }},
        TileCase{"AnOffMeshLink", [](OpenTile& t) { t.header().offMeshConCount = 1; }},
        TileCase{"SearchTreePastTheEnd", [](OpenTile& t) { t.header().bvNodeCount += 1000; }},
        TileCase{"OtherMagic", [](OpenTile& t) { t.header().magic ^= 1; }},
        TileCase{"NaNQuantFactor", [](OpenTile& t) { t.header().bvQuantFactor = std::nanf(""); }},
        TileCase{"InvertedBounds", [](OpenTile& t) { std::swap(t.header().bmin[0], t.header().bmax[0]); }},
        TileCase{"NoTilesAllowed", [](OpenTile& t) { t.params().maxTiles = 0; }},
        TileCase{"ZeroTileWidth", [](OpenTile& t) { t.params().tileWidth = 0.0f; }},
        TileCase{"PolygonVertexPastTheList", [](OpenTile& t) { t.poly(0).verts[1] = static_cast<unsigned short>(t.header().vertCount); }},
        TileCase{"PolygonWithSevenCorners", [](OpenTile& t) { t.poly(0).vertCount = 7; }},
        TileCase{"NeighbourPastTheList", [](OpenTile& t) { t.poly(0).neis[0] = static_cast<unsigned short>(t.header().polyCount + 1); }},
        TileCase{"OffMeshPolygon", [](OpenTile& t) { t.poly(0).setType(DT_POLYTYPE_OFFMESH_CONNECTION); }},
        TileCase{"DetailTrianglesPastTheList", [](OpenTile& t) { t.detail(0).triBase = static_cast<unsigned>(t.header().detailTriCount); }},
        TileCase{"DetailCornerPastThePolygon",
                 [](OpenTile& t) { t.at(t.trisAt())[4 * t.detail(0).triBase] = static_cast<char>(t.poly(0).vertCount + t.detail(0).vertCount); }},
        TileCase{"SearchTreeLeafPastThePolygons", [](OpenTile& t) {
                   // In Detour's tree a node with i >= 0 is a leaf naming a polygon, and a
                   // negative i is a jump over a subtree. Each leaf gets polyCount, the first
                   // index past the end; jumps stay as they are.
                   for (int i = 0; i < t.header().bvNodeCount; ++i)
                     if (t.node(i).i >= 0) t.node(i).i = t.header().polyCount;
                 }},
        TileCase{"SearchTreeJumpPastTheEnd", [](OpenTile& t) { t.node(0).i = -(t.header().bvNodeCount + 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavCacheSceneTest, SceneLoadsBakeOnceAcrossRuns) {
  // Two levels below the temporary folder, so the cache has to create the parent folder as well.
  const std::string folder = test::makeTempDir() + "/data/navcache";
  const Soup soup = floorWithBlock({0, 1, 0});
  // Replaces both vectors whole. It holds the soup by reference, which is fine because the soup
  // outlives all the runs.
  const auto source = [&](std::vector<Vec3>& v, std::vector<int>& i) {
    v = soup.vertices;
    i = soup.indices;
  };
  for (int runNumber = 0; runNumber < 3; ++runNumber) {
    GameRun run(folder);
    // Set before the first scene load, since the mesh is built from this source as a scene loads;
    // no build() is called here.
    run.nav.setGeometrySource(source);
    run.engine.registerScene(1, [] { createObject("Ground"); });
    run.engine.loadSceneNow(1);
    run.engine.loadSceneNow(1);   // A restart of the scene within the run
    EXPECT_TRUE(run.nav.hasMesh());
    EXPECT_EQ(run.nav.stats().bakes, runNumber == 0 ? 1 : 0) << "run " << runNumber;
    // Each run loads the scene twice. In run 0 the first load bakes and the second reads the file,
    // giving 1 bake and 1 load; in runs 1 and 2 both loads read it, giving 0 and 2.
    EXPECT_EQ(run.nav.stats().cacheLoads, runNumber == 0 ? 1 : 2) << "run " << runNumber;
    EXPECT_EQ(filesIn(folder), 1);
  }
}

// Meshes installed with the game: read when one of the geometry's hash is there, and otherwise
// (none, one of another geometry, a damaged one, one whose header names another bake) the
// cache or a bake gives the mesh and the shipped folder is never written.
struct ShippedCase {
  const char* name;
  // Given the shipped folder and the file a mesh of the floor would have there (made beforehand).
  std::function<void(const std::string& folder, const std::string& file)> prepare;
  // False means that the mesh must come from a bake, as the cache folder of each case starts out
  // empty.
  bool readShipped;
  // 0 also for a file that is just not there; only a file found under the right name and then
  // refused warns.
  int warnings;
};

class NavShippedTest : public ::testing::TestWithParam<ShippedCase> {};

// The shipped folder is filled by an ordinary cached bake, then changed by the case, then offered
// to a service that has its own empty cache.
TEST_P(NavShippedTest, ShippedMeshOrABake) {
  const ShippedCase& c = GetParam();
  const std::string shipped = test::makeTempDir() + "/shipped";
  const Soup floor = floorWithBlock({0, 1, 0});
  std::string file;
  {
    GameRun maker(shipped);   // The build's tool does the same: a bake kept under its hash
    ASSERT_TRUE(maker.nav.build(floor.view(), NavBakeSettings{}));
    file = maker.nav.meshInfo().cacheFile;
  }
  c.prepare(shipped, file);
  // Taken after the case's change, so it is the state that must survive. For a file removed or
  // renamed it is empty, and the check at the end then fails if a bake puts a new one there.
  const std::vector<char> before = contents(file);
  const std::string cache = test::makeTempDir() + "/cache";
  const int warningsBefore = log::warningCount();
  Engine engine;
  // Built by hand because GameRun names only a cache folder.
  NavigationSystem nav(NavigationOptions{.cacheFolder = cache, .shippedFolder = shipped});
  engine.addSystem(&nav);
  ASSERT_TRUE(nav.build(floor.view(), NavBakeSettings{}));
  EXPECT_EQ(nav.meshInfo().source, c.readShipped ? NavMeshSource::Shipped : NavMeshSource::Baked);
  EXPECT_EQ(nav.stats().shippedLoads, c.readShipped ? 1 : 0);
  EXPECT_EQ(nav.stats().bakes, c.readShipped ? 0 : 1);
  EXPECT_EQ(nav.stats().cacheWrites, c.readShipped ? 0 : 1);
  EXPECT_EQ(log::warningCount() - warningsBefore, c.warnings);
  EXPECT_EQ(contents(file), before) << "the shipped folder is only read";

  GameObject* o = createObject("Agent");   // Whatever its source, the mesh is whole
  o->transform().setPosition({0, 0, -8});
  NavMeshAgent* agent = o->addComponent<NavMeshAgent>();
  agent->setDestination({0, 0, 8});
  engine.advance(8.0f, test::kFrame);
  EXPECT_LT(distance(Vec3{o->transform().position().x, 0, o->transform().position().z}, Vec3{0, 0, 8}), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavShippedTest,
    ::testing::Values(
        ShippedCase{"Matching", [](const std::string&, const std::string&) {}, true, 0},
        ShippedCase{"Missing", [](const std::string&, const std::string& file) { fs::remove(file); }, false, 0},
        ShippedCase{"OfAnotherGeometry",
                    [](const std::string& folder, const std::string& file) {
                      // The name is what counts: under any other name the file is not found for
                      // this geometry, so this is a silent miss and not a reject.
                      fs::rename(file, folder + "/0123456789abcdef.bin");   // The town before its last change
                    },
                    false, 0},
        ShippedCase{"Damaged",
                    [](const std::string&, const std::string& file) {
                      std::vector<char> bytes = contents(file);
                      bytes[bytes.size() / 2] ^= 0x5a;
                      overwrite(file, bytes);
                    },
                    false, 1},
        ShippedCase{"HeaderOfAnotherBake",
                    [](const std::string&, const std::string& file) {
                      // A whole, checksummed file under the right name whose header holds another hash.
                      GameRun other(test::makeTempDir() + "/other");
                      ASSERT_TRUE(other.nav.build(floorWithBlock({3, 1, 3}).view(), NavBakeSettings{}));
                      // The copy has to replace the existing file; without the option copy_file
                      // reports an error when the target exists.
                      fs::copy_file(other.nav.meshInfo().cacheFile, file, fs::copy_options::overwrite_existing);
                    },
                    false, 1}),
    [](const ::testing::TestParamInfo<ShippedCase>& i) { return std::string(i.param.name); });

TEST(NavCacheSceneTest, UnusableFolderStillGivesAMesh) {
  const std::string blocker = test::makeTempDir() + "/not-a-folder";
  // The path exists but is no directory, so it can be neither created as a folder nor written
  // into. The bake must still succeed, just without a cache.
  overwrite(blocker, {'x'});   // A file where the cache folder should be
  GameRun run(blocker);
  const int warningsBefore = log::warningCount();
  ASSERT_TRUE(run.nav.build(floorWithBlock({0, 1, 0}).view(), NavBakeSettings{}));
  EXPECT_TRUE(run.nav.hasMesh());
  EXPECT_EQ(run.nav.stats().cacheWrites, 0);
  // At least one, because the failure may be reported at more than one step.
  EXPECT_GE(log::warningCount() - warningsBefore, 1);
}

TEST(NavCacheSceneTest, WithoutAFolderNothingIsWritten) {
  GameRun run("");
  ASSERT_TRUE(run.nav.build(floorWithBlock({0, 1, 0}).view(), NavBakeSettings{}));
  // The same input a second time still bakes: with no folder, nothing is remembered between
  // builds, hence 2 bakes below.
  ASSERT_TRUE(run.nav.build(floorWithBlock({0, 1, 0}).view(), NavBakeSettings{}));
  EXPECT_EQ(run.nav.stats().bakes, 2);
  EXPECT_EQ(run.nav.stats().cacheWrites, 0);
  EXPECT_TRUE(run.nav.meshInfo().cacheFile.empty());
}

}  // namespace
}  // namespace ob
