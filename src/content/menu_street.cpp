/*
 * Sets up everything seen behind the menu in a single call: ambient light and fog, the camera with
 * its listener, the moonlight, the street's props and four walkers. The props and walkers hang
 * under one "Street" object, while the camera and the light stand apart. After the build, the
 * walkers' movement is left to their Shambler components, which get only a speed and a phase here.
 */
#include "content/menu_street.h"

#include <string>

#include "content/menu_look.h"
#include "content/models.h"
#include "content/shambler.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"

namespace ob::content::menu_ui {

void buildStreet() {
  renderSettings().ambientLight = {0.27f, 0.22f, 0.24f, 1.0f};
  renderSettings().fog = true;
  renderSettings().fogColor = kFog;
  renderSettings().fogStart = 4.0f;
  renderSettings().fogEnd = 30.0f;

  GameObject* cam = createObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0.0f, 1.7f, -3.0f});
  cam->transform().lookAt({-3.4f, 1.5f, 12.0f});   // The street's far end sits right of the buttons
  Camera* camera = cam->addComponent<Camera>();
  // The same colour as the fog, so houses fading out with distance merge into the background
  // instead of standing out against it.
  camera->backgroundColor = kFog;
  camera->fieldOfView = 55.0f;
  cam->addComponent<AudioListener>();

  GameObject* moon = createObject("Moonlight");
  moon->transform().setEulerAngles({28.0f, -150.0f, 0.0f});
  Light* light = moon->addComponent<Light>();
  light->color = {0.70f, 0.62f, 0.72f, 1.0f};
  light->intensity = 0.7f;

  GameObject* street = createObject("Street");
  // The slab is 0.1 thick and centred at -0.05, which puts its top at y = 0, where the models'
  // bases stand. It runs from z = -10, behind the camera, to z = 50.
  models::part(street, "Road", models::Shape::Box, {0.10f, 0.10f, 0.11f, 1.0f}, {0.0f, -0.05f, 20.0f}, {40.0f, 0.1f, 60.0f});
  const Color walls[] = {{0.30f, 0.27f, 0.25f, 1.0f}, {0.24f, 0.25f, 0.27f, 1.0f}, {0.33f, 0.29f, 0.26f, 1.0f}};
  for (int i = 0; i < 5; ++i) {
    // Houses step 8.5 along the street; turned sideways, their 6 m width leaves gaps of about 2.5.
    // Heights and colours repeat every three: i = 4 gives z = 38, height 12 and the second colour
    // on the west side. Its east neighbour is 2 higher, 3 further on and takes the next colour, so
    // the two sides do not mirror each other.
    const float z = 4.0f + 8.5f * static_cast<float>(i);
    const Vec3 size{6.0f, 9.0f + 3.0f * static_cast<float>(i % 3), 7.5f};
    GameObject* left = models::building(street, ("West" + std::to_string(i)).c_str(), size, walls[i % 3]);
    left->transform().setPosition({-8.5f, 0.0f, z});
    left->transform().setEulerAngles({0.0f, 90.0f, 0.0f});
    GameObject* right = models::building(street, ("East" + std::to_string(i)).c_str(), size + Vec3{0.0f, 2.0f, 0.0f}, walls[(i + 1) % 3]);
    right->transform().setPosition({8.5f, 0.0f, z + 3.0f});
    right->transform().setEulerAngles({0.0f, -90.0f, 0.0f});
  }
  models::car(street, "Wreck", {0.35f, 0.08f, 0.07f, 1.0f})->transform().setPosition({-3.2f, 0.0f, 8.0f});
  GameObject* wreck2 = models::car(street, "Wreck2", {0.18f, 0.22f, 0.26f, 1.0f});
  wreck2->transform().setPosition({3.6f, 0.0f, 16.0f});
  wreck2->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
  GameObject* barrier = models::barrier(street, "Barrier", 3.0f);
  barrier->transform().setPosition({-1.8f, 0.0f, 13.0f});
  barrier->transform().setEulerAngles({0.0f, 20.0f, 0.0f});
  models::lamp(street, "Lamp")->transform().setPosition({-5.0f, 0.0f, 6.0f});

  const Vec3 starts[] = {{1.4f, 0.0f, 6.0f}, {3.2f, 0.0f, 9.5f}, {0.4f, 0.0f, 13.0f}, {2.4f, 0.0f, 18.0f}};
  // The count must match the number of entries in starts.
  for (int i = 0; i < 4; ++i) {
    GameObject* walker = createObject("Shambler" + std::to_string(i + 1), street);
    walker->transform().setPosition(starts[i]);
    // Models face +z, so a half turn points them back at the camera. Even walkers head 168 degrees
    // and odd ones 192, which keeps them from walking in parallel.
    walker->transform().setEulerAngles({0.0f, 180.0f + 12.0f * static_cast<float>(i % 2 ? 1 : -1), 0.0f});
    models::zombie(walker);
    Shambler* s = walker->addComponent<Shambler>();
    // Speeds run from 0.35 to 0.59 and phases from 0 to 0.9, so the four do not move in step.
    s->speed = 0.35f + 0.08f * static_cast<float>(i);
    s->phase = 0.3f * static_cast<float>(i);
  }
}

}  // namespace ob::content::menu_ui
