# Sources of the log subsystem.
target_sources(ferrox_core PRIVATE
)
