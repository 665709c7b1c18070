#pragma once

namespace ferrox {

/// Registers the engine's classes that are created by name (the MySQL writer).
void RegisterEngineClasses();

}  // namespace ferrox
