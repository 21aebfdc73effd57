// A small demo scene of the renderer (--demo): a lit, fogged yard with a few
// shapes, a wall with bullet holes, smoke and bursts of sparks, a lamp playing a looping tune,
// and an interface over it (a title, a button that fires a burst, a radial countdown ring and
// the joystick, which moves the sphere). A spinning box, a scheduled call and a timed routine print what they do, so the
// headless run shows the frame loop at work.
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/app.h"
#include "content/effects.h"
#include "platform/core/engine.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/tween_fov.h"
#include "platform/ui/ui.h"

namespace ob::app {
namespace {

// Runs code over time in three ways: a turn in each update(), a method called by name after a
// delay, and a routine that suspends itself. start() sets off the last two, so they run side by
// side with the frames.
class Spinner : public Component {
 public:
  float degreesPerSecond = 90.0f;

  // At the default 90 degrees per second, the yaw that Announce logs one second later is near 90.
  void start() override {
    log::info("demo: spinner starts at %.0f degrees per second", degreesPerSecond);
    invoke("Announce", 1.0f);
    startRoutine(Countdown());
  }
  void update() override { transform().rotate({0.0f, degreesPerSecond * Time::deltaTime(), 0.0f}); }
  // invoke() finds its method by text, so the name here must match the string given in start().
  // The table is static and so outlives the call that returns it.
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Spinner::Announce>("Announce")};
    return table;
  }

 private:
  void Announce() { log::info("demo: one second in, yaw is %.1f degrees", transform().eulerAngles().y); }
  // Each co_await hands control back to the engine for a second, so "go" comes three waits after
  // the "3" and no frame is held up.
  Routine Countdown() {
    for (int i = 3; i > 0; --i) {
      log::info("demo: %d", i);
      co_await waitSeconds(1.0f);
    }
    log::info("demo: go");
  }
};

// Fires its effects and a crack of sound now and then (at random, 0.4 to 0.8 s apart), and when
// the button asks.
class Burster : public Component {
 public:
  Ref<ParticleSystem> sparks;
  Ref<ParticleSystem> flash;
  Ref<AudioSource> sound;
  ClipPtr crack;
  float shortestWait = 0.4f;
  float longestWait = 0.8f;

  // The first burst starts the chain; after that each burst schedules the next one itself.
  void start() override { invoke("Burst", 0.0f); }
  MessageTable messages() const override {
    static constexpr MessageEntry table[] = {message<&Burster::Burst>("Burst")};
    return table;
  }

 private:
  // Reached both from the timer and from the button's click.
  void Burst() {
    // Each effect is optional: an unset reference skips that part, and the chain goes on.
    if (sparks) sparks->play();
    if (flash) flash->play();
    if (sound && crack) sound->playOneShot(crack, Random::range(0.5f, 1.0f));
    // A press of the button arrives while a timed burst is still waiting. Without this cancel each
    // press would start one more chain, and the bursts would grow denser with every click.
    cancelInvoke("Burst");
    const float wait = Random::range(shortestWait, longestWait);
    log::info("demo: burst; the next in %.3f s", wait);
    invoke("Burst", wait);
  }
};

// Moves its object on the floor with the joystick (W/A/S/D on the desktop).
class StickMover : public Component {
 public:
  Ref<Joystick> stick;
  float metresPerSecond = 2.5f;

  void update() override {
    // Until a joystick is assigned the object stays where it is.
    if (!stick) return;
    // The stick's up and down becomes world z, away from the camera and back; the height is left
    // alone.
    const Vec2 v = stick->value();
    Vec3 p = transform().position() + Vec3{v.x, 0.0f, v.y} * (metresPerSecond * Time::deltaTime());
    // The limits keep the object in view and off the wall: the ball's radius is 0.6, so at z = 3
    // it reaches 3.6, short of the wall's face at 3.8.
    p.x = clamp(p.x, -6.0f, 6.0f);
    p.z = clamp(p.z, -3.0f, 3.0f);
    transform().setPosition(p);
  }
};

// ---- Pictures made in code ----

