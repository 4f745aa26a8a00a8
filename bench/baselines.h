#pragma once

#include <string>

// What a user's own minimal code would do for the same answers, with plain POSIX
// calls on one thread: the yardsticks of the in-process rows.
namespace baselines {

// For each of the 26 drive folders under `drivesFolder`: whether it exists; then
// the same file tests and reads as a pen scan (identity file, the pen's list,
// the LST folder and the root's entries). Returns bytes read plus entries seen.
long long scanDrives(const std::string &drivesFolder);

// Every ".bnf" file of `ebookFolder`: its first 280 bytes and its length.
// Returns the sum of lengths plus bytes read.
long long readPenBooks(const std::string &ebookFolder);

} // namespace baselines
