#pragma once

#include <memory>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"

// The frame of a stand-alone screen demo: its window, its app, and the picture it ends with.
namespace DemoWindow {

// "WxH", each side 64..8192.
bool ParseSize(const std::string& s, int& w, int& h);

// Logging from the environment, the data folder (RHYTHMORA_DATA_DIR or the default), a window of
// `options`, the app over it and the audio clip loader. Null, with "NAME: why" on stderr, when no
// window can be made.
std::unique_ptr<Engine::App> Open(const char* name, const Engine::SdlPlatform::Options& options);

// Runs the app until it quits; with a `shot` path, takes the picture `after` seconds in and quits.
// The exit code: 1 when the picture could not be written.
int Run(Engine::App& app, const std::string& shot, double after);

}  // namespace DemoWindow
