#pragma once

// The tree menu window as data, for rt::Window to build. Positions are
// relative to the window's client area, also for the controls on the tab.
// The layout carries no title and no docking: Init sets both.
//
// TreeWindowLayout() is thread-safe: every call builds a fresh value.

#include "runtime/Layout.h"

// The image files the layout names, looked up in the images folder.
inline constexpr const char* kExpandIcon = "expandir.ico";
inline constexpr const char* kCollapseIcon = "contraer.ico";
inline constexpr const char* kRaiseIcon = "subir1.ico";
inline constexpr const char* kHandCursor = "mano.cur";

rt::WindowLayout TreeWindowLayout();
