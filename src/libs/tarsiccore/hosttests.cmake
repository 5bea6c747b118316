# Host programs that load the library from C and from Python (added below).
