# Sources of the dac subsystem.
target_sources(ferrox_core PRIVATE
)
