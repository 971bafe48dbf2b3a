# Filters ctest's output for scripts/test. ctest pads every result line to its longest test
# name; here the padding is to 76 characters, and a longer name is cut in its middle, so
# that the lines stay readable (the list of failed tests at the end keeps whole names).
BEGIN { width = 76 }
match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
  head = substr($0, 1, RLENGTH)
  rest = substr($0, RLENGTH + 1)
  # The name ends where its padding begins: dots, then blanks or "***" (a failure or skip).
  if (match(rest, / \.+/)) {
    name = substr(rest, 1, RSTART - 1)
    result = substr(rest, RSTART + RLENGTH)
    sub(/^ +/, "", result)
    if (length(name) > width)
      name = substr(name, 1, width / 2 - 2) "..." substr(name, length(name) - width / 2 + 2)
    dots = ""
    for (i = length(name); i < width + 3; ++i) dots = dots "."
    printf "%s%s %s %s\n", head, name, dots, result
    fflush()
    next
  }
}
{ print; fflush() }
