// The one place the interpreter's headers come in, so every file sees the same configuration.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>
