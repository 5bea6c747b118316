#pragma once

// libcurl's process-wide initialisation, run exactly once per process (thread-safe); never
// undone, so that no transfer can outlive it.
void curlGlobalInitOnce();
