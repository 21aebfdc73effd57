/*
 * Ties animation event names to the private handlers of each gun's sound relay. An event finds its
 * handler through the table, and the handler passes one clip to play(), which does nothing while
 * soundManager is unset. The tables are static, so all relays of one type share a single table.
 */
#include "weapons/gun_sounds.h"

namespace ob::game {

MessageTable AKM::messages() const {
  static constexpr MessageEntry table[] = {
      message<&AKM::OnDraw>("OnDraw"), message<&AKM::OnMagOut>("OnMagOut"),
      message<&AKM::OnMagIn>("OnMagIn"), message<&AKM::OnBoltPulled>("OnBoltPulled")};
  return table;
}

MessageTable Glock::messages() const {
  static constexpr MessageEntry table[] = {
      message<&Glock::OnDraw>("OnDraw"), message<&Glock::OnMagOut>("OnMagOut"),
      message<&Glock::OnMagIn>("OnMagIn"), message<&Glock::OnBoltPulled>("OnBoltPulled")};
  return table;
}

MessageTable MP5K::messages() const {
  static constexpr MessageEntry table[] = {
      message<&MP5K::OnDraw>("OnDraw"), message<&MP5K::OnMagOut>("OnMagOut"),
      message<&MP5K::OnMagIn>("OnMagIn"), message<&MP5K::OnBoltPulled>("OnBoltPulled")};
  return table;
}

// This relay has no magazine or bolt handlers: it answers one event for an inserted shell and one
// for the pump.
MessageTable M870::messages() const {
  static constexpr MessageEntry table[] = {message<&M870::OnAmmoInsertion>("OnAmmoInsertion"),
                                           message<&M870::OnPump>("OnPump")};
  return table;
}

}  // namespace ob::game
