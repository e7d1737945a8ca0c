// Keeps a layer library valid while none of its modules contributes a source file.
