// Game time. Frame time is scaled by the time scale; fixed steps follow scaled time (none
// while the scale is 0). A long stall is cut to kMaxFrameSeconds so play never leaps.
// Inside fixedUpdate() and the physics step, deltaTime() is the fixed step. While the game is
// held behind a service's page (engine.h) neither scaled nor unscaled time moves.
#pragma once

namespace ob::Time {

constexpr float kDefaultFixedStep = 0.02f;   // Seconds
constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

float deltaTime();             // Scaled seconds of this frame (the fixed step inside fixed hooks)
float unscaledDeltaTime();     // Real seconds of this frame, capped
float fixedDeltaTime();        // Seconds per fixed step
void setFixedDeltaTime(float seconds);   // 0.001 <= seconds <= 1
double time();                 // Scaled seconds since start
double unscaledTime();         // Real seconds since start, the frames the game was held left out
double realTime();             // Real seconds since start, every frame: the outside services' clock
float timeScale();             // 1 normal, 0 frozen; >= 0
void setTimeScale(float scale);
long long frameCount();        // Frames begun since start
bool inFixedStep();            // True during fixed hooks and the physics step

}  // namespace ob::Time
