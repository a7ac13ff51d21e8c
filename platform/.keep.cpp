// The platform stand-ins library always has at least this translation unit.
