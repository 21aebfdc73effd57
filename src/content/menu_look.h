// The menu's look: its colours, the boxes its buttons and windows are drawn as, and the pictures
// of those boxes, made in code (menu_pictures.cpp).
#pragma once
#include "platform/core/draw2d.h"
#include "platform/core/math.h"

namespace ob::content::menu_ui {

inline constexpr Color kInk{0.94f, 0.92f, 0.87f, 1.0f};          // Light text
inline constexpr Color kMutedInk{0.66f, 0.66f, 0.66f, 1.0f};
inline constexpr Color kDarkInk{0.10f, 0.10f, 0.11f, 1.0f};       // Text on light tiles
inline constexpr Color kBlood{0.74f, 0.09f, 0.07f, 1.0f};
inline constexpr Color kBloodDark{0.42f, 0.03f, 0.03f, 1.0f};
inline constexpr Color kSlate{0.17f, 0.18f, 0.20f, 1.0f};
inline constexpr Color kSlateDark{0.09f, 0.10f, 0.11f, 1.0f};
inline constexpr Color kPanelTop{0.11f, 0.12f, 0.13f, 0.97f};
inline constexpr Color kPanelBottom{0.06f, 0.06f, 0.07f, 0.97f};
inline constexpr Color kFog{0.16f, 0.07f, 0.07f, 1.0f};           // Dark red night fog behind the title
inline constexpr Color kLocked{0.32f, 0.32f, 0.34f, 0.9f};        // A locked mission tile's tint

struct BoxStyle {
  Color top, bottom, border;
  float borderPx = 0.0f;
};

enum class Look { Primary, Secondary, Dialog };

inline BoxStyle styleOf(Look look) {
  switch (look) {
    case Look::Primary: return {{0.86f, 0.14f, 0.10f, 1.0f}, kBloodDark, {1.0f, 0.45f, 0.35f, 1.0f}, 3.0f};
    case Look::Secondary: return {kSlate, kSlateDark, {0.55f, 0.16f, 0.13f, 1.0f}, 2.5f};
    case Look::Dialog: return {kPanelTop, kPanelBottom, {0.45f, 0.12f, 0.10f, 1.0f}, 3.0f};
  }
  return {};
}

// A rounded box with a vertical gradient and a border, of that canvas size and corner radius:
// its picture, and the columns at each end an Image keeps as they are (Image::slicedEndPixels;
// 0: the picture is the box's full width).
struct BoxPicture {
  TextureId texture = 0;
  float endPixels = 0.0f;
};
BoxPicture boxPicture(Vec2 size, float radius, const BoxStyle& s);
// Darkens the screen's edges and bottom, so the interface reads over the street.
TextureId vignetteTexture();

}  // namespace ob::content::menu_ui
