// Declared for callers; its own issue fills it in.
#pragma once

namespace ob::game::InputMobile {

class MobileInput {};

}  // namespace ob::game::InputMobile
