// Reloading and ammunition: magazine and shell-by-shell reloads driven by the gun's animation
// events, the ammunition label and its low-ammunition cue, arming, putting away, and a gun that
// dies mid-reload and comes back.
#include <gtest/gtest.h>

#include "weapons/gun_sounds.h"
#include "weapons/sprite_manager.h"
#include "weapons_fixture.h"

namespace ob::test {
namespace {

// Plays reload, draw and fire clips on a gun and checks how rounds move between magazine and
// reserve. The clips' events do the moving, so tests start an action, advance the clock to just
// before or after an event, and read the counts. makeShooter comes first, then load, because the
// gun's first frame fills the magazine and would overwrite earlier counts. A reload must leave
// total() unchanged; only shots may lower it.
class ReloadTest : public WeaponsTest {
 protected:
  WeaponBase* gun = nullptr;
  GunSpy* spy = nullptr;

  // The insertion flag picks both the name and the shell-by-shell reload. A parent lets a test
  // switch the gun off together with its owner. The closing frame runs the gun's set-up.
  void makeShooter(bool insertion = false, GameObject* parent = nullptr) {
    gun = makeGun(insertion ? "M870" : "Glock", {0, 1, 0}, parent, insertion);
    spy = gun->gameObject().getComponent<GunSpy>();
    frame();
  }
  // Writes the fields only; the ammunition label keeps its old text until the gun refreshes it.
  void load(int perMag, int loaded, int left) {
    gun->bulletsPerMag = perMag;
    gun->loadedBullets = loaded;
    gun->bulletsLeft = left;
  }
  int total() const { return gun->loadedBullets + gun->bulletsLeft; }
};

// ---- Magazine reload ----

struct MagazineRow {
  const char* name;
  int perMag, loaded, left;
  int loadedAfter, leftAfter;
};

class MagazineReloadTest : public ReloadTest, public ::testing::WithParamInterface<MagazineRow> {};

TEST_P(MagazineReloadTest, BulletsMoveOnlyWhenTheMagazineSeats) {
  const MagazineRow& row = GetParam();
  makeShooter();
  load(row.perMag, row.loaded, row.left);
  const int before = total();
  // Raised by hand so the test can see that the finished reload lowers it again.
  mobile->button_Reload = true;
  gun->StartReload();
  EXPECT_TRUE(gun->isReloading);
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Reload");
  // OnMagIn falls 1.1 s into the clip, so the checks at 1.0 s and 1.2 s sit on either side of it,
  // and at 2.0 s the clip is over.
  advance(1.0f);
  EXPECT_EQ(gun->loadedBullets, row.loaded) << "nothing moves before OnMagIn";
  advance(0.2f);
  EXPECT_EQ(gun->loadedBullets, row.loadedAfter);
  EXPECT_EQ(gun->bulletsLeft, row.leftAfter);
  EXPECT_TRUE(gun->isReloading) << "still reloading until the clip's end";
  advance(0.8f);
  EXPECT_FALSE(gun->isReloading);
  EXPECT_FALSE(mobile->button_Reload);
  EXPECT_EQ(total(), before) << "no bullet created or lost";
  EXPECT_EQ(ammoLabel->text, std::to_string(row.loadedAfter) + " / " + std::to_string(row.leftAfter));
}

// The rounds moved are the smaller of the free space and the reserve. ReserveRunsOut has 20 free
// but 5 in reserve, giving 15 and 0; SmallMagazine has 5 free and 45 in reserve, giving 7 and 40.
INSTANTIATE_TEST_SUITE_P(Rows, MagazineReloadTest,
                         ::testing::Values(MagazineRow{"ReserveRunsOut", 30, 10, 5, 15, 0},
                                           MagazineRow{"OneShort", 30, 29, 45, 30, 44},
                                           MagazineRow{"FromEmpty", 30, 0, 100, 30, 70},
                                           MagazineRow{"SmallMagazine", 7, 2, 45, 7, 40}),
                         [](const ::testing::TestParamInfo<MagazineRow>& info) { return std::string(info.param.name); });

// Each row has one reason to refuse: no space, no reserve, or a reload under way.
struct RefusedRow {
  const char* name;
  int loaded, left;
  bool alreadyReloading;
};

class RefusedReloadTest : public ReloadTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedReloadTest, DoesNothing) {
  const RefusedRow& row = GetParam();
  makeShooter();
  load(30, row.loaded, row.left);
  // Only the flag is set, no clip is started, so the Stand state checked below proves that
  // StartReload did not play one.
  gun->isReloading = row.alreadyReloading;
  gun->StartReload();
  EXPECT_EQ(gun->isReloading, row.alreadyReloading);
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Stand");
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedReloadTest,
                         ::testing::Values(RefusedRow{"FullMagazine", 30, 45, false},
                                           RefusedRow{"NoReserve", 10, 0, false},
                                           RefusedRow{"AlreadyReloading", 10, 45, true}),
                         [](const ::testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

TEST_F(ReloadTest, ReloadUpgradesSpeedTheClipUp) {
  makeShooter();
  gun->upgradeReload = 1;
  load(30, 10, 45);
  frame();
  // The speed is 1 plus the upgrade count: 1 upgrade gives 2, and 10 give 11. The frame before
  // each check lets the gun pass the new value to its animator.
  EXPECT_FLOAT_EQ(gun->animator->getFloat("ReloadSpeed"), 2.0f);
  gun->StartReload();
  advance(0.6f);
  EXPECT_EQ(gun->loadedBullets, 30) << "the magazine seats at 1.1 / 2 s";
  // Now 1.0 s in, half the 2.0 s by which a reload without upgrades is over.
  advance(0.4f);
  EXPECT_FALSE(gun->isReloading);
  gun->upgradeReload = 10;
  frame();
  EXPECT_FLOAT_EQ(gun->animator->getFloat("ReloadSpeed"), 11.0f);
}

// ---- Shell-by-shell reload ----

struct InsertionRow {
  const char* name;
  int perMag, loaded, left;
  const char* firstState;
  int loadedAfter, leftAfter;
  // Tells a reload that went through its closing clip from one that stood down straight after the
  // first shell.
  const char* lastEvent;   // The last reload event heard
};

class InsertionReloadTest : public ReloadTest, public ::testing::WithParamInterface<InsertionRow> {};

TEST_P(InsertionReloadTest, ShellsGoInOneByOne) {
  const InsertionRow& row = GetParam();
  makeShooter(true);
  load(row.perMag, row.loaded, row.left);
  const int before = total();
  gun->StartReload();
  EXPECT_EQ(gun->animator->currentStateName(), row.firstState);
  EXPECT_TRUE(gun->isReloading);
  // Long enough for the longest row, which loads six shells one after another.
  advance(6.0f);
  EXPECT_EQ(gun->loadedBullets, row.loadedAfter);
  EXPECT_EQ(gun->bulletsLeft, row.leftAfter);
  EXPECT_EQ(total(), before) << "no bullet created or lost";
  EXPECT_FALSE(gun->isReloading);
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Stand");
  // Calling back() on an empty container is undefined, so the test stops here if no event was
  // heard.
  ASSERT_FALSE(spy->heard.empty());
  EXPECT_EQ(spy->heard.back(), row.lastEvent);
}

// Each shell moves one round, until the magazine is full or the reserve is empty. FillsTheMagazine
// takes 3 shells, so 3 and 10 become 6 and 7. From empty, a different start clip loads the first
// shell itself; with a reserve of 1 nothing is left to insert, so the gun returns to Stand without
// OnReloadEnd.
INSTANTIATE_TEST_SUITE_P(
    Rows, InsertionReloadTest,
    ::testing::Values(InsertionRow{"LastShellEndsTheReload", 6, 4, 1, "FPSHand|ReloadStart", 5, 0, "OnReloadEnd"},
                      InsertionRow{"FillsTheMagazine", 6, 3, 10, "FPSHand|ReloadStart", 6, 7, "OnReloadEnd"},
                      InsertionRow{"FromEmpty", 6, 0, 10, "FPSHand|ReloadStartEmpty", 6, 4, "OnReloadEnd"},
                      InsertionRow{"FromEmptyWithOneShellStandsDown", 6, 0, 1, "FPSHand|ReloadStartEmpty", 1, 0,
                                   "OnFirstAmmoInsert"}),
    [](const ::testing::TestParamInfo<InsertionRow>& info) { return std::string(info.param.name); });

TEST_F(ReloadTest, AShotBetweenShellsCutsTheReloadShortKeepingTheShells) {
  makeShooter(true);
  load(6, 2, 10);
  gun->StartReload();
  advance(0.3f);   // First shell in: OnAmmoInsertion at 0.25 s
  // The flag is already down between shells although the magazine is not full, which is what lets
  // a shot in.
  ASSERT_FALSE(gun->isReloading);
  ASSERT_EQ(gun->loadedBullets, 3);
  ready(*gun);
  gun->Fire();
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Fire");
  // Time enough for more shells to go in if the reload had carried on. The counts show one shell
  // and one shot: 2 + 1 - 1 = 2 loaded and 10 - 1 = 9 in reserve.
  advance(2.0f);
  EXPECT_EQ(gun->loadedBullets, 2);
  EXPECT_EQ(gun->bulletsLeft, 9);
  EXPECT_FALSE(gun->isReloading);
}

// ---- Death mid-reload, putting away, arming ----

TEST_F(ReloadTest, DeathMidReloadThenReviveTheGunFiresAgain) {
  GameObject* player = createObject("Player");
  Target t = makeTarget("Zombie", {0, 1, 10}, 1000.0f);
  // The gun is a child of the player, so switching the player off stops the gun and its animation
  // too.
  makeShooter(false, player);
  load(30, 0, 45);
  frame();   // Empty magazine: the fire decision starts a reload
  ASSERT_TRUE(gun->isReloading);
  advance(0.5f);
  player->setActive(false);   // Death: the player object is switched off
  // Longer than the rest of the clip, so a reload that kept running while switched off would have
  // moved the rounds.
  advance(2.0f);
  player->setActive(true);    // Revive
  EXPECT_EQ(gun->loadedBullets, 0) << "the bullets it had are kept";
  EXPECT_EQ(gun->bulletsLeft, 45);
  EXPECT_FALSE(gun->isReloading) << "a reload its animation can no longer finish is dropped";
  gun->StartReload();         // As the revive's reload does
  EXPECT_TRUE(gun->isReloading);
  // Covers the 2 s reload and leaves time to shoot. Nobody calls Fire here; the gun's own fire
  // decision has to find the target.
  advance(3.0f);
  EXPECT_LT(t.health->health, 1000.0f) << "the gun fires again";
  // The gun began with 0 + 45 rounds, so the rounds left plus the shots heard must still make 45.
  EXPECT_EQ(total() + played("Shot"), 45) << "bullets only leave by shots";
}

TEST_F(ReloadTest, UnloadBeforeTheMagazineSeatsMovesNoBullet) {
  makeShooter();
  load(30, 10, 45);
  gun->StartReload();
  // Well before OnMagIn at 1.1 s, so the rounds have not moved yet.
  advance(0.5f);
  gun->Unload();
  EXPECT_FALSE(gun->gameObject().activeSelf());
  EXPECT_FALSE(gun->isReloading);
  EXPECT_FALSE(gun->IsEnabled());
  advance(2.0f);
  EXPECT_EQ(gun->loadedBullets, 10);
  // Unload switched the object off, so it has to be on again before Draw, whose arming happens at
  // the end of the frame.
  gun->gameObject().setActive(true);
  gun->Draw();
  frame();
  EXPECT_TRUE(gun->IsEnabled());
  EXPECT_EQ(gun->animator->currentStateName(), "FPSHand|Draw");
  // Longer than a whole reload, to show that the abandoned one does not resume once the gun is
  // back.
  advance(2.5f);
  EXPECT_EQ(gun->loadedBullets, 10);
  EXPECT_EQ(gun->bulletsLeft, 45);
  EXPECT_FALSE(gun->isReloading);
}

TEST_F(ReloadTest, DisableFireCutShortByUnloadStaysOffUntilArmed) {
  makeShooter();
  // The routine would turn the gun on again after 0.5 s. Unload cuts it off first, so even 1.0 s
  // later the gun is still disabled and only Draw arms it.
  gun->startRoutine(gun->DisableFire(0.5f));
  gun->Unload();
  gun->gameObject().setActive(true);
  advance(1.0f);
  EXPECT_FALSE(gun->IsEnabled());
  gun->Draw();
  frame();
  EXPECT_TRUE(gun->IsEnabled());
}

struct ArmingRow {
  const char* name;
  const char* weaponName;
  WeaponType type;
  bool hasLastFire;
  int loaded;
  const char* label;
  // True only when the gun has a last-fire animation and its magazine is empty; either condition
  // alone is not enough.
  bool emptyPose;
};

class ArmingTest : public ReloadTest, public ::testing::WithParamInterface<ArmingRow> {};

TEST_P(ArmingTest, DrawShowsTheNameEnablesAndPoses) {
  const ArmingRow& row = GetParam();
  makeShooter();
  gun->weaponName = row.weaponName;
  gun->weaponType = row.type;
  gun->hasLastFire = row.hasLastFire;
  gun->loadedBullets = row.loaded;
  gun->bulletsLeft = 20;
  // Disabled first, so that being enabled afterwards can only be the work of Draw.
  gun->IsEnabled(false);
  gun->Draw();
  EXPECT_FALSE(gun->IsEnabled()) << "arming waits for the end of the frame";
  frame();
  EXPECT_TRUE(gun->IsEnabled());
  EXPECT_EQ(nameLabel->text, row.label);
  EXPECT_EQ(ammoLabel->text, std::to_string(row.loaded) + " / 20");
  EXPECT_EQ(gun->animator->getBool("IsEmpty"), row.emptyPose);
}

INSTANTIATE_TEST_SUITE_P(Rows, ArmingTest,
                         ::testing::Values(ArmingRow{"Pistol", "Glock", WeaponType::PISTOL, true, 12, "Glock(PISTOL)", false},
                                           ArmingRow{"EmptyWithLastFire", "Glock", WeaponType::PISTOL, true, 0,
                                                     "Glock(PISTOL)", true},
                                           ArmingRow{"EmptyWithoutLastFire", "M870", WeaponType::SHOTGUN, false, 0,
                                                     "M870(SHOTGUN)", false},
                                           ArmingRow{"Rifle", "AKM", WeaponType::ASSAULT_RIFLE, false, 5,
                                                     "AKM(ASSAULT_RIFLE)", false}),
                         [](const ::testing::TestParamInfo<ArmingRow>& info) { return std::string(info.param.name); });

TEST_F(ReloadTest, MagInClearsTheEmptyPose) {
  makeShooter();
  gun->hasLastFire = true;
  load(30, 0, 45);
  // load does not touch the animator, so the pose is set by hand to give OnMagIn something to
  // clear.
  gun->animator->setBool("IsEmpty", true);
  gun->gameObject().sendMessage("OnMagIn");   // A stray event still does its step
  EXPECT_FALSE(gun->animator->getBool("IsEmpty"));
  EXPECT_EQ(gun->loadedBullets, 30);
}

// ---- The low-ammunition cue ----

struct LowAmmoRow {
  const char* name;
  // The count before the shot: the cue is judged after the shot has used its round.
  int perMag, left, loadedBeforeShot;
  int cues;
};

class LowAmmoTest : public ReloadTest, public ::testing::WithParamInterface<LowAmmoRow> {};

TEST_P(LowAmmoTest, PlaysAtHalfAMagazineWithAnEmptyReserve) {
  const LowAmmoRow& row = GetParam();
  makeShooter();
  load(row.perMag, row.loadedBeforeShot, row.left);
  ready(*gun);
  gun->Fire();
  EXPECT_EQ(played("LowAmmo"), row.cues);
}

// Half is an integer division: 30 / 2 = 15 is reached from 16, and 7 / 2 = 3 from 4. A shot from
// 17 leaves 16, still above half, and a reserve of 5 keeps the cue silent even at 15.
INSTANTIATE_TEST_SUITE_P(Rows, LowAmmoTest,
                         ::testing::Values(LowAmmoRow{"HalfOfThirty", 30, 0, 16, 1},
                                           LowAmmoRow{"HalfOfSevenIsThree", 7, 0, 4, 1},
                                           LowAmmoRow{"NotYetHalf", 30, 0, 17, 0},
                                           LowAmmoRow{"ReserveLeft", 30, 5, 16, 0}),
                         [](const ::testing::TestParamInfo<LowAmmoRow>& info) { return std::string(info.param.name); });

TEST_F(ReloadTest, ArmingAtHalfWithAnEmptyReservePlaysTheCueAgain) {
  makeShooter();
  load(30, 15, 0);
  // Refreshing the label plays the cue once, and arming the gun plays it a second time without any
  // shot.
  gun->UpdateAmmoText();
  gun->Draw();
  frame();
  EXPECT_EQ(played("LowAmmo"), 2);
}

// ---- Shell cases ----

TEST_F(ReloadTest, ShellCasesFlyRightAndGoAfterTenSeconds) {
  makeShooter();
  // Without gravity the case keeps the upward speed it was thrown with, so that speed can be
  // checked after the clip has run a little.
  Physics::setGravity({0, 0, 0});
  gun->bulletEjectingSpeed = 5.0f;
  ready(*gun);
  gun->Fire();
  advance(0.1f);   // The fire clip's OnCaseOut
  ASSERT_EQ(countClones(*shell), 1);
  for (GameObject* o : rootObjects()) {
    if (o->name != "Shell(Clone)") continue;
    const Vec3 v = o->getComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.x, 5.0f, 0.05f) << "along the spawn point's right axis";
    EXPECT_GE(v.y, 1.9f);
    EXPECT_LE(v.y, 4.1f);
  }
  // Now 10.1 s after the shot, past the ten seconds a case lasts.
  advance(10.0f);
  EXPECT_EQ(countClones(*shell), 0);
}

}  // namespace
}  // namespace ob::test

