/*
 * Collects experience and turns it into levels: GiveExp adds to exp, LevelUpCheck spends it
 * against requireExp, and RefreshExp shows the result in the widgets that start looked up by path.
 */
#include "game/level_system.h"

#include <string>

#include "game/game_progression.h"

namespace ob::game {
namespace {

template <class T>
Ref<T> findByPath(std::string_view path) {
  GameObject* object = findObject(path);
  return Ref<T>(object ? object->getComponent<T>() : nullptr);
}

}  // namespace

void LevelSystem::start() {
  levelText = findByPath<Text>(kLevelTextPath);
  expText = findByPath<Text>(kExpTextPath);
  expSlider = findByPath<Slider>(kExpSliderPath);
  RefreshExp();
}

void LevelSystem::update() {
  // Shows GameProgression's Level, not the level counted in LevelUpCheck.
  if (const GameProgression* progression = GameProgression::Instance.get(); progression && levelText)
    levelText->text = "Level: " + std::to_string(progression->Level);
}

void LevelSystem::GiveExp(int amount) {
  exp += amount;
  LevelUpCheck();
}

void LevelSystem::LevelUpCheck() {
  // Loops because one gift can cover several levels: with requireExp 100 and a step of 50, 260 exp
  // gives two levels and leaves 10 of 200.
  while (exp >= requireExp) {
    const int needed = requireExp;
    requireExp += kExpStep;
    exp -= needed;
    ++level;
  }
  RefreshExp();
}

void LevelSystem::RefreshExp() {
  if (expText) expText->text = "Exp: " + std::to_string(exp) + " / " + std::to_string(requireExp);
  if (expSlider) expSlider->setValue(static_cast<float>(exp) / static_cast<float>(requireExp));
}

}  // namespace ob::game
