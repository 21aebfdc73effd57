// The mission shop side of GameProgression: the saved gun re-equipped at start, the switch
// cycle, the gun shop items, the purchase paid by a rewarded video and closing the shop.
#include <gtest/gtest.h>

#include "ads/google_ad_manager.h"
#include "game/saved_progress.h"
#include "platform/core/log.h"
#include "weapons_fixture.h"

namespace ob::test {
namespace {

// SetUp creates only the ad manager. Tests call start() themselves, because a saved value such as
// the weapon name has to be written before the first frame reads it.
class MissionShopTest : public WeaponsTest {
 protected:
  PlayerRig rig;
  ShopScene shop;
  GameProgression* progression = nullptr;
  GoogleAdManager* ads = nullptr;

  void SetUp() override {
    ads = createObject("GoogleAdManager")->addComponent<GoogleAdManager>();
  }
  void start() {
    rig = makePlayer();
    shop = makeProgression();
    progression = shop.progression;
    frame();
  }
  // Looks up the current gun on every call, so after a switch or a purchase it refers to the new
  // gun. It must not be called while the manager has no current gun.
  WeaponBase& inHand() const { return *rig.manager->CurrentGun(); }
};

TEST_F(MissionShopTest, FirstFrameShowsAmmunitionAndHidesTheOtherGunItems) {
  start();
  EXPECT_TRUE(shop.ammoItem->activeSelf());
  EXPECT_FALSE(progression->shop_MP5->activeSelf());
  EXPECT_FALSE(progression->shop_ShotGun->activeSelf());
  EXPECT_FALSE(progression->shop_AK47->activeSelf());
  // Hidden by hand so that the next frame has something to restore. Without this the last check
  // would pass on the state left by the first frame.
  shop.ammoItem->setActive(false);
  Settings::setInt(saved::kSwitchGun, 3);
  frame();
  EXPECT_TRUE(shop.ammoItem->activeSelf()) << "every frame once all extra guns are bought";
}

// ---- The saved gun ----

struct SavedGunRow {
  const char* name;
  const char* saved;
  Weapon inHand;
  int gunEntry;
  bool warns;
};

class SavedGunTest : public MissionShopTest, public ::testing::WithParamInterface<SavedGunRow> {};

TEST_P(SavedGunTest, ReEquippedATenthOfASecondAfterStart) {
  const SavedGunRow& row = GetParam();
  Settings::setString(saved::kWeapon, row.saved);
  // The counter is shared by the whole process, so the test compares with its value before start()
  // and not with zero.
  const int warningsBefore = log::warningCount();
  start();
  // The two waits straddle the delay of a tenth of a second: at 0.05 the Glock must still be in
  // hand, and by 0.15 the saved gun must have replaced it.
  advance(0.05f);
  EXPECT_EQ(rig.manager->currentWeapon, Weapon::Glock);
  advance(0.1f);
  EXPECT_EQ(rig.manager->currentWeapon, row.inHand);
  // The Glock is the secondary weapon, so when nothing is re-equipped the primary slot stays
  // empty. The switch cycle differs: there even the Glock ends up in the primary slot.
  EXPECT_EQ(rig.manager->primaryWeapon, row.inHand == Weapon::Glock ? Weapon::None : row.inHand);
  EXPECT_EQ(progression->gunEntry, row.gunEntry);
  ASSERT_EQ(progression->Gun.size(), 4u);
  // Gun follows the numbering of gunEntry, with the Glock at 0 and the AKM at 3. A different order
  // would make an entry select the wrong object.
  EXPECT_EQ(progression->Gun[3].get(), &rig.akm->gameObject());
  EXPECT_EQ(inHand().loadedBullets, inHand().bulletsPerMag) << "fresh ammunition";
  EXPECT_EQ(inHand().bulletsLeft, inHand().startBullets);
  // Only a name that matches no weapon warns. An empty value and the default gun are normal states
  // and must stay silent.
  EXPECT_EQ(log::warningCount() > warningsBefore, row.warns);
}

INSTANTIATE_TEST_SUITE_P(Rows, SavedGunTest,
                         ::testing::Values(SavedGunRow{"AKM", "AKM", Weapon::AKM, 3, false},
                                           SavedGunRow{"MP5K", "MP5K", Weapon::MP5K, 1, false},
                                           SavedGunRow{"M870", "M870", Weapon::M870, 2, false},
                                           SavedGunRow{"GlockEquipsNothing", "Glock", Weapon::Glock, 0, false},
                                           SavedGunRow{"NothingSaved", "", Weapon::Glock, 0, false},
                                           SavedGunRow{"DamagedValueKeepsTheDefault", "Bazooka", Weapon::Glock, 0, true}),
                         [](const ::testing::TestParamInfo<SavedGunRow>& info) { return std::string(info.param.name); });

// ---- The switch cycle ----

struct SwitchRow {
  const char* name;
  // The highest entry the cycle may reach. With 2, entry 1 moves to 2 and entry 2 wraps to 0. A
  // value outside 0 to 3 warns and falls back to entry 0.
  int switchGun;
  int entryBefore;
  int entryAfter;
  Weapon inHand;
  bool warns;
};

class SwitchCycleTest : public MissionShopTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(SwitchCycleTest, EquipsTheNextBoughtGun) {
  const SwitchRow& row = GetParam();
  start();
  // Lets the delayed re-equip at a tenth of a second pass first. Otherwise it could run after the
  // switch and change the gun under test.
  advance(0.2f);
  Settings::setInt(saved::kSwitchGun, row.switchGun);
  progression->gunEntry = row.entryBefore;
  inHand().loadedBullets = 3;
  const int warningsBefore = log::warningCount();
  progression->SwitchWeapon();
  frame();
  EXPECT_EQ(progression->gunEntry, row.entryAfter);
  EXPECT_EQ(rig.manager->currentWeapon, row.inHand);
  EXPECT_EQ(rig.manager->primaryWeapon, row.inHand);
  EXPECT_EQ(inHand().animator->currentStateName(), "FPSHand|Draw") << "the draw plays";
  EXPECT_TRUE(inHand().IsEnabled());
  // The switch also writes the new gun to the settings, which is the value the next start reads to
  // re-equip it.
  EXPECT_EQ(Settings::getString(saved::kWeapon), weaponName(row.inHand));
  EXPECT_EQ(log::warningCount() > warningsBefore, row.warns);
}

INSTANTIATE_TEST_SUITE_P(Rows, SwitchCycleTest,
                         ::testing::Values(SwitchRow{"NothingBoughtReequipsTheDefault", 0, 0, 0, Weapon::Glock, false},
                                           SwitchRow{"NextBoughtGun", 2, 1, 2, Weapon::M870, false},
                                           SwitchRow{"WrapsToTheDefault", 2, 2, 0, Weapon::Glock, false},
                                           SwitchRow{"AllBoughtReachesTheAKM", 3, 2, 3, Weapon::AKM, false},
                                           SwitchRow{"DamagedSwitchGunEquipsTheDefault", 7, 3, 0, Weapon::Glock, true},
                                           SwitchRow{"NegativeSwitchGunEquipsTheDefault", -1, 0, 0, Weapon::Glock, true}),
                         [](const ::testing::TestParamInfo<SwitchRow>& info) { return std::string(info.param.name); });

TEST_F(MissionShopTest, SwitchingKeepsAmmunition) {
  start();
  advance(0.2f);
  // With one gun bought the cycle has two entries, so the three switches go MP5K, Glock, MP5K. The
  // count of 4 must survive being put away and drawn again, unlike the fresh ammunition given at
  // start or on purchase.
  Settings::setInt(saved::kSwitchGun, 1);
  progression->SwitchWeapon();
  frame();
  rig.mp5k->loadedBullets = 4;
  progression->SwitchWeapon();
  progression->SwitchWeapon();
  frame();
  EXPECT_EQ(rig.manager->currentWeapon, Weapon::MP5K);
  EXPECT_EQ(rig.mp5k->loadedBullets, 4);
}

// ---- Gun shop items ----

struct ItemsRow {
  const char* name;
  // The first number says how many guns are unlocked and the second how many are bought, both in
  // shop order. The items shown run from the second up to just before the first: 3 and 1 show
  // items 1 and 2.
  int guns, switchGun;
  bool shown[3];   // MP5K, M870, AKM
};

class GunItemsTest : public MissionShopTest, public ::testing::WithParamInterface<ItemsRow> {};

TEST_P(GunItemsTest, ActivateGunsShowsUnlockedNotBoughtGuns) {
  const ItemsRow& row = GetParam();
  start();
  Settings::setInt(saved::kGuns, row.guns);
  Settings::setInt(saved::kSwitchGun, row.switchGun);
  // Both settings are read during this call, so they are written after start(). A damaged unlock
  // count of 9 shows nothing, while a damaged bought count of 8 is treated as none bought.
  progression->ActivateGuns();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shop.gunItems[i]->activeSelf(), row.shown[i]) << "item " << i;
  progression->DeactivateGuns();
  // Hiding does not depend on the settings: each of the three items must be off, including those
  // that were never shown.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(shop.gunItems[i]->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Rows, GunItemsTest,
                         ::testing::Values(ItemsRow{"NoneUnlocked", 0, 0, {false, false, false}},
                                           ItemsRow{"FirstUnlocked", 1, 0, {true, false, false}},
                                           ItemsRow{"AllUnlockedOneBought", 3, 1, {false, true, true}},
                                           ItemsRow{"AllBought", 3, 3, {false, false, false}},
                                           ItemsRow{"DamagedGunsShowsNothing", 9, 0, {false, false, false}},
                                           ItemsRow{"DamagedSwitchGunHidesNothing", 2, 8, {true, true, false}}),
                         [](const ::testing::TestParamInfo<ItemsRow>& info) { return std::string(info.param.name); });

// ---- The purchase paid by a rewarded video ----

struct VideoRow {
  const char* name;
  ShopType kind;
  int upgradesBefore;      // Of the gun in hand, for the upgrade kinds
  bool fromMissionComplete;
  Weapon inHand;
  int switchGunAfter;      // "SwitchGun" starts at 0
  // Compared only in the rows for the damage upgrade. The steady upgrade has no effect when
  // granted, so its row is checked against upgradesBefore instead.
  int upgradesAfter;
  bool buySound;
};

class VideoPurchaseTest : public MissionShopTest, public ::testing::WithParamInterface<VideoRow> {};

TEST_P(VideoPurchaseTest, GrantsThePendingItemAndClosesBothPopUps) {
  const VideoRow& row = GetParam();
  start();
  advance(0.2f);
  // Both counts are set away from their full values, so a refill of the reserve, an untouched
  // magazine and the fresh ammunition of a new gun can be told apart.
  inHand().loadedBullets = 5;
  inHand().bulletsLeft = 1;
  inHand().upgradeDamage = row.upgradesBefore;
  inHand().upgradeSteady = row.upgradesBefore;
  // The grant has no argument of its own: it reads the pending kind from here, so this must be set
  // before the reward flag is raised.
  game->shopType = row.kind;
  shopPop->setActive(true);
  if (row.fromMissionComplete) {
    shop.missionCompletePop->setActive(true);
    progression->CurrentMissionComplete = true;
    progression->Level = 4;
  }
  // The gun item is shown and the ammunition item hidden, the reverse of what the closed shop must
  // leave, so both checks below depend on the purchase having changed them.
  shop.gunItems[0]->setActive(true);
  shop.ammoItem->setActive(false);
  Time::setTimeScale(0.0f);
  // Any value other than zero would do here. It makes the reset to zero after the grant visible.
  Settings::setInt(saved::kRewardUpgrade, 7);
  // This flag hands the finished video over to the progression. The next frame takes it and lowers
  // it again, even when the item grants nothing, so a reward cannot be paid twice.
  ads->give_Upgrade = true;
  frame();

  EXPECT_FALSE(ads->give_Upgrade);
  EXPECT_EQ(Settings::getInt(saved::kRewardUpgrade), 0);
  EXPECT_FALSE(shopPop->activeSelf());
  EXPECT_FALSE(shop.missionCompletePop->activeSelf());
  EXPECT_FALSE(progression->CurrentMissionComplete);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(shop.ammoItem->activeSelf());
  EXPECT_FALSE(shop.gunItems[0]->activeSelf());
  // The sound follows the grant and not the video: a maxed upgrade and a kind without effect close
  // the pop-ups in silence.
  EXPECT_EQ(played("BuySound"), row.buySound ? 1 : 0);
  EXPECT_EQ(rig.manager->currentWeapon, row.inHand);
  // The cycle grows only when the bought gun is the next in order. From 0 the MP5K, entry 1,
  // raises the value to 1, while the M870, entry 2, is equipped but leaves it at 0.
  EXPECT_EQ(Settings::getInt(saved::kSwitchGun), row.switchGunAfter);
  EXPECT_EQ(inHand().upgradeDamage, row.kind == ShopType::UPGRADE_DAMAGE ? row.upgradesAfter : inHand().upgradeDamage);
  EXPECT_EQ(inHand().upgradeSteady, row.kind == ShopType::UPGRADE_STEADY ? row.upgradesBefore : inHand().upgradeSteady);
  if (row.kind == ShopType::AMMO) {
    // The reserve is set to 30 + 45 = 75 and not added to: the single round left before the
    // purchase does not count.
    EXPECT_EQ(inHand().bulletsLeft, inHand().bulletsPerMag + inHand().startBullets);
    EXPECT_EQ(inHand().loadedBullets, 5) << "the magazine is left as it was";
  }
  // A purchased gun is saved for the next start and comes with a full magazine. The Glock rows are
  // left out because their magazine keeps the 5 rounds set above.
  if (row.inHand != Weapon::Glock) {
    EXPECT_EQ(Settings::getString(saved::kWeapon), weaponName(row.inHand));
    EXPECT_EQ(inHand().loadedBullets, inHand().bulletsPerMag);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VideoPurchaseTest,
    ::testing::Values(VideoRow{"Ammunition", ShopType::AMMO, 0, false, Weapon::Glock, 0, 0, true},
                      VideoRow{"AmmunitionFromMissionComplete", ShopType::AMMO, 0, true, Weapon::Glock, 0, 0, true},
                      VideoRow{"FirstGunEntersTheCycle", ShopType::WEAPON_MP5K, 0, false, Weapon::MP5K, 1, 0, true},
                      VideoRow{"GunOutOfOrderStaysOutOfTheCycle", ShopType::WEAPON_M870, 0, true, Weapon::M870, 0, 0, true},
                      VideoRow{"AKMOutOfOrder", ShopType::WEAPON_AKM, 0, false, Weapon::AKM, 0, 0, true},
                      VideoRow{"DamageUpgradeGrantsOneLevel", ShopType::UPGRADE_DAMAGE, 3, false, Weapon::Glock, 0, 4, true},
                      VideoRow{"MaxedUpgradeGrantsNothing", ShopType::UPGRADE_DAMAGE, 10, true, Weapon::Glock, 0, 10, false},
                      VideoRow{"KindWithoutEffectGrantsNothing", ShopType::UPGRADE_STEADY, 2, false, Weapon::Glock, 0, 0,
                               false}),
    [](const ::testing::TestParamInfo<VideoRow>& info) { return std::string(info.param.name); });

TEST_F(MissionShopTest, RecoilAndReloadUpgradesByVideo) {
  start();
  advance(0.2f);
  // Every grant needs its own frame, since the flag and the pending kind hold one purchase at a
  // time. The reload kind comes twice to show that levels add up across videos.
  for (ShopType kind : {ShopType::UPGRADE_RECOIL, ShopType::UPGRADE_RELOAD, ShopType::UPGRADE_RELOAD}) {
    game->shopType = kind;
    ads->give_Upgrade = true;
    frame();
  }
  EXPECT_EQ(inHand().upgradeRecoil, 1);
  EXPECT_EQ(inHand().upgradeReload, 2);
}

TEST_F(MissionShopTest, VideoPurchaseAfterTheLastMissionStartsEndlessPlay) {
  start();
  advance(0.2f);
  // At this level no mission follows, so closing the mission complete pop-up through a purchase
  // must switch to endless enemies instead of loading another mission.
  progression->Level = 11;
  progression->CurrentMissionComplete = true;
  shop.missionCompletePop->setActive(true);
  game->shopType = ShopType::AMMO;
  Time::setTimeScale(0.0f);
  ads->give_Upgrade = true;
  frame();
  EXPECT_TRUE(progression->UnlimitedEnemies) << "continues as the continue button would";
  EXPECT_FALSE(shop.missionCompletePop->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(MissionShopTest, UpgradeRewardRaisesTheRequestWhenAVideoIsThere) {
  start();
  // Without a loaded video the request has to stay down. Raising it anyway would leave a request
  // that no video can answer at this moment.
  progression->UpgradeReward();
  EXPECT_FALSE(ads->RV_upgrade) << "no rewarded video object";
  ads->rewardedAd = std::make_shared<RewardedAd>();
  progression->UpgradeReward();
  EXPECT_TRUE(ads->RV_upgrade);
}

// ---- Closing the shop ----

struct BackRow {
  const char* name;
  bool pauseOpen;
  bool missionCompleteOpen;
  // Time stays frozen while another pop-up is still open beneath the shop, because that pop-up
  // relies on the pause. Only the last one to close sets the scale back to 1.
  float timeScaleAfter;
};

class ShopBackTest : public MissionShopTest, public ::testing::WithParamInterface<BackRow> {};

TEST_P(ShopBackTest, ResumesTimeOnlyWithNoOtherPopUpOpen) {
  const BackRow& row = GetParam();
  start();
  shopPop->setActive(true);
  game->PausePop->setActive(row.pauseOpen);
  shop.missionCompletePop->setActive(row.missionCompleteOpen);
  Time::setTimeScale(0.0f);
  progression->ShopBackButton();
  EXPECT_FALSE(shopPop->activeSelf());
  EXPECT_EQ(Time::timeScale(), row.timeScaleAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShopBackTest,
                         ::testing::Values(BackRow{"ShopAlone", false, false, 1.0f},
                                           BackRow{"OverThePause", true, false, 0.0f},
                                           BackRow{"OverMissionComplete", false, true, 0.0f}),
                         [](const ::testing::TestParamInfo<BackRow>& info) { return std::string(info.param.name); });

// ---- Ammunition and reload of the gun in hand ----

TEST_F(MissionShopTest, BuyAmmoAndReloadActOnTheGunInHand) {
  start();
  advance(0.2f);
  inHand().loadedBullets = 10;
  inHand().bulletsLeft = 0;
  // The purchase comes first so that the reload has a reserve to draw from. The magazine holds 10
  // of 30 rounds, so there is also room to load.
  progression->BuyAmmo();
  EXPECT_EQ(inHand().bulletsLeft, 75);
  EXPECT_EQ(inHand().loadedBullets, 10);
  progression->Reload();
  EXPECT_TRUE(inHand().isReloading);
}

TEST_F(MissionShopTest, ShopArraysAreCheckedWhenTheSceneIsBuilt) {
  const int before = engine.world().contentErrorCount();
  // Content is checked as part of the build, so the broken component has to be created and filled
  // in between beginBuild and endBuild. The mission tables are given so that the errors counted
  // come from the shop arrays.
  engine.world().beginBuild();
  GameProgression* p = createObject("Broken")->addComponent<GameProgression>();
  giveMissionTables(*p);
  p->weapons = {Weapon::Glock, Weapon::None};
  p->shop_Ammo = {nullptr};
  engine.world().endBuild();
  EXPECT_EQ(engine.world().contentErrorCount() - before, 4) << "short, None, no gun items, an empty item";
}

TEST_F(MissionShopTest, GunItemsMustSellTheGunsOfTheSwitchOrder) {
  const int before = engine.world().contentErrorCount();
  engine.world().beginBuild();
  GameProgression* p = createObject("Mismatched")->addComponent<GameProgression>();
  giveMissionTables(*p);
  p->weapons = {Weapon::Glock, Weapon::MP5K, Weapon::M870, Weapon::AKM};
  // Item i has to sell entry i + 1 of the switch order, since entry 0 is the default gun and is
  // not for sale. Here item 1 sells the AKM where the M870 is due and item 2 the reverse, one
  // error each.
  for (ShopType kind : {ShopType::WEAPON_MP5K, ShopType::WEAPON_AKM, ShopType::WEAPON_M870}) {
    GameObject* item = createObject("GunItem");
    item->addComponent<Shop>()->shopType = kind;
    p->Guns.emplace_back(item);
  }
  engine.world().endBuild();
  EXPECT_EQ(engine.world().contentErrorCount() - before, 2) << "items 1 and 2 are swapped";
}

TEST_F(MissionShopTest, ShortSwitchOrderNeverReadsPastItsEnd) {
  start();
  advance(0.2f);
  // The list is shortened after start, so the build check does not catch it. From entry 1 the next
  // would be 2, allowed by the saved value of 3 but past the two entries, so the cycle must wrap
  // to 0.
  progression->weapons = {Weapon::Glock, Weapon::MP5K};
  Settings::setInt(saved::kSwitchGun, 3);
  progression->gunEntry = 1;
  progression->SwitchWeapon();
  frame();
  EXPECT_EQ(progression->gunEntry, 0);
  EXPECT_EQ(rig.manager->currentWeapon, Weapon::Glock);
}

}  // namespace
}  // namespace ob::test