namespace ob::test {
namespace {

// ---- The per-gun sound relays hear the same clip events ----

TEST_F(ReloadTest, MagazineRelayPlaysItsClipsOnTheReloadEvents) {
  makeShooter();
  // Sits on the same object as the gun, so one animation event reaches both: the relay plays the
  // sound and the gun moves the rounds.
  Glock* relay = gun->gameObject().addComponent<Glock>();
  relay->soundManager = gunSounds;
  // Silent clips with distinct names let played() count each sound on its own.
  relay->magOutSound = AudioClip::silence("MagOut", 0.1f);
  relay->magInSound = AudioClip::silence("MagIn", 0.1f);
  relay->slideReleasedSound = AudioClip::silence("SlideReleased", 0.1f);
  relay->slideDrawSound = AudioClip::silence("SlideDraw", 0.1f);
  load(30, 10, 45);
  gun->StartReload();
  // Slightly more than the 2 s reload, so events near the clip's end are heard too.
  advance(2.1f);
  EXPECT_EQ(played("MagOut"), 1);
  EXPECT_EQ(played("MagIn"), 1);
  EXPECT_EQ(played("SlideReleased"), 1);
  EXPECT_EQ(gun->loadedBullets, 30) << "the same OnMagIn also moved the bullets";
  gun->Draw();
  advance(0.3f);
  EXPECT_EQ(played("SlideDraw"), 1);
}

TEST_F(ReloadTest, ShotgunRelayPlaysEachShellAndThePump) {
  makeShooter(true);
  M870* relay = gun->gameObject().addComponent<M870>();
  relay->soundManager = gunSounds;
  relay->insertSound = AudioClip::silence("Insert", 0.1f);
  relay->pumpSound = AudioClip::silence("Pump", 0.1f);
  load(6, 3, 10);
  gun->StartReload();
  advance(3.0f);
  // One insert sound per shell, 6 - 3 = 3, but a single pump for the whole reload.
  EXPECT_EQ(played("Insert"), 3);
  EXPECT_EQ(played("Pump"), 1);
}

TEST(SpriteManagerTest, FirstExactKeyWins) {
  SpriteManager sprites;
  Sprite a;
  a.pixelSize = {1, 1};
  Sprite b;
  b.pixelSize = {2, 2};
  // The two "Cross" entries differ in size, so the size tells which one was found. The lower-case
  // entry between them shows that case matters.
  sprites.sprites = {{"Cross", a}, {"cross", b}, {"Cross", b}};
  ASSERT_NE(sprites.GetSprite("Cross"), nullptr);
  EXPECT_EQ(sprites.GetSprite("Cross")->pixelSize, a.pixelSize);
  EXPECT_EQ(sprites.GetSprite("cross")->pixelSize, b.pixelSize);
  EXPECT_EQ(sprites.GetSprite("Circle"), nullptr);
}

}  // namespace
}  // namespace ob::test
