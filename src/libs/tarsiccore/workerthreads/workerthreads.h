#pragma once

#include "ownthreads/ownthreads.h"

// The threads one module starts for its transfers: the shared end-of-life helper of every
// layer (see OwnThreads), under the name the core's modules know it by.
using WorkerThreads = OwnThreads;
