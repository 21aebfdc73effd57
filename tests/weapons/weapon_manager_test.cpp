// Weapon slots: the start with the Glock, keys 1 and 2, bought guns in the primary slot.
#include <gtest/gtest.h>

#include "weapons_fixture.h"

namespace ob::test {
namespace {

class WeaponManagerTest : public WeaponsTest {
 protected:
  PlayerRig rig;
  void SetUp() override {
    rig = makePlayer();
    frame();
  }
  // Takes two frames, one with the key down and one with it up, so the next press starts from a
  // released key.
  void press(Key a) {
    input.scriptKey(a, true);
    frame();
    input.scriptKey(a, false);
    frame();
  }
};

TEST_F(WeaponManagerTest, StartsWithTheGlockArmedAfterATenthOfASecond) {
  WeaponManager& m = *rig.manager;
  EXPECT_EQ(m.primaryWeapon, Weapon::None);
  EXPECT_EQ(m.secondaryWeapon, Weapon::Glock);
  EXPECT_EQ(m.currentWeapon, Weapon::Glock);
  EXPECT_EQ(m.currentWeaponGO.get(), &rig.glock->gameObject());
  EXPECT_EQ(m.secondaryWeaponGO.get(), &rig.glock->gameObject());
  EXPECT_TRUE(m.HasWeapon(Weapon::Glock));
  // None counts as held because the primary slot contains it; after a purchase fills that slot the
  // answer may differ.
  EXPECT_TRUE(m.HasWeapon(Weapon::None)) << "the empty primary slot";
  EXPECT_FALSE(m.HasWeapon(Weapon::AKM));
  EXPECT_TRUE(rig.glock->gameObject().activeSelf());
  // Clearing the label first means a later match can only come from arming. The checks at 0.05 s
  // and 0.15 s lie on either side of the tenth of a second.
  nameLabel->text.clear();
  advance(0.05f);
  EXPECT_EQ(nameLabel->text, "") << "not armed yet";
  advance(0.1f);
  EXPECT_EQ(nameLabel->text, "Glock(PISTOL)");
  EXPECT_TRUE(rig.glock->IsEnabled());
}

struct KeysRow {
  const char* name;
  bool buyMp5k;
  bool key1, key2;      // Pressed in the same frame
  Weapon startInHand;   // Key 2 first to bring the Glock back, when it is the Glock
  Weapon inHand;
};

class SlotKeysTest : public WeaponManagerTest, public ::testing::WithParamInterface<KeysRow> {};

TEST_P(SlotKeysTest, SwitchesOnlyToAFilledOtherSlot) {
  const KeysRow& row = GetParam();
  advance(0.2f);
  if (row.buyMp5k) rig.manager->GiveWeapon(Weapon::MP5K);
  frame();
  // A purchase puts the new gun in hand, so rows that start from the Glock go back to it here.
  // Without a purchase the press changes nothing.
  if (row.startInHand == Weapon::Glock) press(Key::Num2);
  ASSERT_EQ(rig.manager->currentWeapon, row.startInHand);
  // Scripted directly instead of through press, which would put the two keys in separate frames.
  if (row.key1) input.scriptKey(Key::Num1, true);
  if (row.key2) input.scriptKey(Key::Num2, true);
  frame();
  EXPECT_EQ(rig.manager->currentWeapon, row.inHand);
  EXPECT_EQ(rig.manager->CurrentGun()->weaponName, std::string(weaponName(row.inHand)));
  EXPECT_TRUE(rig.manager->currentWeaponGO->activeSelf());
  // The bools add up as 0 or 1, so a sum of 1 rules out both guns on as well as both off.
  const int active = rig.glock->gameObject().activeSelf() + rig.mp5k->gameObject().activeSelf();
  EXPECT_EQ(active, 1) << "only the gun in hand is on";
}

INSTANTIATE_TEST_SUITE_P(Rows, SlotKeysTest,
                         ::testing::Values(KeysRow{"Key1WithEmptyPrimary", false, true, false, Weapon::Glock, Weapon::Glock},
                                           KeysRow{"Key2WithTheGlockInHand", false, false, true, Weapon::Glock, Weapon::Glock},
                                           KeysRow{"Key1ToThePrimary", true, true, false, Weapon::Glock, Weapon::MP5K},
                                           KeysRow{"Key2ToTheSecondary", true, false, true, Weapon::MP5K, Weapon::Glock},
                                           KeysRow{"BothKeysPrimaryWins", true, true, true, Weapon::Glock, Weapon::MP5K}),
                         [](const ::testing::TestParamInfo<KeysRow>& info) { return std::string(info.param.name); });

TEST_F(WeaponManagerTest, SwitchedAwayGunKeepsItsAmmunitionAndIsArmedOnReturn) {
  advance(0.2f);
  rig.manager->GiveWeapon(Weapon::MP5K);
  frame();
  // Set by hand so that a switch which reset the gun would show up in the checks after the return.
  rig.mp5k->loadedBullets = 7;
  rig.mp5k->upgradeDamage = 3;
  press(Key::Num2);
  EXPECT_FALSE(rig.mp5k->IsEnabled());
  EXPECT_FALSE(rig.mp5k->gameObject().activeSelf());
  press(Key::Num1);
  EXPECT_EQ(rig.mp5k->loadedBullets, 7);
  EXPECT_EQ(rig.mp5k->upgradeDamage, 3);
  EXPECT_TRUE(rig.mp5k->IsEnabled());
  EXPECT_EQ(rig.mp5k->animator->currentStateName(), "FPSHand|Draw");
}

TEST_F(WeaponManagerTest, ALaterPurchaseReplacesThePrimary) {
  advance(0.2f);
  rig.manager->GiveWeapon(Weapon::MP5K);
  frame();
  rig.manager->GiveWeapon(Weapon::AKM);
  frame();
  EXPECT_EQ(rig.manager->primaryWeapon, Weapon::AKM);
  EXPECT_EQ(rig.manager->secondaryWeapon, Weapon::Glock);
  EXPECT_FALSE(rig.mp5k->gameObject().activeSelf());
  // The round trip leaves the primary and comes back, showing that key 1 follows the slot's new
  // content and not the gun first bought.
  press(Key::Num2);
  press(Key::Num1);
  EXPECT_EQ(rig.manager->currentWeapon, Weapon::AKM);
  EXPECT_FALSE(rig.mp5k->gameObject().activeSelf()) << "no key reaches the MP5K any more";
}

}  // namespace
}  // namespace ob::test
