# Writes a C++ source holding host/demo_seed.json as a byte array, so the program and
# its tests carry the one copy of the demo seed document.
file(READ ${SEED_FILE} hex HEX)
file(SIZE ${SEED_FILE} size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
set(body "// Generated from host/demo_seed.json at build time. Do not edit.\n#include <string_view>\n\nnamespace zk {\nnamespace {\nconst unsigned char seed[] = {\n${bytes}0};\n}  // namespace\n\nstd::string_view demoSeedText() {\n  return std::string_view(reinterpret_cast<const char*>(seed), ${size});\n}\n\n}  // namespace zk\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
