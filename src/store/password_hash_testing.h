#pragma once

// For tests only: the program always hashes at the full cost.
namespace folia {

// Sets the cost of new password hashes, in thousands of PBKDF2 rounds (1 to 9999; anything
// else restores the full cost), and returns the cost it replaces. A stored hash keeps the
// cost it was made with, so files made at a lower cost still open everywhere.
int setPasswordHashCostForTesting(int thousands);

}  // namespace folia
