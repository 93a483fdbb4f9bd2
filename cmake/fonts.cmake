# Converts the console fonts into C++ tables at build time.
set(QUORVEL_FONT_SOURCES "")
