#pragma once

// One view of the timed purchase bonus that the info section keeps: while it runs, every
// bought pack of currency gives its percentage more.
namespace game {

// False without an application or profile.
bool HasPurchaseBonus();
// Seconds until the bonus ends; 0 once it has.
int GetPurchaseBonusTimeLeft();
// The amount raised by the running bonus, rounded up; unchanged without one.
int GetAmountWithPurchaseBonus(const int& amount);

} // namespace game
