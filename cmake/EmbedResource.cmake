# Turns a binary file into a C++ source that defines
#   const unsigned char zanto::resources::<SYMBOL>[]  and  const int <SYMBOL>Size
# Run as: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<name> -P EmbedResource.cmake
file(READ "${INPUT}" hex HEX)
file(SIZE "${INPUT}" size)

# Sixteen bytes a line, each as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")

file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/EmbedResource.cmake; do not edit.\n"
  "namespace zanto::resources\n{\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const int ${SYMBOL}Size;\n\n"
  "alignas (4) const unsigned char ${SYMBOL}[] = {\n${bytes}0 };\n"
  "const int ${SYMBOL}Size = ${size};\n"
  "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
