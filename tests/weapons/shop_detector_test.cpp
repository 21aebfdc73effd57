// The shop detector: prices, purchases with money, warnings, maxed upgrades, the pop-up latch,
// and the buy rule: a purchase needs a fresh request, and one request buys once.
#include <gtest/gtest.h>

#include "weapons_fixture.h"

namespace ob::test {
namespace {

class ShopDetectorTest : public WeaponsTest {
 protected:
  PlayerRig rig;
  GameProgression* progression = nullptr;

  void SetUp() override {
    progression = makeProgression().progression;
    rig = makePlayer();
    advance(0.2f);   // The Glock is armed
  }
  // The key is down for one frame and up for the next, so every call counts as a fresh request.
  // Without the second frame a following call would look like the same key still held, and tests
  // that press repeatedly would buy once.
  void pressF() {
    input.scriptKey(Key::F, true);
    frame();
    input.scriptKey(Key::F, false);
    frame();
  }
  // Looks the gun up on each call, so after GiveWeapon() or a purchase it gives the new gun. Don't
  // keep the reference across a change of weapon. It needs a gun in hand, as the pointer is
  // dereferenced unchecked.
  WeaponBase& inHand() const { return *rig.manager->CurrentGun(); }
};

// ---- Price tables ----

TEST(ShopPriceTest, AmmunitionByGun) {
  EXPECT_EQ(ShopPrices{}.Ammo(Weapon::Glock), 90);
  EXPECT_EQ(ShopPrices{}.Ammo(Weapon::AKM), 250);
  EXPECT_EQ(ShopPrices{}.Ammo(Weapon::MP5K), 150);
  EXPECT_EQ(ShopPrices{}.Ammo(Weapon::M870), 200);
  EXPECT_EQ(ShopPrices{}.Ammo(Weapon::None), 100);
}

// A step costs the gun's base price times the number of the step: the first Glock upgrade (0
// bought) is 50 * 1 = 50 and the tenth (9 bought) is 50 * 10 = 500. The loop ends at 9 bought
// because ten is the highest level.
TEST(ShopPriceTest, UpgradesClimbWithEachOneBought) {
  const struct {
    Weapon weapon;
    int base;
  } rows[] = {{Weapon::Glock, 50}, {Weapon::AKM, 150}, {Weapon::MP5K, 75}, {Weapon::M870, 100}, {Weapon::None, 100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(weaponName(row.weapon)));
    for (int bought = 0; bought < 10; ++bought)
      EXPECT_EQ(ShopPrices{}.Upgrade(row.weapon, bought), row.base * (bought + 1));
  }
  EXPECT_EQ(ShopPrices{}.Upgrade(Weapon::Glock, 9), 500);
  EXPECT_EQ(ShopPrices{}.Upgrade(Weapon::M870, 9), 1000);
}

// ---- Purchases ----

struct PurchaseRow {
  const char* name;
  ShopType kind;
  // The price written on the item itself. Guns are sold at it; ammunition and upgrades take theirs
  // from the detector's tables, which the rows show by setting an item price of 999 that is never
  // charged.
  int itemPrice;
  int fundBefore;
  int fundAfter;
  int purchasedSounds;
};

class PurchaseTest : public ShopDetectorTest, public ::testing::WithParamInterface<PurchaseRow> {};

// The fund is read twice: after three frames of looking without a press, when it must be
// untouched, and three frames after one press, when a request that was not used up would have been
// charged again.
TEST_P(PurchaseTest, OneRequestBuysOnce) {
  const PurchaseRow& row = GetParam();
  makeShopItem(row.kind, row.itemPrice);
  fund->AddFund(row.fundBefore);
  inHand().bulletsLeft = 3;
  frames(3);
  EXPECT_EQ(fund->GetFund(), row.fundBefore) << "looking with the pop-up open buys nothing";
  pressF();
  frames(3);
  EXPECT_EQ(fund->GetFund(), row.fundAfter);
  EXPECT_EQ(played("Purchased"), row.purchasedSounds);
}

// The first row pays the Glock's ammunition price, 1000 - 90 = 910. The next two sit on the edge:
// 90 is just enough and leaves 0, 89 is one short and leaves the fund alone. A first Glock upgrade
// costs 50, and the gun costs its item price of 300. The last four kinds charge nothing and play
// no sound, although the fund would cover their price.
INSTANTIATE_TEST_SUITE_P(
    Rows, PurchaseTest,
    ::testing::Values(PurchaseRow{"GlockAmmunition", ShopType::AMMO, 999, 1000, 910, 1},
                      PurchaseRow{"ExactFundBuys", ShopType::AMMO, 999, 90, 0, 1},
                      PurchaseRow{"NotEnoughMoneyBuysNothing", ShopType::AMMO, 0, 89, 89, 0},
                      PurchaseRow{"DamageUpgrade", ShopType::UPGRADE_DAMAGE, 999, 1000, 950, 1},
                      PurchaseRow{"RecoilUpgrade", ShopType::UPGRADE_RECOIL, 999, 1000, 950, 1},
                      PurchaseRow{"ReloadUpgrade", ShopType::UPGRADE_RELOAD, 999, 1000, 950, 1},
                      PurchaseRow{"GunAtItsItemPrice", ShopType::WEAPON_MP5K, 300, 1000, 700, 1},
                      PurchaseRow{"MagazineUpgradeTakesNoMoney", ShopType::UPGRADE_MAGAZINE, 10, 1000, 1000, 0},
                      PurchaseRow{"MaxAmmoUpgradeTakesNoMoney", ShopType::UPGRADE_MAX_AMMO, 10, 1000, 1000, 0},
                      PurchaseRow{"RangeUpgradeTakesNoMoney", ShopType::UPGRADE_RANGE, 10, 1000, 1000, 0},
                      PurchaseRow{"SteadyUpgradeTakesNoMoney", ShopType::UPGRADE_STEADY, 10, 1000, 1000, 0}),
    [](const ::testing::TestParamInfo<PurchaseRow>& info) { return std::string(info.param.name); });

// What the player is told of a buy press: the purchase, the new level of an upgrade, or that the
// money is short; for a moment of real time, also while the pop-up freezes time.
struct NoticeRow {
  const char* name;
  ShopType kind;
  const char* title;
  // Money before the press. The two refused rows are short by one: 89 against the ammunition price
  // of 90, and 299 against the item price of 300.
  int fund;
  const char* notice;
};

class PurchaseNoticeTest : public ShopDetectorTest, public ::testing::WithParamInterface<NoticeRow> {};

TEST_P(PurchaseNoticeTest, SaysWhatTheBuyPressDid) {
  const NoticeRow& row = GetParam();
  // Set for every row, but it matters to the damage upgrade: with two levels bought, the press
  // pays 50 * 3 = 150 and the notice must name level 3.
  inHand().upgradeDamage = 2;
  makeShopItem(row.kind, 300)->title = row.title;
  fund->AddFund(row.fund);
  frame();
  pressF();
  EXPECT_EQ(noticeLabel->text, row.notice);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "the pop-up shop is open";
  // Stops 0.3 s short of the notice's end, and the next advance runs 0.2 s past it. The time scale
  // is 0 meanwhile, so a notice counted in game time would stay up and fail the last check.
  advance(kNoticeSeconds - 0.3f);
  EXPECT_EQ(noticeLabel->text, row.notice);
  advance(0.5f);
  EXPECT_EQ(noticeLabel->text, "") << "gone after a moment of real time";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PurchaseNoticeTest,
    ::testing::Values(NoticeRow{"Ammunition", ShopType::AMMO, "Ammunition", 1000, "Bought: Ammunition"},
                      NoticeRow{"Gun", ShopType::WEAPON_MP5K, "MP5K", 1000, "Bought: MP5K"},
                      NoticeRow{"UpgradeWithItsNewLevel", ShopType::UPGRADE_DAMAGE, "Damage upgrade", 1000,
                                "Bought: Damage upgrade, level 3 of 10"},
                      NoticeRow{"NotEnoughMoney", ShopType::AMMO, "Ammunition", 89, "Not enough money"},
                      NoticeRow{"NotEnoughMoneyForAGun", ShopType::WEAPON_MP5K, "MP5K", 299, "Not enough money"}),
    [](const ::testing::TestParamInfo<NoticeRow>& info) { return std::string(info.param.name); });

// The price the aimed item's label shows is the one a press pays, with the gun in hand.
TEST_F(ShopDetectorTest, PriceOfTheAimedItemFollowsTheGunInHand) {
  // PriceOf() is handed the item, so the upgrade and the gun can stand five units to either side
  // and still be priced without being aimed at.
  Shop* ammo = makeShopItem(ShopType::AMMO);
  ammo->title = "Ammunition";
  Shop* upgrade = makeShopItem(ShopType::UPGRADE_RECOIL, 0, {5, 1.8f, 3});
  upgrade->title = "Recoil upgrade";
  const Shop* gun = makeShopItem(ShopType::WEAPON_AKM, 600, {-5, 1.8f, 3});
  // Differs from the default AKM price of 250, so the later check can tell the detector's own
  // table from the built-in one. It has no effect while the Glock is in hand, and ammunition is 90
  // then.
  rig.detector->prices.ammo[static_cast<int>(Weapon::AKM)] = 260;
  frame();
  EXPECT_EQ(rig.detector->PriceOf(*ammo), 90);
  EXPECT_EQ(priceLabel(*ammo, rig.detector->PriceOf(*ammo), false), "Ammunition: 90 $");
  EXPECT_EQ(rig.detector->PriceOf(*upgrade), 50);
  EXPECT_EQ(rig.detector->PriceOf(*gun), 600);
  rig.manager->GiveWeapon(Weapon::AKM);
  // Upgrades are counted per gun, and the price follows the gun in hand: three bought on the AKM
  // make the next one 150 * 4 = 600, where the Glock's first was 50.
  inHand().upgradeRecoil = 3;
  EXPECT_EQ(rig.detector->PriceOf(*ammo), 260) << "the scene's table";
  EXPECT_EQ(rig.detector->PriceOf(*upgrade), 150 * 4);
  // At ten there is no next step, so the price is empty rather than 0, and the label gives the
  // state in place of an amount.
  inHand().upgradeRecoil = 10;
  EXPECT_EQ(rig.detector->PriceOf(*upgrade), std::nullopt);
  EXPECT_EQ(priceLabel(*upgrade, std::nullopt, true), "Recoil upgrade: fully upgraded");
}

// No money is put in the fund here, so neither confirmation depends on it. The first call runs
// before any frame has found an item and falls back on the kind's name; later the aimed item's
// title is used.
TEST_F(ShopDetectorTest, VideoPurchaseConfirmsItself) {
  rig.detector->ConfirmPurchase(ShopType::AMMO);   // Nothing aimed at yet: the kind names it
  EXPECT_EQ(noticeLabel->text, "Bought: Ammunition");
  makeShopItem(ShopType::UPGRADE_RELOAD)->title = "Reload upgrade";
  frame();
  // Upgrade() takes no argument, so the kind has to be in game->shopType before it is called.
  game->shopType = ShopType::UPGRADE_RELOAD;
  progression->Upgrade();
  EXPECT_EQ(inHand().upgradeReload, 1);
  EXPECT_EQ(noticeLabel->text, "Bought: Reload upgrade, level 1 of 10");
}

TEST_F(ShopDetectorTest, AmmunitionSetsTheReserveAndLeavesTheMagazine) {
  rig.manager->GiveWeapon(Weapon::AKM);
  advance(0.1f);
  makeShopItem(ShopType::AMMO);
  fund->AddFund(1000);
  inHand().loadedBullets = 4;
  // More than a purchase gives, so setting and adding can be told apart: the reserve goes down
  // from 100 to 75. The AKM's ammunition costs 250, which leaves 750 of the 1000.
  inHand().bulletsLeft = 100;
  frame();
  pressF();
  EXPECT_EQ(fund->GetFund(), 750);
  EXPECT_EQ(inHand().bulletsLeft, 75) << "one magazine plus the starting reserve, whatever it was";
  EXPECT_EQ(inHand().loadedBullets, 4);
  EXPECT_EQ(ammoLabel->text, "4 / 75");
}

// Twelve presses against ten levels: the last two must cost nothing and make no sound. The ten
// paid steps add up to 50 * 55 = 2750, far below the fund, so it is the level and not the money
// that stops the buying.
TEST_F(ShopDetectorTest, UpgradePricesClimbAndStopAtTen) {
  makeShopItem(ShopType::UPGRADE_DAMAGE);
  fund->AddFund(100000);
  frame();
  int paid = 0;
  for (int i = 0; i < 12; ++i) {
    const int before = fund->GetFund();
    pressF();
    paid += before - fund->GetFund();
  }
  EXPECT_EQ(inHand().upgradeDamage, 10);
  EXPECT_EQ(paid, 50 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10));
  EXPECT_EQ(played("Purchased"), 10);
  EXPECT_EQ(warningLabel->text, "") << "a maxed upgrade shows nothing";
}

TEST_F(ShopDetectorTest, MaxedUpgradeStillRecordsTheKindAndOpensThePopUp) {
  inHand().upgradeRecoil = 10;
  // Starts on another kind, so that the check below shows the detector wrote the new one.
  game->shopType = ShopType::AMMO;
  makeShopItem(ShopType::UPGRADE_RECOIL);
  fund->AddFund(100000);
  frame();
  pressF();
  EXPECT_EQ(game->shopType, ShopType::UPGRADE_RECOIL);
  EXPECT_TRUE(shopPop->activeSelf());
  EXPECT_EQ(fund->GetFund(), 100000);
  EXPECT_EQ(inHand().upgradeRecoil, 10);
}

// The magazine and reserve sizes are set by hand so that the final counts can be traced to them.
// The fund is exactly the price. The Glock stays owned as the secondary weapon, but its object is
// switched off because the bought gun goes straight into the hand.
TEST_F(ShopDetectorTest, BoughtGunTakesThePrimarySlotWithFreshAmmunition) {
  rig.mp5k->bulletsPerMag = 25;
  rig.mp5k->startBullets = 50;
  makeShopItem(ShopType::WEAPON_MP5K, 300);
  fund->AddFund(300);
  frame();
  pressF();
  EXPECT_EQ(rig.manager->primaryWeapon, Weapon::MP5K);
  EXPECT_EQ(rig.manager->currentWeapon, Weapon::MP5K);
  EXPECT_EQ(rig.manager->secondaryWeapon, Weapon::Glock);
  EXPECT_TRUE(rig.mp5k->gameObject().activeSelf());
  EXPECT_FALSE(rig.glock->gameObject().activeSelf());
  EXPECT_EQ(rig.mp5k->loadedBullets, 25);
  EXPECT_EQ(rig.mp5k->bulletsLeft, 50);
}

TEST_F(ShopDetectorTest, OwnedGunWarnsForThreeSecondsOfGameTimeAndCostsNothing) {
  // Makes the gun an owned one before the shop offers it, so the press ends in a warning and not
  // in a sale.
  rig.manager->GiveWeapon(Weapon::MP5K);
  frame();
  makeShopItem(ShopType::WEAPON_MP5K, 300);
  fund->AddFund(1000);
  frame();
  pressF();
  EXPECT_EQ(fund->GetFund(), 1000);
  EXPECT_EQ(warningLabel->text, "You already have weapon.");
  advance(5.0f);
  EXPECT_EQ(warningLabel->text, "You already have weapon.") << "the pop-up froze time";
  Time::setTimeScale(1.0f);
  // Uses up two of the first warning's three seconds. Without a restart by the next press it would
  // have one second left and be gone before the check that follows.
  advance(2.0f);
  pressF();   // A second warning restarts the three seconds
  advance(2.0f);
  EXPECT_EQ(warningLabel->text, "You already have weapon.");
  // Time may be frozen again by the second press, so it is set running before the last wait; 3.5 s
  // then outlast the restarted three seconds.
  Time::setTimeScale(1.0f);
  advance(3.5f);
  EXPECT_EQ(warningLabel->text, "");
}

// ---- The buy control and the pop-up latch ----

TEST_F(ShopDetectorTest, OpeningThePopUpBuysNothing) {
  makeShopItem(ShopType::AMMO);
  fund->AddFund(1000);
  frames(10);
  EXPECT_TRUE(shopPop->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // ShowShop is the latch: opening the pop-up lowers it, and it stays down until the player looks
  // at nothing.
  EXPECT_FALSE(mobile->ShowShop);
  EXPECT_FALSE(mobile->button_Buy) << "opening left the buy control as the player holds it";
  EXPECT_EQ(fund->GetFund(), 1000);
  EXPECT_EQ(game->shopType, ShopType::AMMO);
}

// BuyButton() without BuyButtonUp() stands for a finger kept on the control: ten frames of it cost
// 90 once, 1000 to 910. A frame with the control released comes before the second press, which
// takes the fund to 820.
TEST_F(ShopDetectorTest, HoldingTheBuyControlBuysOnceAndEachPressAgain) {
  makeShopItem(ShopType::AMMO);
  fund->AddFund(1000);
  frame();
  mobile->BuyButton();   // Pressed, then held
  frames(10);
  EXPECT_EQ(fund->GetFund(), 910);
  mobile->BuyButtonUp();
  frame();
  mobile->BuyButton();
  frames(3);
  EXPECT_EQ(fund->GetFund(), 820);
  EXPECT_EQ(played("Purchased"), 2);
}

TEST_F(ShopDetectorTest, ThePopUpOpensOncePerApproach) {
  Shop* item = makeShopItem(ShopType::AMMO);
  frame();
  EXPECT_TRUE(shopPop->activeSelf());
  // Closes the pop-up while the item is still in view, so a second opening could come from nothing
  // but the latch.
  shopPop->setActive(false);
  frames(3);
  EXPECT_FALSE(shopPop->activeSelf()) << "still looking at the item: no second opening";
  item->gameObject().setActive(false);   // Looking at nothing arms the latch again
  frame();
  EXPECT_TRUE(mobile->ShowShop);
  EXPECT_FALSE(game->BuyButton->activeSelf());
  item->gameObject().setActive(true);
  frame();
  EXPECT_TRUE(shopPop->activeSelf());
}

// A hit on something that is no shop item differs from no hit at all, which would raise ShowShop
// and clear the label. Both are preset to the opposite, so either path would show up here.
TEST_F(ShopDetectorTest, LookingAtSomethingElseChangesNothing) {
  wall("Crate", {0, 1.8f, 3}, {1, 1, 1});
  shopLabel->text = "old";
  mobile->ShowShop = false;
  frames(3);
  EXPECT_FALSE(mobile->ShowShop);
  EXPECT_EQ(shopLabel->text, "old");
  EXPECT_FALSE(shopPop->activeSelf());
}

struct FindRow {
  const char* name;
  float detectRange;
  Vec3 itemAt;
  bool found;
};

class ShopFindTest : public ShopDetectorTest, public ::testing::WithParamInterface<FindRow> {};

// The first two rows differ in height alone: an item at 1.8 is found and one at 0.8, level with
// the shoot point, is missed. The label starts as "old" to show that a miss empties it, while a
// find leaves some text there.
TEST_P(ShopFindTest, TheRayRunsOneUnitAboveTheShootPoint) {
  const FindRow& row = GetParam();
  rig.detector->detectRange = row.detectRange;
  makeShopItem(ShopType::AMMO, 0, row.itemAt);
  shopLabel->text = "old";
  frame();
  EXPECT_EQ(shopPop->activeSelf(), row.found);
  EXPECT_EQ(shopLabel->text.empty(), !row.found) << "nothing found clears the label";
}

// The last two rows are about reach: an item at 6 is past a range of 5, and a range of 0 misses
// even one at 0.5.
INSTANTIATE_TEST_SUITE_P(Rows, ShopFindTest,
                         ::testing::Values(FindRow{"OnTheRaisedLine", 5.0f, {0, 1.8f, 3}, true},
                                           FindRow{"OnTheShootPointsLineButBelow", 5.0f, {0, 0.8f, 3}, false},
                                           FindRow{"BeyondTheRange", 5.0f, {0, 1.8f, 6}, false},
                                           FindRow{"RangeZeroFindsNothing", 0.0f, {0, 1.8f, 0.5f}, false}),
                         [](const ::testing::TestParamInfo<FindRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
