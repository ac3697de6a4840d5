#pragma once

// A store's password given in a postgresql:// URI on the command line or in
// KOBLIB_STORE can be read by others: /proc/PID/cmdline by every user,
// /proc/PID/environ by the process's owner, and children inherit the
// environment. The host reads its settings first, then overwrites each such
// password where it was given, and hands KOBLIB the store in memory. Not
// thread-safe: main calls it before anything else runs.

#include <span>

// Overwrites each password of a postgresql:// (or postgres://) URI, the
// user part's and every password= of its query, with '*'; true when there
// was one. Anything else is left alone.
bool hidePasswords(std::span<char> uri);

// Does that to each --store value of argv and to KOBLIB_STORE in the
// environment, in place; true when a password was found.
bool hideStorePasswords(int argc, char** argv);
