# Sourced by the scripts. A script's usage is its comment block under the first line.

# Prints the usage of the running script.
sn_usage() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

# Ends the script with its usage (status 0) when --help or -h is among its arguments.
sn_help_on_request() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      -h | --help) sn_usage; exit 0 ;;
    esac
  done
}