TextureId checkerTexture() {
  // Four squares of 16 pixels a side. The even count lets light and dark still alternate where the
  // picture repeats.
  constexpr int kSize = 64;
  Image2D img{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Column plus row decides the shade: pixel (20, 5) lies in column 1, row 0, and the odd sum
      // makes it dark.
      const bool light = ((x / 16) + (y / 16)) % 2 == 0;
      std::uint8_t* p = &img.rgba[(y * kSize + x) * 4];
      const std::uint8_t v = light ? 200 : 150;
      p[0] = v;
      // A little less green and much less blue give a warm grey. The darkest value is 150, so
      // neither subtraction can wrap around.
      p[1] = static_cast<std::uint8_t>(v - 8);
      p[2] = static_cast<std::uint8_t>(v - 20);
      p[3] = 255;
    }
  return registerTexture(std::move(img));
}

// A white disc whose shape is only in its alpha, so that each image using it can tint it with its
// own colour.
TextureId discTexture() {
  constexpr int kSize = 128;
  Image2D img{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 255)};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Pixel centres are mapped to -1..1, which keeps the disc symmetric: the first and last
      // columns land on -0.992 and +0.992.
      const float u = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
      // The distance inside the rim, in pixels, cut to 0..1. Half a pixel inside, the radius is
      // 0.992 and the edge 0.5, giving an alpha of 127; the corners come out negative and are
      // clamped to clear.
      const float edge = clamp01((1.0f - std::sqrt(u * u + v * v)) * kSize * 0.5f);   // One pixel of smoothing
      img.rgba[(y * kSize + x) * 4 + 3] = static_cast<std::uint8_t>(edge * 255.0f);
    }
  return registerTexture(std::move(img));
}

// A short noise burst for the impacts.
ClipPtr crackClip() {
  ToneSpec crack;
  crack.wave = Waveform::Noise;
  crack.seconds = 0.12f;
  crack.amplitude = 0.3f;
  crack.decayPerSecond = 30.0f;
  return AudioClip::synth("Crack", crack);
}

// A soft four-note tune, two seconds long, that loops without a seam.
ClipPtr tuneClip() {
  std::vector<ClipPtr> notes;
  for (const float hz : {220.0f, 261.63f, 329.63f, 261.63f}) {
    ToneSpec note;
    note.wave = Waveform::Triangle;
    // Equal start and end frequencies hold the pitch steady instead of sliding.
    note.startHz = note.endHz = hz;
    note.seconds = 0.5f;
    note.amplitude = 0.18f;
    // The short rise and fall bring each note to silence at its ends, so neither the joins nor the
    // loop point click.
    note.attackSeconds = 0.02f;
    note.releaseSeconds = 0.12f;
    note.decayPerSecond = 2.0f;
    notes.push_back(AudioClip::synth("Note", note));
  }
  return AudioClip::sequence("Demo Tune", notes);
}

// ---- The scene ----

MeshRenderer* shape(const char* name, MeshPtr mesh, Color color, Vec3 position) {
  GameObject* o = createObject(name);
  o->transform().setPosition(position);
  // Returns the renderer, so that callers can go on to set the material and reach the object
  // through it.
  return o->addComponent<MeshRenderer>(std::move(mesh), Material{color});
}

// The pivot is the same as the anchor, so a position is the gap between a corner of the parent and
// the same corner of the element. The burst button, with anchor (1, 0) and position (-40, 40), has
// its lower right corner 40 left of and 40 above the canvas's.
RectTransform* element(const char* name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* o = createObject(name, parent);
  RectTransform* rt = o->addComponent<RectTransform>();
  rt->pivot = anchor;
  rt->setFixed(anchor, position, size);
  return rt;
}

// Colour and alignment keep their defaults; callers change them on the returned text.
Text* label(const char* name, GameObject* parent, const char* text, float size, Vec2 anchor, Vec2 position, Vec2 box) {
  Text* t = element(name, parent, anchor, position, box)->gameObject().addComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->fontStyle = FontStyle::Bold;
  return t;
}

