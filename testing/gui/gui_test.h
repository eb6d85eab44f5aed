// GoogleTest binaries that own a wxApp: helpers to drive real windows.
#pragma once

#include <wx/wx.h>

#include <chrono>
#include <functional>

namespace guitest {

// Pumps the event loop until `done` holds or `timeout_ms` passes; returns done().
bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Pumps pending events and idle handlers for about `ms` milliseconds.
void pump(int ms = 50);

}  // namespace guitest
