# Sourced by .ci/debian13 (bash): the roots it keeps in a cache folder,
# made, used and removed by runs that may overlap (two branches at once, a
# run that goes on past the weekly rollover).
#
# A root CACHE/NAME is always whole: it is made as CACHE/making-NAME-PID and
# renamed once made, and renamed CACHE/removing-NAME-PID before it is
# removed. Its lock, CACHE/NAME.lock (flock), is held shared by every run
# that uses the root, until the run ends, and exclusive by the run that
# makes or removes it or one of its copies. The cache's own lock,
# CACHE/lock, is held only while a run chooses: which root lock it takes,
# what it renames, which lock file goes; never while a root is made or
# removed. Root locks are only tried (never waited for) under the cache's
# lock, so that no run waits for another while it holds it.

# Deadlines: choosing takes a few file operations, so a run waits this
# long for the cache's lock only behind runs that hang.
roots_choice_patience=600
# Making a root (mmdebstrap and every package the tests install) takes
# minutes, up to half an hour from a slow mirror; a run waits this long for
# another run to make the root it needs, or to remove one.
roots_making_patience=3600

roots_cache_lock=
roots_making=

# roots_choose CACHE / roots_chosen: takes and gives back the cache's lock.
roots_choose() {
    exec {roots_cache_lock}>>"$1/lock"
    flock -w "$roots_choice_patience" -x "$roots_cache_lock" || {
        echo "waited ${roots_choice_patience}s for the lock on $1, which a run holds while it chooses" >&2
        return 1
    }
}
roots_chosen() {
    exec {roots_cache_lock}>&-
}

# root_hold CACHE NAME MAKE: holds the root CACHE/NAME shared until this
# shell ends, after making it with `MAKE DIR` (DIR to be made, then renamed
# to the root) if there is none. While another run makes or removes it,
# waits for that run, and chooses again. Run it in the shell itself, not in
# a subshell or a condition, so that the lock lasts and MAKE stops at its
# first error; put roots_cleanup in the shell's exit trap.
root_hold() {
    local cache=$1 name=$2 make=$3 lock
    while :; do
        roots_choose "$cache"
        exec {lock}>>"$cache/$name.lock"
        if [ -d "$cache/$name" ] && flock -n -s "$lock"; then
            roots_chosen
            return 0
        fi
        if [ ! -d "$cache/$name" ] && flock -n -x "$lock"; then
            roots_making=$cache/making-$name-$$
            roots_chosen
            # Copies half made by runs that ended early: none makes them now.
            roots_remove_copies "$cache" "$name"
            "$make" "$roots_making"
            roots_choose "$cache"
            mv -T "$roots_making" "$cache/$name"
            roots_making=
            # Shared from here on; no run can remove it in between, as
            # removing is chosen under the cache's lock.
            flock -s "$lock"
            roots_chosen
            return 0
        fi
        roots_chosen
        flock -w "$roots_making_patience" -s "$lock" || {
            echo "waited ${roots_making_patience}s for another run to make or remove $cache/$name" >&2
            return 1
        }
        exec {lock}>&-
    done
}

# roots_prune CACHE PATTERN: removes the roots in CACHE named PATTERN (a
# glob), and every copy half made or half removed, that no run holds.
roots_prune() {
    local cache=$1 pattern=$2 dir name lock number
    local -A locks=()
    roots_choose "$cache"
    for dir in "$cache"/$pattern "$cache"/making-* "$cache"/removing-*; do
        [ -d "$dir" ] || continue
        name=${dir##*/}
        case $name in
            making-* | removing-*) name=${name#*-} name=${name%-*} ;;
        esac
        [ -z "${locks[$name]:-}" ] || continue
        exec {lock}>>"$cache/$name.lock"
        if flock -n -x "$lock"; then
            locks[$name]=$lock
            if [ -d "$cache/$name" ]; then
                # A number no copy of the root has yet: its own process's
                # if it can.
                number=$$
                while [ -e "$cache/removing-$name-$number" ]; do number=$((number + 1)); done
                mv -T "$cache/$name" "$cache/removing-$name-$number"
            fi
        else
            exec {lock}>&-
        fi
    done
    roots_chosen
    for name in "${!locks[@]}"; do
        roots_remove_copies "$cache" "$name"
    done
    # A lock file goes with the last of its root's copies, while it is
    # held: a run that opened it before waits for it, and then chooses
    # again.
    roots_choose "$cache"
    for name in "${!locks[@]}"; do
        rm -f "$cache/$name.lock"
        lock=${locks[$name]}
        exec {lock}>&-
    done
    roots_chosen
}

# roots_remove_copies CACHE NAME: removes the copies of the root NAME half
# made or half removed (named after the run's process, all digits). The
# caller holds the root's lock exclusive.
roots_remove_copies() {
    local dir
    for dir in "$1/making-$2-"* "$1/removing-$2-"*; do
        [ "${dir%-*}" = "$1/making-$2" ] || [ "${dir%-*}" = "$1/removing-$2" ] || continue
        case ${dir##*-} in
            '' | *[!0-9]*) ;;
            *) rm -rf "$dir" ;;
        esac
    done
}

# For the shell's exit trap: a root this run was making goes with it.
roots_cleanup() {
    [ -z "$roots_making" ] || rm -rf "$roots_making"
}