// Hands back the two objects the interface acts on: the burster for the button and the ball for
// the joystick.
void buildWorld(Burster*& burster, GameObject*& ball) {
  renderSettings().ambientLight = {0.38f, 0.40f, 0.46f, 1.0f};
  renderSettings().fog = true;
  renderSettings().fogColor = {0.55f, 0.62f, 0.70f, 1.0f};
  renderSettings().fogStart = 12.0f;
  renderSettings().fogEnd = 45.0f;

  GameObject* camObject = createObject("Main Camera");
  camObject->tag = "MainCamera";
  camObject->transform().setPosition({0.0f, 2.8f, -7.0f});
  // Comes after the position is set, since the direction is worked out from where the camera
  // stands.
  camObject->transform().lookAt({0.0f, 0.9f, 1.5f});
  Camera* cam = camObject->addComponent<Camera>();
  camObject->addComponent<AudioListener>();
  // The same colour as the fog, so the far floor fades into the background without a visible edge.
  // The fog colour has to be set before this line.
  cam->backgroundColor = renderSettings().fogColor;
  cam->fieldOfView = 58.0f;
  TweenFov* breathe = camObject->addComponent<TweenFov>();
  // Starts from the camera's own field of view, so the slow zoom begins without a jump.
  breathe->from = 58.0f;
  breathe->to = 54.0f;
  breathe->duration = 4.0f;
  breathe->curve = TweenCurve::EaseInOut;
  breathe->style = TweenStyle::PingPong;

  GameObject* sun = createObject("Sun");
  sun->transform().setEulerAngles({50.0f, -35.0f, 0.0f});
  Light* light = sun->addComponent<Light>();
  light->color = {1.0f, 0.96f, 0.88f, 1.0f};
  light->intensity = 0.85f;

  MeshRenderer* floor = shape("Floor", meshes::plane({40.0f, 40.0f}), Color::white(), {0, 0, 0});
  floor->material.texture = checkerTexture();
  floor->material.textureScale = {10.0f, 10.0f};

  MeshRenderer* wall = shape("Wall", meshes::box({9.0f, 3.0f, 0.4f}), {0.72f, 0.70f, 0.66f, 1}, {0.0f, 1.5f, 4.0f});
  // The holes give only x and y. Their z is the wall's front face: centre 4.0 less half the 0.4
  // thickness, with the normal facing the camera.
  for (const Vec3 hole : {Vec3{-2.6f, 1.9f, 0}, Vec3{-2.3f, 1.6f, 0}, Vec3{-2.75f, 1.45f, 0}, Vec3{1.2f, 2.2f, 0}})
    spawnDecal({hole.x, hole.y, 4.0f - 0.2f}, {0, 0, -1}, 0.3f, 0.0f, &wall->gameObject());

  // Shapes are placed by their centres, so each height here is half the shape's own: 0.5 for this
  // box of 1, 0.8 for the capsule of 1.6, 1.2 for the post of 2.4.
  shape("Spinner", meshes::box({1.0f, 1.0f, 1.0f}), {0.80f, 0.22f, 0.18f, 1}, {-2.2f, 0.5f, 1.0f})
      ->gameObject().addComponent<Spinner>();
  ball = &shape("Ball", meshes::sphere(0.6f), {0.20f, 0.42f, 0.85f, 1}, {0.0f, 0.6f, 0.0f})->gameObject();
  shape("Capsule", meshes::capsule(0.35f, 1.6f), {0.25f, 0.68f, 0.30f, 1}, {2.3f, 0.8f, 1.2f});
  MeshRenderer* post = shape("Post", meshes::cylinder(0.25f, 2.4f), {0.85f, 0.72f, 0.25f, 1}, {3.8f, 1.2f, 2.6f});
  GameObject* lamp = createObject("Lamp", &post->gameObject());
  // Relative to the post's centre: its top is at 1.2, so the lamp hangs 0.25 above it.
  lamp->transform().setLocalPosition({0.0f, 1.45f, 0.0f});
  Billboard* glow = lamp->addComponent<Billboard>();
  glow->size = {1.1f, 1.1f};
  glow->color = {1.0f, 0.8f, 0.35f, 0.9f};
  glow->blend = ParticleBlend::Additive;
  AudioSource* tune = lamp->addComponent<AudioSource>();   // Heard from the lamp, louder as the camera nears it
  tune->clip = tuneClip();
  tune->loop = true;
  tune->volume = 0.6f;
  tune->spatialBlend = 0.5f;
  tune->minDistance = 4.0f;
  MeshRenderer* glass = shape("Glass", meshes::box({0.8f, 1.2f, 0.8f}), {0.55f, 0.85f, 1.0f, 0.35f}, {-4.0f, 0.6f, 2.0f});
  glass->material.emissive = {0.05f, 0.08f, 0.1f, 1};

  GameObject* chimney = createObject("Smoke");
  // Just above the capsule, whose top is at 1.6.
  chimney->transform().setPosition({2.3f, 1.7f, 1.2f});
  ParticleSettings smoke = content::smoke();
  smoke.looping = true;
  smoke.duration = 1.0f;
  smoke.axis = Vec3::up();
  // With lives of 2 to 3 seconds, this rate keeps roughly 28 to 42 puffs in the air.
  smoke.ratePerSecond = 14.0f;
  smoke.lifetimeMin = 2.0f;
  smoke.lifetimeMax = 3.0f;
  smoke.speedMin = 0.4f;
  smoke.speedMax = 0.8f;
  smoke.sizeStart = 0.3f;
  smoke.sizeEnd = 1.4f;
  smoke.colorStart = {0.30f, 0.30f, 0.33f, 0.55f};
  // Alpha ends at zero, so a puff thins out as it grows instead of vanishing at full strength.
  smoke.colorEnd = {0.55f, 0.55f, 0.58f, 0.0f};
  chimney->addComponent<ParticleSystem>(smoke);

  GameObject* impact = createObject("Impact");
  // At the fourth bullet hole, 0.02 in front of the wall's face at 3.8, so that the effects are
  // not buried in the wall.
  impact->transform().setPosition({1.2f, 2.2f, 3.78f});
  // Turns the object's forward toward the camera; the sparks' axis below relies on it.
  impact->transform().setRotation(Quat::lookRotation({0, 0, -1}));
  ParticleSettings sparks = content::sparks();
  // The burster decides when the sparks fly, not the loading of the scene.
  sparks.playOnAwake = false;
  sparks.axis = Vec3::forward();   // Away from the wall, toward the camera
  sparks.burstCount = 40;
  sparks.sizeStart = 0.16f;   // Large enough to read from across the yard
  sparks.sizeEnd = 0.06f;
  sparks.stretch = 0.05f;
  sparks.spreadDegrees = 70.0f;
  sparks.lifetimeMax = 0.6f;
  ParticleSettings flash = content::muzzleFlash();
  flash.sizeStart = 0.9f;
  flash.sizeEnd = 0.3f;
  flash.lifetimeMin = 0.12f;
  flash.lifetimeMax = 0.18f;
  // Two particle systems share this object, so the burster is given each one by reference; a
  // search by type could not tell them apart.
  burster = impact->addComponent<Burster>();
  burster->sparks = impact->addComponent<ParticleSystem>(sparks);
  burster->flash = impact->addComponent<ParticleSystem>(flash);
  burster->sound = impact->addComponent<AudioSource>();
  burster->sound->spatialBlend = 1.0f;
  burster->crack = crackClip();
}

