# Sources of the app subsystem.
target_sources(ferrox_core PRIVATE
)
