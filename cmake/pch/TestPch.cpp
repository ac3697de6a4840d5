// The program that the test programs' precompiled headers are made for; it
// has no cases of its own and is never run.