// Expects both pointers to be set, as buildWorld leaves them; the ball gets its mover here, once
// the joystick exists.
void buildInterface(Burster* burster, GameObject* ball) {
  const TextureId disc = discTexture();
  GameObject* canvasObject = createObject("UI");
  canvasObject->addComponent<Canvas>();

  label("Title", canvasObject, "OUTBREAK  renderer demo", 34.0f, {0, 1}, {28, -22}, {700, 50})->color = {1, 1, 1, 0.95f};
  label("Hint", canvasObject, "W A S D or the stick moves the ball", 20.0f, {0, 1}, {30, -64}, {700, 30})->color = {1, 1, 1, 0.8f};

  RectTransform* buttonRect = element("Burst Button", canvasObject, {1, 0}, {-40, 40}, {230, 84});
  Image* buttonImage = buttonRect->gameObject().addComponent<Image>();
  buttonImage->color = {0.80f, 0.18f, 0.14f, 0.92f};
  Button* button = buttonRect->gameObject().addComponent<Button>();
  // The click is bound by name, so this string has to match the entry in Burster's message table.
  button->onClick.add(burster, "Burst");
  Text* caption = label("Caption", &buttonRect->gameObject(), "BURST", 32.0f, {0.5f, 0.5f}, {0, 0}, {230, 84});
  caption->horizontal = HorizontalAlign::Center;
  caption->vertical = VerticalAlign::Middle;
  // Lets a press on the words go through to the button under them.
  caption->raycastTarget = false;

  // Two equal discs in the same place: the dark one stays whole and shows as the track behind the
  // part of the timer that has emptied.
  RectTransform* ringBack = element("Timer Back", canvasObject, {1, 1}, {-40, -30}, {120, 120});
  Image* back = ringBack->gameObject().addComponent<Image>();
  back->sprite = Sprite::fromTexture(disc);
  back->color = {0, 0, 0, 0.35f};
  back->raycastTarget = false;
  RectTransform* ringFront = element("Timer", canvasObject, {1, 1}, {-40, -30}, {120, 120});
  Image* timer = ringFront->gameObject().addComponent<Image>();
  timer->sprite = Sprite::fromTexture(disc);
  timer->color = {1.0f, 0.62f, 0.12f, 0.95f};
  timer->fillMethod = FillMethod::Radial360;
  timer->fillOrigin = 2;
  // Equal to the start of the tween below, which swings the fill between 0.7 and 0.05, three
  // seconds each way.
  timer->fillAmount = 0.7f;
  timer->raycastTarget = false;
  TweenFill* countdown = ringFront->gameObject().addComponent<TweenFill>();
  countdown->from = 0.7f;
  countdown->to = 0.05f;
  countdown->duration = 3.0f;
  countdown->style = TweenStyle::PingPong;

  GameObject* zone = createObject("Joystick", canvasObject);
  RectTransform* area = zone->addComponent<RectTransform>();
  // The anchors stretch the zone over the left half of the canvas at full height, and the zero
  // size adds nothing to that.
  area->anchorMin = {0, 0};
  area->anchorMax = {0.5f, 1};
  area->sizeDelta = {0, 0};
  RectTransform* ring = element("Ring", zone, {0, 0}, {100, 80}, {200, 200});
  Image* ringImage = ring->gameObject().addComponent<Image>();
  ringImage->sprite = Sprite::fromTexture(disc);
  ringImage->color = {1, 1, 1, 0.28f};
  ringImage->raycastTarget = false;
  // The pivot moves from the corner to the middle, so the position has to be given anew: centred
  // on (180, 170), the 200-wide ring spans 80 to 280 across and 70 to 270 up.
  ring->pivot = {0.5f, 0.5f};
  ring->anchoredPosition = {180, 170};
  // A child of the ring, so it rests at the ring's middle and moves along with it.
  RectTransform* knob = element("Knob", &ring->gameObject(), {0.5f, 0.5f}, {0, 0}, {92, 92});
  Image* knobImage = knob->gameObject().addComponent<Image>();
  knobImage->sprite = Sprite::fromTexture(disc);
  knobImage->color = {1, 1, 1, 0.75f};
  knobImage->raycastTarget = false;
  Joystick* stick = zone->addComponent<Joystick>();
  stick->background = ring;
  stick->handle = knob;
  ball->addComponent<StickMover>()->stick = stick;
}

}  // namespace

void buildDemoScene() {
  Burster* burster = nullptr;
  GameObject* ball = nullptr;
  // The world comes first, because it fills in the two pointers that the interface uses.
  buildWorld(burster, ball);
  buildInterface(burster, ball);
}

}  // namespace ob::app
