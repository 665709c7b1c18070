# Sources of the options subsystem.
target_sources(ferrox_core PRIVATE
)
