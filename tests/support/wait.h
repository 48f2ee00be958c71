// Waiting in tests for work done on other threads or in other processes.
#pragma once

#include <functional>

// Runs the UI event loop (the worker's hand-overs) until the condition holds; gives up after
// `seconds` so a broken road fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 60);
