# Sourced by the session scripts after x_server.sh: the session's home, in
# its folder ($folder), as the place for everything its programs write (the
# desktop's settings through dconf, the accessibility bus's socket, the
# screen reader's and the speech server's settings), never the user's; and
# the mark that the test programs check before they run (tests/own_session.h).
home=$folder/home
mkdir -m 700 "$home" "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" CALCULATOR_TEST_SESSION="$folder"
