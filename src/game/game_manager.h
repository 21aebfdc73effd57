// GameManager: the game scene's singleton. It owns the game-state flags other components read
// and write, the kill counters and the scene references other components use; it pauses and
// resumes play, runs the game-over sequence, offers and grants the revive that a rewarded video
// pays for, shows the mission kill counter, and restarts the scene or returns to the menu.
//
// Lifecycle: registers as Instance at creation (singleton.h). First frame: time scale 1 and the
// music volume from "Music". Each frame: the kill counter, then the revive hand-off from the
// advertising manager, then the revive countdown. Losing focus or going to the background
// during play pauses as Pause() does; coming back does not resume by itself.
//
// The pause pop-up also holds the player's settings (player_settings.h): the first frame puts the
// stored ones into effect and marks Source as music, and pausing shows them.
//
// The revive offer: GameOver shows RevivePop and runs its countdown ring, with the whole seconds
// left in its middle, for reviveCountdownSeconds of real time; when it runs out, RevivePop gives
// way to GameOverPop (restart and menu). The countdown runs only while RevivePop is the pop-up in
// front (pop_ups.h) and the game has the player's attention (focus, foreground); otherwise it
// holds where it stands. A revive video that ends without its reward brings RevivePop back with
// the countdown restarted.
//
// Pause is refused while any pop-up is open (pop_ups.h); Resume resumes play unless a pop-up
// that freezes it is still open.
#pragma once
#include "game/player_settings.h"
#include "game/shared_types.h"
#include "game/singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace ob::game {

class GameManager : public Component, public Singleton<GameManager> {
 public:
  bool isRevived = false;               // Set by Revive; the player restores itself next frame and clears it
  bool isInvincible = false;            // The 3 seconds after a revive
  bool CanSpawn = true;                 // Enemy spawning allowed
  bool CanMove = true;                  // Player movement allowed; false during the bridge fight
  bool PlayerisInLab = false;           // The player stands in the laboratory (set by the player)
  int Kills = 0;                        // Every kill since the scene loaded (outside the bridge fight); AddKill
  int tempKills = 0;                    // Kills towards the current mission; AddMissionKill
  ShopType shopType = ShopType::AMMO;   // The last shop item aimed at
  Ref<GameObject> RevivePop;            // The revive offer pop-up
  Ref<GameObject> PausePop;             // The pause pop-up
  Ref<GameObject> GameOverPop;          // Shown when the revive countdown runs out
  Ref<GameObject> ReviveWarning;        // "No network" warning; pops up with its scale tweener
  Ref<Image> ReviveFillImage;           // The revive countdown ring; its fill tweener animates it
  Ref<Text> text_ReviveSeconds;         // The whole seconds left, in the ring's middle
  Ref<Text> text_Kills;                 // Kill total on the revive pop-up
  Ref<Text> text_TempKills;             // The in-game mission kill counter
  Ref<GameObject> Player;               // The player instance, set at scene start
  Ref<GameObject> LobbyCam;             // Switched on at game over
  Ref<GameObject> HeadShotImage;        // Screen flash on a head shot
  Ref<GameObject> DamageCrosshair;      // Hit marker flash
  Ref<GameObject> DamageEffect;         // Player-hit flash
  Ref<GameObject> BulletHitSpark;       // Template: drone bullet spark
  Ref<GameObject> DroneDeadEffect;      // Template: drone death effect
  Ref<GameObject> BuyButton;            // The on-screen buy button
  Ref<AudioSource> Source;              // Background music
  ClipPtr BG_Default;                   // Music outside the laboratory
  ClipPtr BG_Lab;                       // Music inside the laboratory
  float reviveCountdownSeconds = 5.0f;  // Real seconds the revive offer lasts
  SettingsControls pauseSettings;       // The player's settings on PausePop

  void awake() override;
  void start() override;
  void update() override;
  void onApplicationFocus(bool focused) override;
  void onApplicationPause(bool paused) override;
  MessageTable messages() const override;

  void Pause();          // Time scale 0; PausePop shown (refused while a pop-up is open)
  void Resume();         // PausePop hidden; time scale 1 unless a pop-up that freezes play is open
  void GameOver();       // The player has just died
  void ReviveReward();   // Requests the rewarded video that pays for a revive
  void ShowNetworkWarning();   // Pops ReviveWarning up unless it is showing (its scale is not 0)
  void Revive();         // Grants the revive
  void NoDamage();       // Ends the invincibility window (scheduled by Revive)
  void Restart();        // Reloads the current scene
  void Menu();           // Loads the main menu
  void LookSensitivitySlider();   // The player's settings (SettingsControls)
  void InvertLookButton();
  void MusicVolumeSlider();
  void EffectsVolumeSlider();
  void FrameCapButton();
  void LeftHandedButton();
  void FullscreenButton();

  // The kill counters change only here (GameProgression::CountKill counts each death through them).
  void AddKill();                       // One more kill in Kills
  // One more kill towards the mission's target kill (0 or less: no target). True for the target
  // kill itself, which starts tempKills over instead of counting.
  bool AddMissionKill(int target);

  // The counter text for these values; target 0 or less means no target ("Kills: n").
  static std::string killCounterText(int kills, int target);

 private:
  void UpdateKillCounter();
  void HandOverRevive();
  void RunReviveCountdown();
  void StartReviveCountdown();
  void ShowReviveSeconds();
  void PauseForLostFocus();

  float reviveSecondsLeft_ = -1.0f;   // Real seconds the revive offer has left; negative when none runs
  bool attended_ = true;              // The game has focus and is in the foreground
};

}  // namespace ob::game
