# Sources of the parsing subsystem.
target_sources(ferrox_core PRIVATE
)
